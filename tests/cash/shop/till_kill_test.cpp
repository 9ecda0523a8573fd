// The TXT till-report import killed part-way: every report the log calls
// moved is in the company database whole (its cash and card receipts and the
// KW of its withdrawal), and nothing is there half.
#include "core/codepages.h"
#include "platform/erp/demo.h"
#include "platform/erp/demo_shop.h"
#include "tests/support/killtest.h"
#include "tests/support/rawdb.h"
#include "tests/testsupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Twice the last kill moment (20): it comes well before the end.
constexpr int kRaporty = 40;

class TillKill : public ::testing::TestWithParam<int> {};

TEST_P(TillKill, EveryReportTheLogCallsMovedIsWhole)
{
    const int after = GetParam();
    TempDataDir data;
    const erp::DemoCompany company = erp::InitDemoCompany(data.path() + "/optima", true);
    erp::SeedDemoShop(company);
    const QString folder = data.path() + "/in";
    QDir().mkpath(folder);
    const QString d = QDate::currentDate().toString("yyyy-MM-dd");
    for (int i = 0; i < kRaporty; ++i) {
        QFile f(folder + QString("/r%1.txt").arg(i, 4, 10, QChar('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(EncodeCodePage(d + "\r\n089\r\nK" + QString::number(i) + "\r\n" + QString::number(100 + i) +
                                   ",50\r\n12\r\n" + QString::number(i + 1) + "\r\n",
                               RowWindows1250));
    }
    const QString child = QString(QZ_BINARY_DIR) + "/tests/cash/kill/till_kill_child";
    const QString childData = data.path() + "/child";
    const killtest::Result r = killtest::RunAndKill(child, {childData, company.companyConnStr, company.operatorCode, folder},
                                                    childData + "/log", "Przeniesiono: ", after);
    ASSERT_TRUE(r.started);
    ASSERT_TRUE(r.killed) << "the import ended before the kill point: " << r.exitCode;

    {
        killtest::RawDb db(company.companyPath);
        ASSERT_TRUE(db.Open());
        const QStringList moved = killtest::After(r.log, "Przeniesiono: ");
        EXPECT_GE(moved.size(), after);
        for (const QString& m : moved) {
            const QString name = QFileInfo(m.section('"', 1, 1)).fileName();
            const int i = name.mid(1, 4).toInt();
            EXPECT_EQ(db.Scalar("select count(*) from TraNag where TrN_KategoriaOpis = ?", {"K" + QString::number(i)}).toInt(), 2)
                << name.toStdString();
            EXPECT_EQ(db.Scalar("select count(*) from BnkZapisy where BZp_Opis = ? and BZp_Kwota = ?", {name, i + 1}).toInt(), 1)
                << name.toStdString();
        }
        // Whole or absent: as many KW as report pairs of receipts, at most one
        // report booked whose move the kill cut off.
        const int docs = db.Scalar("select count(*) from TraNag").toInt();
        const int kw = db.Scalar("select count(*) from BnkZapisy").toInt();
        EXPECT_EQ(docs, 2 * kw);
        EXPECT_EQ(db.Scalar("select count(*) from TraElem").toInt(), docs);
        EXPECT_GE(kw, int(moved.size()));
        EXPECT_LE(kw, int(moved.size()) + 1);
        // Every document the log calls created is there.
        const QStringList utworzone = killtest::After(r.log, "Utworzono dokument: ");
        EXPECT_EQ(utworzone.size(), docs);
        for (const QString& n : utworzone)
            EXPECT_EQ(db.Scalar("select count(*) from TraNag where TrN_NumerPelny = ?", {n}).toInt(), 1)
                << n.toStdString();
        killtest::ExpectIntact(db);
    }

    // The same folder again, to the end: the rest is booked, nothing twice
    // (a report whose move the kill cut off is recognised by its record).
    const killtest::Result again = killtest::RunAndKill(
        child, {childData, company.companyConnStr, company.operatorCode, folder}, childData + "/log", "", 0);
    ASSERT_TRUE(again.started);
    EXPECT_FALSE(again.killed);
    EXPECT_EQ(again.exitCode, 0);
    {
        killtest::RawDb db(company.companyPath);
        ASSERT_TRUE(db.Open());
        EXPECT_EQ(db.Scalar("select count(*) from TraNag").toInt(), 2 * kRaporty);
        EXPECT_EQ(db.Scalar("select count(*) from BnkZapisy").toInt(), kRaporty);
        EXPECT_EQ(db.Scalar("select count(distinct TrN_KategoriaOpis) from TraNag").toInt(), kRaporty);
        // Each report recorded once by its content and once by its store, till and day.
        EXPECT_EQ(db.Scalar("select count(*) from QZ_ImportyPlikow").toInt(), 2 * kRaporty);
    }
    EXPECT_TRUE(QDir(folder).entryList({"*.txt"}, QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Moments, TillKill, ::testing::Values(1, 9, 20));

}  // namespace
