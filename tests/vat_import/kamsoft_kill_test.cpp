// The DBF and the XLS imports killed part-way: whatever their log calls
// imported or added is in the company database, whenever the process dies,
// and an XLS document is there whole (entry with its posting) or not at all.
#include "platform/erp/demo.h"
#include "tests/support/companyrules.h"
#include "tests/support/killtest.h"
#include "tests/support/rawdb.h"
#include "tests/testsupport.h"
#include "tests/vat_import/dbfwrite.h"
#include "tests/vat_import/xlsregister.h"
#include "vat_import/vatimport.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// One kill moment: kind selects the file written and the child's mode, and the child is killed
// after its log shows `after` lines starting with marker.
struct Point {
    const char* kind;    // "dbf" or "xls"
    const char* marker;
    int after;
};

// Used by googletest to print the parameter in failure messages, e.g. "dbf 57 x Importowano
// dokument: ".
void PrintTo(const Point& p, std::ostream* os)
{
    *os << p.kind << " " << p.after << " x " << p.marker;
}

class KamsoftKill : public ::testing::TestWithParam<Point> {};

// Writes 1000 records numbered K/1 to K/1000. The NIP and name come from i / 3, so each three
// consecutive documents share a contractor: i = 0, 1, 2 give 5213010000 and "Firma 0". Each record
// nets 100.00, with 23.00 VAT and 123.00 gross.
QString WriteDbf(const QString& dir)
{
    QList<dbfwrite::Record> recs;
    for (int i = 0; i < 1000; ++i) {
        dbfwrite::Record r;
        r.values = {{"TYPD", "FZV"}, {"NDOK", "K/" + QString::number(i + 1)}, {"DTA2", "20250305"},
                    {"DTA4", "20250319"}, {"NIPK", "52130" + QString::number(10000 + i / 3)},
                    {"NZWK", "Firma " + QString::number(i / 3)}, {"P51", "100.00"}, {"P61", "23.00"},
                    {"P12", "100.00"}, {"P13", "23.00"}, {"P11", "123.00"}};
        recs << r;
    }
    const QString path = dir + "/kamsoft.dbf";
    EXPECT_TRUE(dbfwrite::Write(path, dbfwrite::KamsoftFields(), recs));
    return path;
}

// 1000 documents of one rate line each (several batches, as the DBF file).
QString WriteXls(const QString& dir)
{
    // An empty path means the sheet could not be written, and the test then skips.
    return WriteXlsRegister(dir + "/vk.xls", "K/", 1000);
}

TEST_P(KamsoftKill, EverythingTheLogCallsImportedIsInTheDatabase)
{
    const Point pt = GetParam();
    const bool xls = QString(pt.kind) == "xls";
    TempDataDir data;
    const erp::DemoCompany company = erp::InitDemoCompany(data.path() + "/optima", true);
    erp::AddDemoPurchases(company);
    // The sheet's documents are dated in 2025: so is the year they are posted into.
    if (xls)
        RokObrachunkowyFirmy(company.companyPath, 2025);
    const QString file = xls ? WriteXls(data.path()) : WriteDbf(data.path());
    if (file.isEmpty())
        GTEST_SKIP() << "python3-xlwt is not installed";
    // The child is a separate binary so that killing it leaves this process alive to inspect the
    // database.
    const QString child = QString(QZ_BINARY_DIR) + "/tests/vat_import/kill/kamsoft_kill_child";
    const QString childData = data.path() + "/child";
    // The child gets the kind, its own data folder, the connection string, the operator and the
    // file. RunAndKill watches childData/log and kills the child at the chosen log line.
    const killtest::Result r =
        killtest::RunAndKill(child, {pt.kind, childData, company.companyConnStr, company.operatorCode, file},
                             childData + "/log", pt.marker, pt.after);
    ASSERT_TRUE(r.started);
    // If killed is false, the import finished before reaching the point, and the test would check
    // a complete run instead of an interrupted one.
    ASSERT_TRUE(r.killed) << "the import ended before the kill point: " << r.exitCode;

    {
        // The database is opened directly, with no link to the killed child's state.
        killtest::RawDb db(company.companyPath);
        ASSERT_TRUE(db.Open());
        auto count = [&](const QString& sql, const QString& value) { return db.Scalar(sql, {value}).toInt(); };
        // Each list holds the text after the prefix on every matching log line: the document
        // identifiers, and the contractors named.
        const QStringList docs = killtest::After(r.log, "Importowano dokument: ");
        const QStringList added = killtest::After(r.log, "Dodano kontrahenta ");
        // Only an import marker sets a minimum. At the dbf point after 57, at least 57 documents
        // must be logged. A kill on "Dodano kontrahenta" sets no minimum.
        EXPECT_GE(docs.size(), QString(pt.marker).startsWith("Importowano") ? pt.after : 0);
        // Each logged document must be present exactly once. For XLS it must also join to a
        // posting that carries the same identifier.
        for (const QString& d : docs)
            EXPECT_EQ(count(xls ? "select count(*) from VatNag v join DekretyNag d on d.DeN_DeNID = v.VaN_DekID "
                                  "where VaN_IdentKsieg = ? and d.DeN_IdentKsieg = v.VaN_IdentKsieg"
                                : "select count(*) from VatNag where VaN_IdentKsieg = ?",
                            d),
                      1)
                << d.toStdString();
        killtest::ExpectContractorsAdded(db, added);
        // The documents of a batch commit together before their lines are
        // written: at most the batch the kill cut off between the two is
        // there without its lines.
        QSqlQuery q(db.Db());
        // The count of K/ entries must lie between the logged count and that count plus one batch.
        // A batch can be committed before its log lines are written.
        ASSERT_TRUE(q.exec("select count(*) from VatNag where VaN_Dokument like 'K/%'"));
        ASSERT_TRUE(q.next());
        EXPECT_GE(q.value(0).toInt(), docs.size());
        EXPECT_LE(q.value(0).toInt(), docs.size() + TVatImportEngine::DomyslnieDokumentowNaPaczke);
        // For XLS, neither side may be orphaned: no entry without its posting, and no posting
        // without an entry.
        if (xls) {
            ASSERT_TRUE(q.exec("select count(*) from VatNag v where VaN_Dokument like 'K/%' and not exists "
                               "(select 1 from DekretyNag d where d.DeN_DeNID = v.VaN_DekID)"));
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), 0) << "an entry without its posting";
            ASSERT_TRUE(q.exec("select count(*) from DekretyNag where DeN_DeNID not in "
                               "(select VaN_DekID from VatNag where VaN_DekID is not null)"));
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), 0) << "a posting without its entry";
        }
        killtest::ExpectIntact(db);
    }
}

// Builds a readable test name such as "xls_Importowano_43". Each instantiated point differs in
// kind, marker or count, so each name is unique.
std::string PointName(const ::testing::TestParamInfo<Point>& i)
{
    const std::string kind = QString(i.param.marker).startsWith("Dodano") ? "Dodano" : "Importowano";
    return std::string(i.param.kind) + "_" + kind + "_" + std::to_string(i.param.after);
}

// The points stop the run at different depths of the 1000 documents, plus one DBF kill after the
// seventh contractor is added.
INSTANTIATE_TEST_SUITE_P(Moments, KamsoftKill,
                         ::testing::Values(Point{"dbf", "Importowano dokument: ", 1},
                                           Point{"dbf", "Importowano dokument: ", 11},
                                           Point{"dbf", "Importowano dokument: ", 57},
                                           Point{"dbf", "Importowano dokument: ", 263},
                                           Point{"dbf", "Dodano kontrahenta ", 7},
                                           Point{"xls", "Importowano dokument: ", 1},
                                           Point{"xls", "Importowano dokument: ", 10},
                                           Point{"xls", "Importowano dokument: ", 43},
                                           Point{"xls", "Importowano dokument: ", 241}),
                         PointName);

}  // namespace
