// The payroll allowance import killed part-way: the file goes in whole or
// not at all, and what the log calls finished is in the database.
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/demo_payroll.h"
#include "tests/support/companyrules.h"
#include "tests/support/killtest.h"
#include "tests/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// A kill moment: the log marker and the count that RunAndKill takes with it. PrintTo shows the
// pair as "count x marker" in test output.
struct Point {
    const char* marker;
    int after;
};

void PrintTo(const Point& p, std::ostream* os)
{
    *os << p.after << " x " << p.marker;
}

class Dod4PracKill : public ::testing::TestWithParam<Point> {};

// Opens its own connection for each count and returns the first column of the first row.
int Count(const QString& connStr, const QString& sql)
{
    TAdoConnection c;
    c.SetConnectionString(connStr);
    TAdoQuery q(&c);
    q.SetSQL(sql);
    q.Open();
    return q.Value(q.FieldNames().first()).toInt();
}

TEST_P(Dod4PracKill, TheFileGoesInWholeOrNotAtAll)
{
    const Point pt = GetParam();
    TempDataDir data;
    const erp::DemoCompany company = erp::InitDemoCompany(data.path() + "/optima", true);
    erp::SeedDemoDocuments(company);
    erp::SeedDemoCrmPayroll(company);
    // 60 lines: three employees, twenty months, each a new history entry.
    QByteArray text = "kod,dodatek,od,kwota\n";
    // Month index m from 0 to 19 gives year 2021 + m/12 and month m%12+1. For example, m=13 gives
    // 2022-02-15. Each of the three employees gets one line per month, 60 lines in all.
    for (int m = 0; m < 20; ++m)
        for (const char* kod : {"P001", "P002", "P003"})
            text += QByteArray(kod) + ",Dodatek stażowy," + QByteArray::number(2021 + m / 12) + "-" +
                    QByteArray::number(m % 12 + 1).rightJustified(2, '0') + "-15,12.5\n";
    const QString file = data.path() + "/in/dodatki.csv";
    QDir().mkpath(data.path() + "/in");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    const QString child = QString(QZ_BINARY_DIR) + "/tests/mail_crm/kill/dod4prac_kill_child";
    const QString childData = data.path() + "/child";
    // "52" is the allowance kind whose DodatkiHist rows are counted below; the rerun replaces the
    // last argument with "0".
    const QStringList args = {childData, company.companyConnStr, company.operatorCode, file, "52",
                              QStringLiteral("Dodatek stażowy"), "15"};
    const killtest::Result r = killtest::RunAndKill(child, args, childData + "/log", pt.marker, pt.after);
    ASSERT_TRUE(r.started);
    // If the child ended before the marker was reached, this kill point was never tested.
    ASSERT_TRUE(r.killed) << "the import ended before the kill point: " << r.exitCode;
    const QString sql = "select count(*) from CDN.DodatkiHist where DOH_TwpId = 52";
    const int n = Count(company.companyConnStr, sql);
    ExpectCompanyRulesHold(company.companyPath, "po przerwaniu");
    // If the log reached "Przetwarzanie zakończone", all 60 rows must be stored; otherwise the
    // count may be 0 or 60, but never part of the file.
    const bool finished = !killtest::After(r.log, "Przetwarzanie zakończone").isEmpty();
    if (finished) {
        EXPECT_EQ(n, 60);
    } else {
        EXPECT_TRUE(n == 0 || n == 60) << n << " rows: a part of the file was written";
    }
    if (n == 0) {
        EXPECT_TRUE(QFileInfo::exists(file)) << "a file not imported stays to be imported again";
    }

    // Run again to its end: the file is imported once, whatever the kill left.
    if (QFileInfo::exists(file)) {
        // Runs only while the file is still at its path; an empty marker with count 0 lets the
        // child run to its end.
        const killtest::Result again = killtest::RunAndKill(child, {args.mid(0, 6) << "0"}, childData + "/log", "", 0);
        EXPECT_EQ(again.exitCode, 0);
    }
    // Still 60 rather than 120, so the rerun did not import the file a second time.
    EXPECT_EQ(Count(company.companyConnStr, sql), 60);
    // Every entry's WaznyDo ends at 23:59:59.999, the last moment of its day.
    EXPECT_EQ(Count(company.companyConnStr, "select count(*) from CDN.DodatkiHist where DOH_TwpId = 52 and"
                                            " DOH_WaznyDo like '%23:59:59.999'"),
              60);
    ExpectCompanyRulesHold(company.companyPath, "po drugim przebiegu");
}

std::string PointName(const ::testing::TestParamInfo<Point>& i)
{
    // Markers starting "d.id" are named "sprawdzanie" and the rest "zapis", followed by the count;
    // for example, {"Dodaję historię dodatku ", 25} becomes "zapis_25".
    return std::string(QString(i.param.marker).startsWith("d.id") ? "sprawdzanie" : "zapis") + "_" +
           std::to_string(i.param.after);
}

INSTANTIATE_TEST_SUITE_P(Moments, Dod4PracKill,
                         ::testing::Values(Point{"d.id:", 1}, Point{"d.id:", 30}, Point{"Dodaję historię dodatku ", 1},
                                           Point{"Dodaję historię dodatku ", 25},
                                           Point{"Dodaję historię dodatku ", 59}),
                         PointName);

}  // namespace
