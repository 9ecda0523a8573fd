// A bank statement import killed part-way: whatever its log calls imported is
// in the company database, and a statement is there whole or not at all.
#include "core/codepages.h"
#include "platform/erp/demo.h"
#include "tests/support/killtest.h"
#include "tests/support/rawdb.h"
#include "tests/testsupport.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Number of operations in each generated statement; kind 1 also writes it into its summary line,
// and every count check below compares against it.
constexpr int kOperacje = 300;

// One kill moment: the statement kind, plus the log marker and count that RunAndKill is given to
// choose when the child import is killed.
struct Point {
    int kind;  // file kind: 1 MBiznes, 2 ING MT940
    const char* marker;
    int after;
};

// gtest finds this overload by name and uses it to print a Point in failure messages, e.g. "2: 120
// x Zapisuję...|".
void PrintTo(const Point& p, std::ostream* os)
{
    *os << p.kind << ": " << p.after << " x " << p.marker;
}

// `tytul` begins each operation's title (two statements of other operations).
QByteArray Statement(int kind, const QString& tytul = "Tytuł")
{
    QStringList l;
    if (kind == 1) {
        // Kind 1 starts as 37 empty lines with the header rows at fixed indices; operations are
        // appended after index 36, so they begin on the 38th line.
        l = QStringList(37);
        l[0] = "mBank S.A. Bankowość Detaliczna;";
        l[12] = "#Za okres:;";
        l[13] = "01.03.2025;31.03.2025;";
        l[16] = "#Waluta;";
        l[17] = "PLN;";
        l[18] = "#Numer rachunku;";
        l[19] = "12 1140 2004 0000 3102 7654 3210;";
        l[29] = "#Podsumowanie obrotów na rachunku;#Liczba operacji;#Wartość operacji";
        l[32] = "Łącznie;" + QString::number(kOperacje) + ";";
        l[36] = "#Data księgowania;#Data operacji;#Opis operacji;#Tytuł;#Nadawca/Odbiorca;#Numer konta;#Kwota;"
                "#Saldo po operacji;";
        // For i = 0 the row is dated 2025-03-01 with title "Tytuł 0", counterparty "Firma 0" and
        // amount 1,00; i = 1 gives 03-02 and -2,00; the day wraps back to 01 at i = 28. The number
        // in each title keeps all descriptions distinct, which the distinct-count checks rely on.
        for (int i = 0; i < kOperacje; ++i)
            l << QString("2025-03-%1;2025-03-01;PRZELEW;" + tytul + " %2;Firma %2;;%3,00;0,00;")
                     .arg(1 + i % 28, 2, 10, QChar('0'))
                     .arg(i)
                     .arg(i % 2 ? -(i + 1) : i + 1);
        // The lines are joined with CRLF, the file ends with a final CRLF, and the text is encoded
        // as Windows-1250.
        return EncodeCodePage(l.join("\r\n") + "\r\n", RowWindows1250);
    }
    l << ":20:MT940" << ":25:/PL12114020040000310276543210" << ":28C:00001" << ":60F:C250301PLN0,00";
    for (int i = 0; i < kOperacje; ++i) {
        // d is yymmdd, e.g. "250301" for i = 0, and d.mid(2) is "0301"; the line for i = 0 is
        // ":61:2503010301C1,00S034REF0".
        const QString d = QString("2503%1").arg(1 + i % 28, 2, 10, QChar('0'));
        l << ":61:" + d + d.mid(2) + (i % 2 ? "D" : "C") + QString::number(i + 1) + ",00S034REF" + QString::number(i)
          << ":86:034~20" + tytul + " " + QString::number(i) + "~32Firma " + QString::number(i);
    }
    // The operations alternate credits and debits of 1, 2, 3...: the
    // statement closes 150,00 below its opening balance.
    l << ":62F:D250331PLN" + QString::number(kOperacje / 2) + ",00";
    // After encoding as Windows-1250, the Polish characters are converted to CP852 for kind 2.
    return ConvertPolishChars(EncodeCodePage(l.join("\r\n") + "\r\n", RowWindows1250), RowWindows1250, RowCP852);
}

class CashKill : public ::testing::TestWithParam<Point> {};

TEST_P(CashKill, EverythingTheLogCallsImportedIsInTheDatabase)
{
    // Each parameter gets its own temporary directory and a fresh demo company, so no run sees
    // records from another.
    const Point pt = GetParam();
    TempDataDir data;
    const erp::DemoCompany company = erp::InitDemoCompany(data.path() + "/optima", true);
    {
        // The update has no where clause, so every BnkRaporty row gets dates spanning March 2025,
        // the period the statements use. The scope closes this connection before the child starts.
        killtest::RawDb db(company.companyPath);
        ASSERT_TRUE(db.Open());
        QSqlQuery q(db.Db());
        ASSERT_TRUE(q.exec("update BnkRaporty set BRp_DataDok='2025-03-01 00:00:00.000',"
                           " BRp_DataZam='2025-03-31 00:00:00.000'"));
    }
    const QString file = data.path() + "/wyciag.txt";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Statement(pt.kind));
    }
    const QString child = QString(QZ_BINARY_DIR) + "/tests/cash/kill/cash_kill_child";
    const QString childData = data.path() + "/child";
    // The child gets its data directory, connection string, operator code, kind and file; its log
    // is written under childData, and that log is where the marker is counted.
    const killtest::Result r =
        killtest::RunAndKill(child, {childData, company.companyConnStr, company.operatorCode,
                                     QString::number(pt.kind), file},
                             childData + "/log", pt.marker, pt.after);
    ASSERT_TRUE(r.started);
    // If the child finishes before the marker count is reached, the kill point never happened and
    // the checks below would prove nothing, so the test stops here.
    ASSERT_TRUE(r.killed) << "the import ended before the kill point: " << r.exitCode;

    {
        killtest::RawDb db(company.companyPath);
        ASSERT_TRUE(db.Open());
        // Each string after the marker is used as a position number in report 1, and each one must
        // match exactly one record.
        const QStringList done = killtest::After(r.log, "Zaimportowano zapis: ");
        for (const QString& lp : done) {
            QSqlQuery q(db.Db());
            q.prepare("select count(*) from BnkZapisy where BZp_BRpID = 1 and BZp_BRpLp = ?");
            q.addBindValue(lp.toInt());
            ASSERT_TRUE(q.exec());
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), 1) << lp.toStdString();
        }
        // A statement is one transaction: all of its records or none.
        QSqlQuery q(db.Db());
        ASSERT_TRUE(q.exec("select count(*) from BnkZapisy"));
        ASSERT_TRUE(q.next());
        const int n = q.value(0).toInt();
        // Zero or kOperacje rows are allowed; once the log has named any record as imported, only
        // the full count is accepted.
        EXPECT_TRUE(n == 0 || n == kOperacje) << n;
        if (!done.isEmpty()) {
            EXPECT_EQ(n, kOperacje);
        }
        killtest::ExpectIntact(db);
    }

    // The same statement run again to its end (after a kill, or picked a
    // second time): every operation is in the report once.
    for (int run = 0; run < 2; ++run) {
        const killtest::Result again = killtest::RunAndKill(
            child, {childData, company.companyConnStr, company.operatorCode, QString::number(pt.kind), file},
            childData + "/log", "", 0);
        ASSERT_TRUE(again.started);
        EXPECT_FALSE(again.killed);
        killtest::RawDb db(company.companyPath);
        ASSERT_TRUE(db.Open());
        EXPECT_EQ(db.Scalar("select count(*) from BnkZapisy").toInt(), kOperacje);
        EXPECT_EQ(db.Scalar("select count(distinct BZp_Opis) from BnkZapisy").toInt(), kOperacje);
    }
}

// Any marker not starting with "Zaimportowano" becomes "zapis", including "kontr:". Point{1,
// "kontr:", 150} is named "mbiznes_zapis_150"; the seven points give seven distinct names, which
// gtest requires.
std::string PointName(const ::testing::TestParamInfo<Point>& i)
{
    return std::string(i.param.kind == 1 ? "mbiznes" : "ing") + "_" +
           (QString(i.param.marker).startsWith("Zaimportowano") ? "zaimportowano" : "zapis") + "_" +
           std::to_string(i.param.after);
}

// Kills are taken early, midway and near the end (290 of 300) of kind 2, and just after the first
// or fifth record the log calls imported.
INSTANTIATE_TEST_SUITE_P(Moments, CashKill,
                         ::testing::Values(Point{1, "kontr:", 1}, Point{1, "kontr:", 150},
                                           Point{1, "Zaimportowano zapis: ", 1}, Point{2, "Zapisuję...|", 1},
                                           Point{2, "Zapisuję...|", 120}, Point{2, "Zapisuję...|", 290},
                                           Point{2, "Zaimportowano zapis: ", 5}),
                         PointName);

// Two statements imported at once into one report (two windows): every
// operation of both once, each with a number of its own in the report, and
// each log calls imported what its statement holds.
TEST(CashTwoAtOnce, TwoStatementsIntoOneReport)
{
    TempDataDir data;
    const erp::DemoCompany company = erp::InitDemoCompany(data.path() + "/optima", true);
    {
        killtest::RawDb db(company.companyPath);
        ASSERT_TRUE(db.Open());
        QSqlQuery q(db.Db());
        ASSERT_TRUE(q.exec("update BnkRaporty set BRp_DataDok='2025-03-01 00:00:00.000',"
                           " BRp_DataZam='2025-03-31 00:00:00.000'"));
    }
    QList<killtest::Child> children;
    for (int kind : {1, 2}) {
        const QString file = data.path() + QString("/wyciag%1.txt").arg(kind);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Kind 1 titles start "Tytuł" and kind 2 titles start "Zapłata", so the final queries can
        // tell the two statements' records apart.
        f.write(Statement(kind, kind == 1 ? "Tytuł" : "Zapłata"));
        const QString dir = data.path() + QString("/child%1").arg(kind);
        children << killtest::Child{QString(QZ_BINARY_DIR) + "/tests/cash/kill/cash_kill_child",
                                    {dir, company.companyConnStr, company.operatorCode, QString::number(kind), file},
                                    dir + "/log"};
    }
    // Both children run concurrently against the same company database and report 1, with no kill.
    const QList<killtest::Result> r = killtest::RunTogether(children);
    ASSERT_EQ(r.size(), 2);
    killtest::RawDb db(company.companyPath);
    ASSERT_TRUE(db.Open());
    for (const killtest::Result& x : r) {
        EXPECT_EQ(x.exitCode, 0);
        const QStringList done = killtest::After(x.log, "Zaimportowano zapis: ");
        // Each child must run to exit code 0 and log all 300 of its operations as imported.
        EXPECT_EQ(done.size(), kOperacje);
        for (const QString& lp : done)
            EXPECT_EQ(db.Scalar("select count(*) from BnkZapisy where BZp_BRpID = 1 and BZp_BRpLp = ?", {lp.toInt()})
                          .toInt(),
                      1)
                << lp.toStdString();
    }
    EXPECT_EQ(db.Scalar("select count(*) from BnkZapisy where BZp_Opis like '%Tytuł %'").toInt(), kOperacje);
    EXPECT_EQ(db.Scalar("select count(*) from BnkZapisy where BZp_Opis like 'Zapłata %'").toInt(), kOperacje);
    // Both statements give 600 distinct descriptions in all, so no operation is stored twice.
    EXPECT_EQ(db.Scalar("select count(distinct BZp_Opis) from BnkZapisy").toInt(), 2 * kOperacje);
    // A count minus a distinct count of zero means no two records in report 1 share a position
    // number, even with both imports running at once.
    EXPECT_EQ(db.Scalar("select count(*) - count(distinct BZp_BRpLp) from BnkZapisy where BZp_BRpID = 1").toInt(), 0);
    killtest::ExpectIntact(db);
}

}  // namespace
