// The PCMarket till-report import killed part-way: every document the log
// calls created is in the company database, every report is there whole or
// not at all, and the same day run again afterwards books the rest, nothing
// twice.
#include "platform/erp/demo.h"
#include "platform/erp/demo_shop.h"
#include "platform/erp/pcmarket.h"
#include "tests/support/killtest.h"
#include "tests/support/rawdb.h"
#include "tests/testsupport.h"

#include <QDate>
#include <QDir>
#include <gtest/gtest.h>

namespace {

// Enough reports that the last kill point (the 50th document of 2 x kRaporty)
// lies well before the end even when the machine is slow to notice it: the
// log gets a batch's lines (up to 50 reports) at once after its commit, so
// the day must span several batches.
constexpr int kRaporty = 300;

class PcmKill : public ::testing::TestWithParam<int> {};

TEST_P(PcmKill, EveryDocumentTheLogNamesIsThereAndARerunBooksNothingTwice)
{
    const int after = GetParam();
    TempDataDir data;
    const erp::DemoCompany company = erp::InitDemoCompany(data.path() + "/optima", true);
    erp::SeedDemoShop(company);
    const QString pcmFolder = data.path() + "/pcm";
    QDir().mkpath(pcmFolder);
    const QString pcm = pcmFolder + "/pcmarket_19.db";
    erp::CreatePcMarketDatabase(pcm);
    const QDate day = QDate::currentDate();
    // Tills 89, 2089, 4089... of store 89: a receipt of soap and one of
    // clothing each, and a withdrawal.
    QList<erp::TPcmRaport> raporty;
    for (int i = 0; i < kRaporty; ++i) {
        erp::TPcmRaport r;
        r.sklep = 89;
        r.kasa = 89 + 2000 * i;
        r.nrdok = QString("RK/89/%1").arg(i + 1);
        r.wyplaty = {double(i + 1)};
        r.pozycje = {{"5900000000011", "Mydło", 320, 1, 4.0, 2300}, {"ODZ-1", "Bluzka", 2, 1, 20.3252, 2300}};
        raporty << r;
    }
    erp::WritePcMarketDay(pcm, day, raporty);

    const QString child = QString(QZ_BINARY_DIR) + "/tests/cash/kill/pcm_kill_child";
    const QString childData = data.path() + "/child";
    const QStringList args = {childData, company.companyConnStr, company.operatorCode, pcmFolder,
                              day.toString("yyyy-MM-dd")};
    const killtest::Result r = killtest::RunAndKill(child, args, childData + "/log", "Utworzono dokument: ", after);
    ASSERT_TRUE(r.started);
    ASSERT_TRUE(r.killed) << "the import ended before the kill point: " << r.exitCode;
    {
        killtest::RawDb db(company.companyPath);
        ASSERT_TRUE(db.Open());
        const QStringList utworzone = killtest::After(r.log, "Utworzono dokument: ");
        EXPECT_GE(utworzone.size(), after);
        for (const QString& n : utworzone)
            EXPECT_EQ(db.Scalar("select count(*) from TraNag where TrN_NumerPelny = ?", {n}).toInt(), 1)
                << n.toStdString();
        // A report is one unit: two receipts and a KW, or nothing.
        const int docs = db.Scalar("select count(*) from TraNag").toInt();
        const int kw = db.Scalar("select count(*) from BnkZapisy").toInt();
        EXPECT_EQ(docs, 2 * kw);
        EXPECT_GE(docs, int(utworzone.size()));
        killtest::ExpectIntact(db);
    }

    // The same day again, to its end: the rest, nothing twice.
    const killtest::Result again = killtest::RunAndKill(child, args, childData + "/log", "", 0);
    ASSERT_TRUE(again.started);
    EXPECT_FALSE(again.killed);
    killtest::RawDb db(company.companyPath);
    ASSERT_TRUE(db.Open());
    EXPECT_EQ(db.Scalar("select count(*) from TraNag").toInt(), 2 * kRaporty);
    EXPECT_EQ(db.Scalar("select count(*) from BnkZapisy").toInt(), kRaporty);
    EXPECT_EQ(db.Scalar("select count(distinct BZp_Opis) from BnkZapisy").toInt(), kRaporty);
}

INSTANTIATE_TEST_SUITE_P(Moments, PcmKill, ::testing::Values(1, 15, 50));

}  // namespace
