// The VAT_R import killed part-way: whatever its log calls imported or added
// is in the company database, whenever the process dies.
#include "platform/erp/demo.h"
#include "tests/support/killtest.h"
#include "tests/support/rawdb.h"
#include "tests/testsupport.h"
#include "tests/vat_import/epp_support.h"
#include "tests/vat_import/vatr_lines.h"
#include "vat_import/vatimport.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// One kill moment: the log text to watch for and how many times it must appear before
// killtest::RunAndKill kills the child.
struct Point {
    const char* marker;
    int after;
};

// Lets gtest print a parameter readably, e.g. {"Dodano kontrahenta ", 5} prints as "5 x Dodano
// kontrahenta ".
void PrintTo(const Point& p, std::ostream* os)
{
    *os << p.after << " x " << p.marker;
}

class VatRKill : public ::testing::TestWithParam<Point> {};

TEST_P(VatRKill, EverythingTheLogCallsImportedIsInTheDatabase)
{
    // Each instantiation gets its own temporary folder and demo company, so no kill point sees
    // another's database.
    const Point pt = GetParam();
    TempDataDir data;
    const erp::DemoCompany company = erp::InitDemoCompany(data.path() + "/optima", true);
    // 1000 documents (a run long enough that every kill point comes before
    // its end, also on a busy machine); a new contractor every third line,
    // so contractors are added all through the run.
    QList<QByteArray> lines;
    // Numbers run K/1 to K/1000, and the tax id changes every third line: i = 0, 1 and 2 give
    // "5213010000", and i = 3 gives "5213010001". That makes 334 distinct contractors.
    for (int i = 0; i < 1000; ++i)
        lines << vatrtest::Linia(i + 1, "52130" + QByteArray::number(10000 + i / 3), "K/", "1");
    const QString file = data.path() + "/vat_r.txt";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Every line, the last included, ends in CRLF.
        f.write(lines.join("\r\n") + "\r\n");
    }
    const QString child = QString(QZ_BINARY_DIR) + "/tests/vat_import/kill/vatr_kill_child";
    const QString childData = data.path() + "/child";
    // The child gets its own data folder, the company's connection string and operator code, the
    // file, and the "S1" and "SPRZEDAŻ" arguments. It is killed once its log holds the marker
    // pt.after times.
    const killtest::Result r = killtest::RunAndKill(
        child, {childData, company.companyConnStr, company.operatorCode, file, "S1", "SPRZEDAŻ"},
        childData + "/log", pt.marker, pt.after);
    ASSERT_TRUE(r.started);
    // If the child exited on its own, the database shows a finished run and not a killed one, so
    // the test stops and prints the exit code.
    ASSERT_TRUE(r.killed) << "the import ended before the kill point: " << r.exitCode;

    {
        // The database is read only after the child is dead, through a separate raw connection.
        killtest::RawDb db(company.companyPath);
        ASSERT_TRUE(db.Open());
        auto count = [&](const QString& sql, const QString& value) { return db.Scalar(sql, {value}).toInt(); };
        // The texts after each marker are the documents' VaN_IdentKsieg values and the added
        // contractors, as the child logged them before it died.
        const QStringList docs = killtest::After(r.log, "Importowano dokument: ");
        const QStringList added = killtest::After(r.log, "Dodano kontrahenta ");
        // Only an "Importowano" kill point guarantees at least pt.after imported lines in the log.
        // For the other markers no lower bound holds, so it is 0.
        EXPECT_GE(docs.size(), QString(pt.marker).startsWith("Importowano") ? pt.after : 0);
        for (const QString& d : docs)
            EXPECT_EQ(count("select count(*) from VatNag where VaN_IdentKsieg = ?", d), 1) << d.toStdString();
        killtest::ExpectContractorsAdded(db, added);
        // The other way round, only the documents of a batch whose lines the
        // kill cut off between its commit and their one write can be in the
        // database without their lines (at most one batch).
        QSqlQuery q(db.Db());
        ASSERT_TRUE(q.exec("select count(*) from VatNag where VaN_Dokument like 'K/%'"));
        ASSERT_TRUE(q.next());
        EXPECT_GE(q.value(0).toInt(), docs.size());
        // For example, with 41 documents logged, the K/ count must lie between 41 and 41 plus one
        // batch (DomyslnieDokumentowNaPaczke). More would mean a second unlogged batch survived.
        EXPECT_LE(q.value(0).toInt(), docs.size() + TVatImportEngine::DomyslnieDokumentowNaPaczke);
        killtest::ExpectIntact(db);
    }
}

std::string PointName(const ::testing::TestParamInfo<Point>& i)
{
    // The last kind contained in the marker wins, and "inny" is kept when none matches.
    // "zapisuję..." gives "zapis_9" and "...odnawiam sesję..." gives "odnawiam_3". Test names must
    // stay unique, so two points with the same kind and count would clash.
    const char* kinds[] = {"Importowano", "Dodano", "zapis", "odnawiam"};
    std::string kind = "inny";
    for (const char* k : kinds)
        if (QString(i.param.marker).contains(k))
            kind = k;
    return kind + "_" + std::to_string(i.param.after);
}

// Eight moments: five counts of imported documents, one contractor addition, one write and one
// session renewal.
INSTANTIATE_TEST_SUITE_P(Moments, VatRKill,
                         ::testing::Values(Point{"Importowano dokument: ", 1}, Point{"Importowano dokument: ", 13},
                                           Point{"Importowano dokument: ", 20}, Point{"Importowano dokument: ", 41},
                                           Point{"Importowano dokument: ", 97}, Point{"Dodano kontrahenta ", 5},
                                           Point{"zapisuję...", 9}, Point{"...odnawiam sesję...", 3}),
                         PointName);

// Two imports at once into one company (two windows, two workstations):
// each document is booked once, none is lost, and what each run's log calls
// imported is what it booked.
class TwoAtOnce : public ::testing::Test {
protected:
    void SetUp() override { company = erp::InitDemoCompany(data.path() + "/optima", true); }
    // Builds n lines as the kill test does, then swaps the number's prefix. At i = 4, ",K/5,"
    // becomes, for example, ",E/5,". This relies on the number sitting between commas, and with
    // prefix "K/" the swap changes nothing.
    QString VatRFile(const QString& name, const QByteArray& prefix, int n)
    {
        QList<QByteArray> lines;
        for (int i = 0; i < n; ++i) {
            QByteArray l = vatrtest::Linia(i + 1, "52130" + QByteArray::number(10000 + i / 3), "K/", "1");
            l.replace(",K/" + QByteArray::number(i + 1) + ",", "," + prefix + QByteArray::number(i + 1) + ",");
            lines << l;
        }
        const QString file = data.path() + "/" + name;
        QFile f(file);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines.join("\r\n") + "\r\n");
        return file;
    }
    killtest::Child VatR(const QString& name, const QString& file)
    {
        const QString dir = data.path() + "/" + name;
        return {QString(QZ_BINARY_DIR) + "/tests/vat_import/kill/vatr_kill_child",
                {dir, company.companyConnStr, company.operatorCode, file, "S1", "SPRZEDAŻ"},
                dir + "/log"};
    }
    // Each document of the register once, its number of the register once.
    void ExpectEachOnce(const QString& like, int n)
    {
        killtest::RawDb db(company.companyPath);
        ASSERT_TRUE(db.Open());
        // The first count catches missing or extra documents, and the distinct count catches one
        // number booked twice.
        EXPECT_EQ(db.Scalar("select count(*) from VatNag where VaN_Dokument like ?", {like}).toInt(), n) << like.toStdString();
        EXPECT_EQ(db.Scalar("select count(distinct VaN_Dokument) from VatNag where VaN_Dokument like ?", {like}).toInt(), n);
        EXPECT_EQ(db.Scalar("select count(*) - count(distinct VaN_IdentKsieg) from VatNag").toInt(), 0);
        // Two runs adding the same contractor at once would leave two VAT% codes with one tax id,
        // which shows up here as a difference above 0.
        EXPECT_EQ(db.Scalar("select count(*) - count(distinct Knt_NIP) from Kontrahenci where Knt_Kod like 'VAT%'").toInt(), 0);
        killtest::ExpectIntact(db);
    }
    void ExpectLogged(const killtest::Result& r)
    {
        killtest::RawDb db(company.companyPath);
        ASSERT_TRUE(db.Open());
        for (const QString& d : killtest::After(r.log, "Importowano dokument: "))
            EXPECT_EQ(db.Scalar("select count(*) from VatNag where VaN_IdentKsieg = ?", {d}).toInt(), 1) << d.toStdString();
        // Any "Nie udało się" line counts as a failure, and all such lines are printed.
        EXPECT_TRUE(r.log.filter("Nie udało się").isEmpty()) << r.log.filter("Nie udało się").join('\n').toStdString();
    }

    TempDataDir data;
    erp::DemoCompany company;
};

TEST_F(TwoAtOnce, TheSameVatRFileTwice)
{
    const QString file = VatRFile("vat_r.txt", "K/", 600);
    // Both children import the same 600 lines at the same time into one company.
    const QList<killtest::Result> r = killtest::RunTogether({VatR("a", file), VatR("b", file)});
    ASSERT_EQ(r.size(), 2);
    for (const killtest::Result& x : r) {
        EXPECT_EQ(x.exitCode, 0);
        ExpectLogged(x);
    }
    ExpectEachOnce("K/%", 600);
    // Between them the two runs imported each document once and skipped it once.
    const auto count = [&](const QString& marker) {
        return killtest::After(r[0].log, marker).size() + killtest::After(r[1].log, marker).size();
    };
    EXPECT_EQ(count("Importowano dokument: "), 600);
    // Summed over both logs: each document was imported by one run and skipped as a duplicate by
    // the other, so each marker totals 600.
    EXPECT_EQ(count("Pominięto zdublowany zapis:"), 600);
}

// Two windows import the same PetroRetail/Lotos file at once: each
// document once, and the two logs call it imported once between them.
TEST_F(TwoAtOnce, TheSameLotosFileTwice)
{
    QList<epptest::Document> docs;
    // As in the VAT_R file, three documents share each tax id, so both children meet the same new
    // contractors.
    for (int i = 0; i < 300; ++i)
        docs << epptest::Document{epptest::Doc("FS", "L/" + QByteArray::number(i + 1),
                                               "52130" + QByteArray::number(10000 + i / 3)),
                                  {epptest::Rate("23.00", "100.00", "23.00")}};
    const QString epp = data.path() + "/l.epp";
    epptest::Write(epp, epptest::File(docs));
    QList<killtest::Child> children;
    for (const QString name : {"a", "b"})
        children << killtest::Child{QString(QZ_BINARY_DIR) + "/tests/vat_import/kill/epp_kill_child",
                                    {data.path() + "/" + name, company.companyConnStr, company.operatorCode, epp,
                                     "lotos", "SPRZEDAŻ", "2"},
                                    data.path() + "/" + name + "/log"};
    const QList<killtest::Result> r = killtest::RunTogether(children);
    ASSERT_EQ(r.size(), 2);
    for (const killtest::Result& x : r) {
        EXPECT_EQ(x.exitCode, 0);
        ExpectLogged(x);
    }
    ExpectEachOnce("L/%", 300);
    EXPECT_EQ(killtest::After(r[0].log, "Importowano dokument: ").size() +
                  killtest::After(r[1].log, "Importowano dokument: ").size(),
              300);
}

TEST_F(TwoAtOnce, VatRWithEpp)
{
    QList<epptest::Document> docs;
    for (int i = 0; i < 200; ++i)
        docs << epptest::Document{epptest::Doc("FS", "E/" + QByteArray::number(i + 1),
                                               "52130" + QByteArray::number(10000 + i / 3)),
                                  {epptest::Rate("23.00", "100.00", "23.00")}};
    const QString epp = data.path() + "/e.epp";
    epptest::Write(epp, epptest::File(docs));
    // Each profile gets a fresh company, and reassigning `company` points VatR and ExpectEachOnce
    // at it. The file names carry the profile, so the two passes share the data folder without
    // clashing.
    for (const char* profile : {"sgt", "lotos"}) {
        SCOPED_TRACE(profile);
        company = erp::InitDemoCompany(data.path() + "/optima-" + profile, true);
        const QString vatr = VatRFile(QString("vat_r-") + profile + ".txt", "K/", 400);
        const QString dir = data.path() + "/epp-" + profile;
        const QList<killtest::Result> r = killtest::RunTogether(
            {VatR(QString("vatr-") + profile, vatr),
             {QString(QZ_BINARY_DIR) + "/tests/vat_import/kill/epp_kill_child",
              {dir, company.companyConnStr, company.operatorCode, epp, profile, "SPRZEDAŻ", "2"},
              dir + "/log"}});
        ASSERT_EQ(r.size(), 2);
        for (const killtest::Result& x : r) {
            EXPECT_EQ(x.exitCode, 0);
            ExpectLogged(x);
        }
        ExpectEachOnce("K/%", 400);
        ExpectEachOnce("E/%", 200);
        // Each log calls imported what its file holds, none lost behind a success.
        EXPECT_EQ(killtest::After(r[0].log, "Importowano dokument: ").size(), 400);
        EXPECT_EQ(killtest::After(r[1].log, "Importowano dokument: ").size(), 200);
    }
}

}  // namespace
