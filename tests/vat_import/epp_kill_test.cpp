// The EPP imports killed part-way: whatever the log calls imported or added is
// in the company database, whenever the process dies.
#include "platform/erp/demo.h"
#include "tests/support/killtest.h"
#include "tests/support/rawdb.h"
#include "tests/testsupport.h"
#include "tests/vat_import/epp_support.h"
#include "vat_import/vatimport.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace epptest;

namespace {

struct Point {
    const char* profile;  // "sgt" or "lotos"
    const char* marker;
    int after;
};

void PrintTo(const Point& p, std::ostream* os)
{
    *os << p.profile << " " << p.after << " x " << p.marker;
}

class EppKill : public ::testing::TestWithParam<Point> {};

TEST_P(EppKill, EverythingTheLogCallsImportedIsInTheDatabase)
{
    const Point pt = GetParam();
    TempDataDir data;
    const erp::DemoCompany company = erp::InitDemoCompany(data.path() + "/optima", true);
    // Sales invoices over more than two batches of the import; a new
    // contractor every third, so contractors are added all through the run.
    constexpr int kDocs = 2 * TVatImportEngine::DomyslnieDokumentowNaPaczke + 50;
    QList<Document> docs;
    for (int i = 0; i < kDocs; ++i)
        docs << Document{Doc("FS", "K/" + QByteArray::number(i + 1), "52130" + QByteArray::number(10000 + i / 3)),
                         {Rate("23.00", "100.00", "23.00"), Rate("8.00", "10.00", "0.80")}};
    const QString file = data.path() + "/k.epp";
    Write(file, File(docs));
    const QString child = QString(QZ_BINARY_DIR) + "/tests/vat_import/kill/epp_kill_child";
    const QString childData = data.path() + "/child";
    const killtest::Result r = killtest::RunAndKill(
        child,
        {childData, company.companyConnStr, company.operatorCode, file, pt.profile, "SPRZEDAŻ", "2"},
        childData + "/log", pt.marker, pt.after);
    ASSERT_TRUE(r.started);
    ASSERT_TRUE(r.killed) << "the import ended before the kill point: " << r.exitCode;

    {
        killtest::RawDb db(company.companyPath);
        ASSERT_TRUE(db.Open());
        auto count = [&](const QString& sql, const QString& value) { return db.Scalar(sql, {value}).toInt(); };
        const QStringList imported = killtest::After(r.log, "Importowano dokument: ");
        const QStringList added = killtest::After(r.log, "Dodano kontrahenta ");
        EXPECT_GE(imported.size(), QString(pt.marker).startsWith("Importowano") ? pt.after : 0);
        for (const QString& d : imported) {
            EXPECT_EQ(count("select count(*) from VatNag where VaN_IdentKsieg = ?", d), 1) << d.toStdString();
            EXPECT_EQ(count("select count(*) from VatTab t join VatNag v on v.VaN_VaNID = t.VaT_VaNID "
                            "where v.VaN_IdentKsieg = ?",
                            d),
                      2)
                << d.toStdString();
        }
        killtest::ExpectContractorsAdded(db, added);
        // The lines are written after the commit: the documents of the one
        // commit the kill caught before their lines can be in the database
        // without them (Subiekt GT: a batch of at most the import's batch of
        // documents; Lotos: one).
        QSqlQuery q(db.Db());
        ASSERT_TRUE(q.exec("select count(*) from VatNag where VaN_Dokument like 'K/%'"));
        ASSERT_TRUE(q.next());
        EXPECT_GE(q.value(0).toInt(), imported.size());
        EXPECT_LE(q.value(0).toInt(), imported.size() +
                                           (QString(pt.profile) == "sgt" ? TVatImportEngine::DomyslnieDokumentowNaPaczke : 1));
        killtest::ExpectIntact(db);
    }

    // The same file run again to its end: the rest comes in, nothing twice
    // (documents already in the register are skipped by the duplicate rule).
    if (QString(pt.profile) != "sgt")
        return;
    const killtest::Result again = killtest::RunAndKill(
        child, {childData, company.companyConnStr, company.operatorCode, file, pt.profile, "SPRZEDAŻ", "2"},
        childData + "/log", "", 0);
    ASSERT_TRUE(again.started);
    EXPECT_FALSE(again.killed);
    {
        killtest::RawDb db(company.companyPath);
        ASSERT_TRUE(db.Open());
        EXPECT_EQ(db.Scalar("select count(*) from VatNag where VaN_Dokument like 'K/%'").toInt(), kDocs);
        EXPECT_EQ(db.Scalar("select count(distinct VaN_Dokument) from VatNag where VaN_Dokument like 'K/%'").toInt(),
                  kDocs);
        EXPECT_EQ(db.Scalar("select count(*) from VatTab").toInt(), 2 * kDocs);
    }
}

std::string PointName(const ::testing::TestParamInfo<Point>& i)
{
    const char* kinds[] = {"Importowano", "Dodano", "zapis", "odnawiam", "nowa"};
    std::string kind = "inny";
    for (const char* k : kinds)
        if (QString(i.param.marker).contains(k))
            kind = k;
    return std::string(i.param.profile) + "_" + kind + "_" + std::to_string(i.param.after);
}

INSTANTIATE_TEST_SUITE_P(Moments, EppKill,
                         ::testing::Values(Point{"sgt", "Importowano dokument: ", 1},
                                           Point{"sgt", "Importowano dokument: ", 19},
                                           Point{"sgt", "Importowano dokument: ", 77},
                                           Point{"sgt", "Dodano kontrahenta ", 5},
                                           Point{"sgt", "zapisuję...", 9},
                                           Point{"sgt", "...odnawiam sesję...", 4},
                                           Point{"lotos", "Importowano dokument: ", 10},
                                           Point{"lotos", "Importowano dokument: ", 53},
                                           Point{"lotos", "Dodano kontrahenta ", 7},
                                           Point{"lotos", "...nowa sesja...", 3}),
                         PointName);

}  // namespace
