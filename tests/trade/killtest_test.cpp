// Kill test: the import runs in a child process on a company database and is
// killed (SIGKILL) when its log holds N success lines; every document the log
// calls created must then be in the database.
#include "tests/trade/tradetest.h"

#include "tests/support/killtest.h"

using namespace tradetest;

namespace {

class KillTest : public TradeTest {
protected:
    void RunAndKill(const QString& mode, int after, const QString& marker)
    {
        const killtest::Result r =
            killtest::RunAndKill(QString(QZ_BINARY_DIR) + "/tests/trade/kill/trade_kill_child",
                                 {data.path(), company.companyPath, folder, mode}, data.path() + "/log", marker, after);
        ASSERT_TRUE(r.started);
        EXPECT_TRUE(r.killed) << "the import ended before " << after << " documents";
        // Every document the log calls created is in the database, whole.
        const QStringList inDb = Rows("select TrN_NumerPelny from CDN.TraNag");
        for (const QString& n : killtest::After(r.log, "Utworzono dokument: "))
            EXPECT_TRUE(inDb.contains(n)) << n.toStdString();
        EXPECT_EQ(Rows("select count(*) from CDN.TraNag where not exists"
                       " (select 1 from CDN.TraElem where TrE_TrNId = TrN_TrNID)"),
                  QStringList{"0"});
        ExpectCompanyRulesHold(company.companyPath, "po przerwaniu");
    }
    // The same folder run to its end after the kills: every source document
    // is there exactly once (a file whose move a kill cut off is recognised).
    void RunToTheEnd(const QString& mode, int documents)
    {
        const killtest::Result r =
            killtest::RunAndKill(QString(QZ_BINARY_DIR) + "/tests/trade/kill/trade_kill_child",
                                 {data.path(), company.companyPath, folder, mode}, data.path() + "/log", "", 0);
        ASSERT_TRUE(r.started);
        EXPECT_FALSE(r.killed);
        EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList{QString::number(documents)});
        EXPECT_TRUE(QDir(folder).entryList({"*.xml"}, QDir::Files).isEmpty());
    }
};

TEST_F(KillTest, XmlImportKilledAtSeveralMoments)
{
    Exec("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1) values ('KNT1', 'Odbiorca');");
    for (int i = 0; i < 40; ++i)
        Write(folder + QString("/d%1.xml").arg(i, 3, 10, QChar('0')),
              OptimaXml(QString("FA/%1").arg(i), 302000, "KNT1", "",
                        Pozycja("KAWA250", "", "1", "1") + Pozycja("HERB100", "", "2", "3")));
    for (int after : {1, 7, 15})
        RunAndKill("xml", after, "Przetwarzanie zakończone poprawnie");
    RunToTheEnd("xml", 40);
}

TEST_F(KillTest, PetraxImportKilledAtSeveralMoments)
{
    for (int f = 0; f < 10; ++f) {
        QByteArray x = "<DokumentyWz>";
        for (int d = 0; d < 4; ++d)
            x += QString("<DokumentWZ><Numer>WZ/%1/%2</Numer><DataWystawienia>2025-03-05</DataWystawienia>"
                         "<SymbolAsortymentu>KAWA250</SymbolAsortymentu>"
                         "<IloscNetto>2</IloscNetto><CenaNetto>10</CenaNetto></DokumentWZ>")
                     .arg(f)
                     .arg(d)
                     .toUtf8();
        Write(folder + QString("/p%1.xml").arg(f, 2, 10, QChar('0')), x + "</DokumentyWz>");
    }
    for (int after : {2, 9, 21})
        RunAndKill("petrax", after, "Przetwarzanie zakończone poprawnie: ");
    RunToTheEnd("petrax", 40);
}

TEST_F(KillTest, LineImportKilledKeepsWhatEachSaveWrote)
{
    erp::SeedDemoPozycje(company);
    const QString id = Rows("select TrN_TrNID from CDN.TraNag where TrN_NumerPelny = 'FA/BUFOR/1'").value(0);
    for (const char* mode : {"pozycje", "pozycje-often"}) {
        const bool often = QString(mode) == "pozycje-often";
        for (int after : {1, 4, 12}) {
            Exec("delete from CDN.TraElem where TrE_Lp > 2;");
            const QString marker = often ? "Dodaję " : "odnawiam sesję";
            // A data folder of its own per run: the kill counts the lines of its log only.
            const QString dir = data.path() + "/" + mode + QString::number(after);
            QDir().mkpath(dir);
            const killtest::Result r =
                killtest::RunAndKill(QString(QZ_BINARY_DIR) + "/tests/trade/kill/trade_kill_child",
                                     {dir, company.companyPath, id, mode}, dir + "/log", marker, after);
            ASSERT_TRUE(r.started);
            EXPECT_TRUE(r.killed) << mode << " ended before " << after;
            const int n = Rows("select count(*) from CDN.TraElem where TrE_Lp > 2").value(0).toInt();
            // Every line the log calls saved is there, each position whole.
            EXPECT_GE(n, often ? after - 1 : 30 * (after - 1) + 1) << mode << " " << after;
            if (!often) {
                EXPECT_EQ((n - 1) % 30, 0) << "saves write 30 lines at once: " << n;
            }
            EXPECT_EQ(Rows("select count(*) from CDN.TraElem where TrE_Lp > 2 and (TrE_TwrId is null or TrE_Ilosc = 0)"),
                      QStringList{"0"});
            EXPECT_EQ(Rows("select count(distinct TrE_Lp) from CDN.TraElem where TrE_Lp > 2"),
                      QStringList{QString::number(n)});
        }
    }
}

// Two XML imports at once over one folder (two windows in automatic mode):
// every document once, the folder emptied, and what each log calls created
// is there.
TEST_F(KillTest, XmlImportTwoAtOnceOverOneFolder)
{
    Exec("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1) values ('KNT1', 'Odbiorca');");
    for (int i = 0; i < 60; ++i)
        Write(folder + QString("/d%1.xml").arg(i, 3, 10, QChar('0')),
              OptimaXml(QString("FA/%1").arg(i), 302000, "KNT1", "",
                        Pozycja("KAWA250", "", "1", "1") + Pozycja("HERB100", "", "2", "3")));
    QList<killtest::Child> children;
    for (const char* name : {"a", "b"}) {
        // Each child its own data folder, with the company settings of the user.
        const QString dir = data.path() + "/" + name;
        QDir().mkpath(dir);
        QFile::copy(data.path() + "/qz_host.ini", dir + "/qz_host.ini");
        children << killtest::Child{QString(QZ_BINARY_DIR) + "/tests/trade/kill/trade_kill_child",
                                    {dir, company.companyPath, folder, "xml"},
                                    dir + "/log"};
    }
    const QList<killtest::Result> r = killtest::RunTogether(children);
    ASSERT_EQ(r.size(), 2);
    const QStringList inDb = Rows("select TrN_NumerPelny from CDN.TraNag");
    int created = 0;
    for (const killtest::Result& x : r) {
        EXPECT_EQ(x.exitCode, 0);
        const QStringList made = killtest::After(x.log, "Utworzono dokument: ");
        created += int(made.size());
        for (const QString& n : made)
            EXPECT_EQ(inDb.count(n), 1) << n.toStdString();
    }
    EXPECT_EQ(created, 60);
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag"), QStringList{"60"});
    EXPECT_EQ(Rows("select count(distinct TrN_NumerPelny) from CDN.TraNag"), QStringList{"60"});
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag where not exists"
                   " (select 1 from CDN.TraElem where TrE_TrNId = TrN_TrNID)"),
              QStringList{"0"});
    EXPECT_TRUE(QDir(folder).entryList({"*.xml"}, QDir::Files).isEmpty());
}

}  // namespace
