// Kill test of the sheet/CSV document import: the import runs in a child
// process and is killed when its log holds N created documents; every
// document the log names is then in the database with all its positions, and
// running the file again after the interruptions makes each document once.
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

}  // namespace
