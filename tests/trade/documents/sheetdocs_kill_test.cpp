// Kill test of the sheet/CSV document import: the import runs in a child
// process and is killed when its log holds N created documents; every
// document the log names is then in the database with all its positions, and
// running the file again after the interruptions makes each document once.
// Two imports of one file at once book each document once, none lost.
#include "common/rozliczenie.h"
#include "platform/erp/demo_sheetdocs.h"
#include "tests/support/killtest.h"
#include "tests/trade/tradetest.h"

namespace {

class SheetDocsKill : public tradetest::TradeTest {};

TEST_F(SheetDocsKill, CsvImportKilledAtSeveralMoments)
{
    Exec("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1) values ('DOST-A', 'A');"
         "insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1) values ('DOST-B', 'B');");
    // 300 documents of three positions each, the suppliers alternating.
    QByteArray csv =
        EncodeCodePage(QStringLiteral("Dostawca,ID produktu,Ilość,Cena,Data,Numer faktury\r\n-\r\n"), RowWindows1250);
    for (int d = 0; d < 300; ++d)
        for (const char* kod : {"KAWA250", "HERB100", "CUKIER1"})
            csv += QString("%1,%2,%3,2.5,2025-04-01,FA/%3/2025\r\n")
                       .arg(d % 2 ? "DOST-B" : "DOST-A", kod)
                       .arg(d + 1)
                       .toLatin1();
    Write(data.path() + "/a.csv", csv);
    for (int after : {1, 40, 120}) {
        const killtest::Result r = killtest::RunAndKill(
            QString(QZ_BINARY_DIR) + "/tests/trade/kill/sheetdocs_kill_child",
            {data.path(), company.companyPath, data.path() + "/a.csv", "1", "301000"}, data.path() + "/log",
            "Utworzono dokument: ", after);
        ASSERT_TRUE(r.started);
        EXPECT_TRUE(r.killed) << "the import ended before " << after << " documents";
    }
    const QStringList log = ReadLogLines(data.path() + "/log");
    QStringList numery;
    for (const QString& l : log) {
        const int i = l.indexOf("Utworzono dokument: ");
        if (i >= 0)
            numery << l.mid(i + 20);
    }
    // The log is shared by the runs, so the moments count from the first run on.
    ASSERT_GE(numery.size(), 120);
    const QStringList inDb = Rows("select TrN_NumerPelny from CDN.TraNag");
    for (const QString& n : numery)
        EXPECT_TRUE(inDb.contains(n)) << n.toStdString();
    // Nothing half-written: every document holds its three positions.
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag where (select count(*) from CDN.TraElem"
                   " where TrE_TrNId = TrN_TrNID) <> 3"),
              QStringList{"0"});

    // The file again, to its end: what the interrupted runs made is skipped,
    // the rest is made, every invoice once.
    const killtest::Result r = killtest::RunAndKill(
        QString(QZ_BINARY_DIR) + "/tests/trade/kill/sheetdocs_kill_child",
        {data.path(), company.companyPath, data.path() + "/a.csv", "1", "301000"}, data.path() + "/log", QString(), 0);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Rows("select count(*), count(distinct TrN_NumerObcy) from CDN.TraNag"), QStringList{"300|300"});
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag where (select count(*) from CDN.TraElem"
                   " where TrE_TrNId = TrN_TrNID) <> 3"),
              QStringList{"0"});
}

// Two windows import the same file at the same moment: each document is
// booked by one of them, the other counts it as already there, none is lost,
// and what each log calls created is in the database.
struct DwaNaraz {
    const char* nazwa;    // the case
    const char* plik;     // file name
    const char* tryb;     // the child's filter index or time-clock kind
    const char* rodzaj;   // document kind
    int dokumentow;       // documents the file makes
    QString kontrahent;   // every document's contractor
    double ilosc;         // the quantity each document holds in all
    int wierszy;          // records of the account per document
};

void PrintTo(const DwaNaraz& c, std::ostream* os)
{
    *os << c.nazwa;
}

class SheetDocsTwoAtOnce : public tradetest::TradeTest, public ::testing::WithParamInterface<DwaNaraz> {};

TEST_P(SheetDocsTwoAtOnce, EachDocumentOnceNoneLost)
{
    const DwaNaraz& c = GetParam();
    erp::SeedDemoSheetDocuments(company);
    Exec("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1) values ('DOST-A', 'A');");
    QByteArray plik;
    if (QByteArray(c.tryb) == "1") {
        // 80 invoices of one supplier, each with its own number and two positions.
        plik = "Dostawca,ID produktu,Ilość,Cena,Data,Numer faktury\r\n-\r\n";
        for (int d = 1; d <= c.dokumentow; ++d)
            for (const char* kod : {"KAWA250", "CUKIER1"})
                plik += QString("DOST-A,%1,1.5,2.5,2025-04-01,FA/%2/2025\r\n").arg(kod).arg(d).toLatin1();
    } else if (QByteArray(c.tryb) == "rcp") {
        // One card's shift of 7:00-15:00 on each of 80 days: one document, a day a position.
        const QDate start(2025, 1, 1);
        for (int d = 0; d < c.wierszy; ++d) {
            const QDate x = start.addDays(d);
            const QString dzien = QString("%1;%2;%3").arg(x.year()).arg(x.month()).arg(x.day());
            plik += QString("00012345;%1;7;0;0;0;\r\n00012345;%1;15;0;0;16;\r\n").arg(dzien).toLatin1();
        }
    } else {
        // A subcontractor's 90 minutes on each of 80 days: one document, a day a position.
        plik = "Kod_Kontrahenta;Data_Dok;Min_Pracy\r\n";
        const QDate start(2025, 1, 1);
        for (int d = 0; d < c.wierszy; ++d)
            plik += QString("PODWYKONAWCA-01;%1;90\r\n").arg(start.addDays(d).toString(Qt::ISODate)).toLatin1();
    }
    Write(data.path() + "/" + c.plik, plik);
    QList<killtest::Child> children;
    for (const char* name : {"a", "b"}) {
        const QString dir = data.path() + "/" + name;
        children << killtest::Child{QString(QZ_BINARY_DIR) + "/tests/trade/kill/sheetdocs_kill_child",
                                    {dir, company.companyPath, data.path() + "/" + c.plik, c.tryb, c.rodzaj},
                                    dir + "/log"};
    }
    const QList<killtest::Result> r = killtest::RunTogether(children);
    ASSERT_EQ(r.size(), 2);
    const QStringList inDb = Rows("select TrN_NumerPelny from CDN.TraNag");
    int created = 0, booked = 0;
    for (const killtest::Result& x : r) {
        EXPECT_EQ(x.exitCode, 0);
        const QStringList made = killtest::After(x.log, "Utworzono dokument: ");
        created += int(made.size());
        for (const QString& n : made)
            EXPECT_EQ(inDb.count(n), 1) << n.toStdString();
        // Each run accounts for every record: booked by it or already there.
        TLiczbyRozliczenia a;
        bool jest = false;
        for (const QString& l : x.log)
            jest = CzytajLinieRozliczenia(l.mid(l.indexOf("Rozliczenie importu")), a) || jest;
        ASSERT_TRUE(jest) << x.log.join('\n').toStdString();
        EXPECT_EQ(a.Przeczytano, c.dokumentow * c.wierszy);
        EXPECT_EQ(a.Zaksiegowano + a.JuzByly, c.dokumentow * c.wierszy);
        EXPECT_EQ(a.Odrzucono, 0);
        booked += a.Zaksiegowano;
    }
    EXPECT_EQ(created, c.dokumentow);
    EXPECT_EQ(booked, c.dokumentow * c.wierszy);
    // Each document once, on its contractor, with its whole quantity.
    EXPECT_EQ(Rows("select count(*), count(distinct TrN_NumerObcy), min(Knt_Kod), max(Knt_Kod) from CDN.TraNag"
                   " join CDN.Kontrahenci on Knt_KntId = TrN_PodID"),
              QStringList{QString("%1|%1|%2|%2").arg(c.dokumentow).arg(c.kontrahent)});
    EXPECT_EQ(Rows("select count(*) from CDN.TraNag where abs((select sum(TrE_Ilosc) from CDN.TraElem"
                   " where TrE_TrNId = TrN_TrNID) - " + QString::number(c.ilosc) + ") > 0.0001"),
              QStringList{"0"});
}

INSTANTIATE_TEST_SUITE_P(Files, SheetDocsTwoAtOnce,
                         ::testing::Values(DwaNaraz{"Csv", "a.csv", "1", "301000", 80, "DOST-A", 3.0, 2},
                                           DwaNaraz{"Rcp", "karty.rcp", "rcp", "307000", 1, "PRACOWNIK-01", 640.0, 80},
                                           DwaNaraz{"Rcp2", "praca.csv", "rcp2", "307000", 1, "PODWYKONAWCA-01", 120.0, 80}),
                         [](const ::testing::TestParamInfo<DwaNaraz>& i) { return std::string(i.param.nazwa); });

}  // namespace
