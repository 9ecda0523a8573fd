// The XML VAT imports killed part-way: every entry the log calls imported,
// and every contractor it calls added, is in the company database, whenever
// the process dies. Two WF-Mag imports of one file at once book each
// document, contractor and JPK_V7 code once.
#include "core/codepages.h"
#include "platform/erp/demo.h"
#include "tests/support/killtest.h"
#include "tests/support/rawdb.h"
#include "tests/testsupport.h"
#include "tests/vat_import/xmlvat_files.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Well above every after count in the points below, the largest being 90.
constexpr int kDocs = 800;

QByteArray Petrax() { return xmlvattest::Petrax(kDocs); }
QByteArray SoftMedica() { return xmlvattest::SoftMedica(kDocs); }
QByteArray SoftMedicaStary() { return xmlvattest::SoftMedicaStary(kDocs); }
// Only WfMag takes a count, which the two-at-once test sets.
QByteArray WfMag(int docs = kDocs) { return xmlvattest::WfMag(docs); }

// One kill moment: the importer the child runs, the log text to watch, and how many times it is
// counted before RunAndKill stops the child.
struct Point {
    const char* importer;
    const char* marker;
    int after;
};

// gtest prints a parameter through this in failure output, for example "petrax 17 x Importowano
// zapis: ".
void PrintTo(const Point& p, std::ostream* os)
{
    *os << p.importer << " " << p.after << " x " << p.marker;
}

class XmlVatKill : public ::testing::TestWithParam<Point> {};

TEST_P(XmlVatKill, EverythingTheLogCallsImportedIsInTheDatabase)
{
    const Point pt = GetParam();
    TempDataDir data;
    // Each run gets a fresh data directory and demo company, so no run sees another's database.
    const erp::DemoCompany company = erp::InitDemoCompany(data.path() + "/optima", true);
    const QString importer = pt.importer;
    // Any importer name other than the first three (here softmedica_stary) selects the older
    // layout.
    const QByteArray bytes = importer == "petrax"       ? Petrax()
                             : importer == "softmedica" ? SoftMedica()
                             : importer == "wfmag"      ? WfMag()
                                                        : SoftMedicaStary();
    const QString file = data.path() + "/import.xml";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString child = QString(QZ_BINARY_DIR) + "/tests/vat_import/kill/xmlvat_kill_child";
    const QString childData = data.path() + "/child";
    // The child gets its own data directory, the company connection, the operator code, the
    // importer name and the file; the log it writes is read back into r.log.
    const killtest::Result r = killtest::RunAndKill(
        child, {childData, company.companyConnStr, company.operatorCode, importer, file}, childData + "/log",
        pt.marker, pt.after);
    ASSERT_TRUE(r.started);
    // If the child finished before the kill point, nothing was interrupted and the checks below
    // would prove nothing.
    ASSERT_TRUE(r.killed) << "the import ended before the kill point: " << r.exitCode;

    {
        killtest::RawDb db(company.companyPath);
        ASSERT_TRUE(db.Open());
        auto count = [&](const QString& sql, const QString& value) { return db.Scalar(sql, {value}).toInt(); };
        // Both phrasings of an imported entry are gathered, since softmedica_stary is watched on
        // "Importowano dokument: ".
        QStringList docs = killtest::After(r.log, "Importowano zapis: ");
        docs += killtest::After(r.log, "Importowano dokument: ");
        // Only an imported-entry marker sets a floor: petrax at 17 needs at least 17 logged
        // entries, and a Dodano point needs none.
        EXPECT_GE(docs.size(), QString(pt.marker).startsWith("Importowano") ? pt.after : 0);
        // Exactly one VatNag row per logged entry catches a lost entry and a doubled one alike.
        for (const QString& d : docs)
            EXPECT_EQ(count("select count(*) from VatNag where VaN_IdentKsieg = ?", d.trimmed()), 1)
                << d.toStdString();
        // Contractors: "Kod: "VAT..."" (created inside the import) or "kod: VAT...)" (WF-Mag).
        for (const QString& a : killtest::After(r.log, "Dodano kontrahenta ")) {
            // Kod: "VAT7" leaves VAT7" after the section and VAT7 after chopping the quote; kod:
            // VAT7) loses its parenthesis the same way.
            const QString kod = a.contains("Kod: \"") ? a.section("Kod: \"", 1).chopped(1)
                                                      : a.section("kod: ", 1).chopped(1);
            EXPECT_EQ(count("select count(*) from Kontrahenci where Knt_Kod = ?", kod), 1) << a.toStdString();
        }
        killtest::ExpectIntact(db);
    }
}

// Gives names such as petrax_Importowano_17 or softmedica_stary_Dodano_7; the ten points yield ten
// distinct names, which gtest needs.
std::string PointName(const ::testing::TestParamInfo<Point>& i)
{
    return std::string(i.param.importer) + "_" + (QString(i.param.marker).contains("Dodano") ? "Dodano" : "Importowano") +
           "_" + std::to_string(i.param.after);
}

// Ten points over four importers, each killed after imported entries or after added contractors,
// at several depths.
INSTANTIATE_TEST_SUITE_P(
    Moments, XmlVatKill,
    ::testing::Values(Point{"petrax", "Importowano zapis: ", 1}, Point{"petrax", "Importowano zapis: ", 17},
                      Point{"petrax", "Importowano zapis: ", 90}, Point{"softmedica", "Importowano zapis: ", 3},
                      Point{"softmedica", "Dodano kontrahenta ", 40}, Point{"softmedica_stary", "Importowano dokument: ", 33},
                      Point{"softmedica_stary", "Dodano kontrahenta ", 7}, Point{"wfmag", "Importowano zapis: ", 2},
                      Point{"wfmag", "Dodano kontrahenta ", 25}, Point{"wfmag", "Importowano zapis: ", 64}),
    PointName);

// Two windows import the same WF-Mag file into one company at the same
// moment: each invoice once (with its "FP" code once), each contractor
// once, and between them the two logs call each invoice imported once and
// already there once.
TEST(XmlVatTwoAtOnce, TheSameWfMagFileTwice)
{
    constexpr int n = 300;
    TempDataDir data;
    const erp::DemoCompany company = erp::InitDemoCompany(data.path() + "/optima", true);
    const QString file = data.path() + "/wfmag.xml";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(WfMag(n));
    }
    const QString child = QString(QZ_BINARY_DIR) + "/tests/vat_import/kill/xmlvat_kill_child";
    QList<killtest::Child> children;
    // Two children, a and b, each with its own data directory and log, on the same company and
    // file.
    for (const QString name : {"a", "b"})
        children << killtest::Child{child,
                                    {data.path() + "/" + name, company.companyConnStr, company.operatorCode, "wfmag", file},
                                    data.path() + "/" + name + "/log"};
    const QList<killtest::Result> r = killtest::RunTogether(children);
    ASSERT_EQ(r.size(), 2);
    int zaimportowane = 0, pominiete = 0;
    for (const killtest::Result& x : r) {
        EXPECT_EQ(x.exitCode, 0);
        EXPECT_TRUE(x.log.filter("Nie udało się").isEmpty()) << x.log.filter("Nie udało się").join('\n').toStdString();
        // Over both logs each invoice is imported once and reported already imported once, so each
        // total below must be 300.
        zaimportowane += int(killtest::After(x.log, "Importowano zapis: ").size());
        pominiete += int(killtest::After(x.log, "już zaimportowany").size());
    }
    EXPECT_EQ(zaimportowane, n);
    EXPECT_EQ(pominiete, n);

    killtest::RawDb db(company.companyPath);
    ASSERT_TRUE(db.Open());
    // Count and distinct count of K/ documents both being n rules out a document booked by both
    // children.
    EXPECT_EQ(db.Scalar("select count(*) from VatNag where VaN_Dokument like 'K/%'").toInt(), n);
    EXPECT_EQ(db.Scalar("select count(distinct VaN_Dokument) from VatNag where VaN_Dokument like 'K/%'").toInt(), n);
    // No accounting identifier repeats anywhere in VatNag.
    EXPECT_EQ(db.Scalar("select count(*) - count(distinct VaN_IdentKsieg) from VatNag").toInt(), 0);
    // Each invoice on its own buyer, created once (a buyer whose number
    // has no valid check digit is not created: the invoice goes to
    // "!NIEOKREŚLONY!").
    int zNipem = 0;
    // Only numbers with a non-empty Nip can create a buyer.
    for (int i = 1; i <= n; ++i)
        zNipem += xmlvattest::Nip(i).isEmpty() ? 0 : 1;
    // substr from the third character drops "K/", so K/12 must sit on the contractor named Firma
    // 12.
    EXPECT_EQ(db.Scalar("select count(*) from VatNag join Kontrahenci on Knt_KntId = VaN_PodID "
                        "where VaN_Dokument like 'K/%' and Knt_Nazwa1 = 'Firma ' || substr(VaN_Dokument, 3)")
                  .toInt(),
              zNipem);
    EXPECT_EQ(db.Scalar("select count(*) from VatNag join Kontrahenci on Knt_KntId = VaN_PodID "
                        "where VaN_Dokument like 'K/%' and Knt_Kod = '!NIEOKREŚLONY!'")
                  .toInt(),
              n - zNipem);
    // No two VAT-coded contractors share a NIP, so neither child created a buyer the other had
    // already made.
    EXPECT_EQ(db.Scalar("select count(*) - count(distinct Knt_NIP) from Kontrahenci where Knt_Kod like 'VAT%'").toInt(), 0);
    // One code row of parent type 2 per document.
    EXPECT_EQ(db.Scalar("select count(*) from DokKodyJPKV7 join VatNag on VaN_VaNID = DKV7_ParentID "
                        "where DKV7_ParentTyp = 2 and VaN_Dokument like 'K/%'")
                  .toInt(),
              n);
    killtest::ExpectIntact(db);
}

}  // namespace
