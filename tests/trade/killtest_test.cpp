// Kill test: the import runs in a child process on a company database and is
// killed (SIGKILL) when its log holds N success lines; every document the log
// calls created must then be in the database.
#include "tests/trade/tradetest.h"

#include <QProcess>
#include <QTest>
#include <csignal>

using namespace tradetest;

namespace {

class KillTest : public TradeTest {
protected:
    QString Child() const { return QString(QZ_BINARY_DIR) + "/bin/trade_import_child"; }
    // Lines of the child's log that say a document was created, with its number.
    QStringList Created()
    {
        QStringList out;
        for (const QString& l : ReadLogLines(data.path() + "/log")) {
            const int i = l.indexOf("Utworzono dokument: ");
            if (i >= 0)
                out << l.mid(i + int(strlen("Utworzono dokument: ")));
        }
        return out;
    }
    int Successes(const QString& marker)
    {
        int n = 0;
        for (const QString& l : ReadLogLines(data.path() + "/log"))
            n += l.contains(marker) ? 1 : 0;
        return n;
    }
    void RunAndKill(const QString& mode, int after, const QString& marker)
    {
        QProcess p;
        p.start(Child(), {data.path(), company.companyPath, folder, mode});
        ASSERT_TRUE(p.waitForStarted());
        const bool reached = QTest::qWaitFor([&] { return Successes(marker) >= after || p.state() == QProcess::NotRunning; },
                                             60000);
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
        ASSERT_TRUE(reached);
    }
    void ExpectCreatedInDatabase()
    {
        const QStringList created = Created();
        const QStringList inDb = Rows("select TrN_NumerPelny from CDN.TraNag");
        for (const QString& n : created)
            EXPECT_TRUE(inDb.contains(n)) << n.toStdString();
        // Nothing half-written: every document has its positions.
        EXPECT_EQ(Rows("select count(*) from CDN.TraNag where not exists"
                       " (select 1 from CDN.TraElem where TrE_TrNId = TrN_TrNID)"),
                  QStringList{"0"});
    }
};

TEST_F(KillTest, XmlImportKilledAtSeveralMoments)
{
    Exec("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1) values ('KNT1', 'Odbiorca');");
    for (int i = 0; i < 40; ++i)
        Write(folder + QString("/d%1.xml").arg(i, 3, 10, QChar('0')),
              OptimaXml(QString("FA/%1").arg(i), 302000, "KNT1", "",
                        Pozycja("KAWA250", "", "1", "1") + Pozycja("HERB100", "", "2", "3")));
    for (int after : {1, 7, 15}) {
        RunAndKill("xml", after, "Przetwarzanie zakończone poprawnie");
        ExpectCreatedInDatabase();
    }
}

TEST_F(KillTest, PetraxImportKilledAtSeveralMoments)
{
    for (int f = 0; f < 10; ++f) {
        QByteArray x = "<DokumentyWz>";
        for (int d = 0; d < 4; ++d)
            x += QString("<DokumentWZ><Numer>WZ/%1/%2</Numer><SymbolAsortymentu>KAWA250</SymbolAsortymentu>"
                         "<IloscNetto>2</IloscNetto><CenaNetto>10</CenaNetto></DokumentWZ>")
                     .arg(f)
                     .arg(d)
                     .toUtf8();
        Write(folder + QString("/p%1.xml").arg(f, 2, 10, QChar('0')), x + "</DokumentyWz>");
    }
    for (int after : {2, 9, 21}) {
        RunAndKill("petrax", after, "Przetwarzanie zakończone poprawnie: ");
        ExpectCreatedInDatabase();
    }
}

}  // namespace
