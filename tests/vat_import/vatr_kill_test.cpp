// The VAT_R import killed part-way: whatever its log calls imported or added
// is in the company database, whenever the process dies.
#include "platform/erp/demo.h"
#include "tests/support/killtest.h"
#include "tests/support/rawdb.h"
#include "tests/testsupport.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

QByteArray Line(int n, const QByteArray& nip)
{
    QList<QByteArray> f;
    for (int i = 1; i <= 60; ++i)
        f << "0";
    f[0] = QByteArray::number(n);
    f[1] = "S1";
    f[2] = f[3] = f[38] = "25/03/01";
    f[5] = "K/" + QByteArray::number(n);
    f[13] = "Firma " + nip;
    f[18] = nip;
    f[37] = "1";
    f << "2" << "23.00" << "100.00" << "23.00";
    return f.join(',');
}

struct Point {
    const char* marker;
    int after;
};

void PrintTo(const Point& p, std::ostream* os)
{
    *os << p.after << " x " << p.marker;
}

class VatRKill : public ::testing::TestWithParam<Point> {};

TEST_P(VatRKill, EverythingTheLogCallsImportedIsInTheDatabase)
{
    const Point pt = GetParam();
    TempDataDir data;
    const erp::DemoCompany company = erp::InitDemoCompany(data.path() + "/optima", true);
    // 1000 documents (a run long enough that every kill point comes before
    // its end, also on a busy machine); a new contractor every third line,
    // so contractors are added all through the run.
    QList<QByteArray> lines;
    for (int i = 0; i < 1000; ++i)
        lines << Line(i + 1, "52130" + QByteArray::number(10000 + i / 3));
    const QString file = data.path() + "/vat_r.txt";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines.join("\r\n") + "\r\n");
    }
    const QString child = QString(QZ_BINARY_DIR) + "/tests/vat_import/kill/vatr_kill_child";
    const QString childData = data.path() + "/child";
    const killtest::Result r = killtest::RunAndKill(
        child, {childData, company.companyConnStr, company.operatorCode, file, "S1", "SPRZEDAŻ"},
        childData + "/log", pt.marker, pt.after);
    ASSERT_TRUE(r.started);
    ASSERT_TRUE(r.killed) << "the import ended before the kill point: " << r.exitCode;

    {
        killtest::RawDb db(company.companyPath);
        ASSERT_TRUE(db.Open());
        auto count = [&](const QString& sql, const QString& value) { return db.Scalar(sql, {value}).toInt(); };
        const QStringList docs = killtest::After(r.log, "Importowano dokument: ");
        const QStringList added = killtest::After(r.log, "Dodano kontrahenta ");
        EXPECT_GE(docs.size(), QString(pt.marker).startsWith("Importowano") ? pt.after : 0);
        for (const QString& d : docs)
            EXPECT_EQ(count("select count(*) from VatNag where VaN_IdentKsieg = ?", d), 1) << d.toStdString();
        killtest::ExpectContractorsAdded(db, added);
        // The other way round, only the documents of a batch whose lines the
        // kill cut off between its commit and their one write can be in the
        // database without their lines (at most one batch of 20).
        QSqlQuery q(db.Db());
        ASSERT_TRUE(q.exec("select count(*) from VatNag where VaN_Dokument like 'K/%'"));
        ASSERT_TRUE(q.next());
        EXPECT_GE(q.value(0).toInt(), docs.size());
        EXPECT_LE(q.value(0).toInt(), docs.size() + 20);
        killtest::ExpectIntact(db);
    }
}

std::string PointName(const ::testing::TestParamInfo<Point>& i)
{
    const char* kinds[] = {"Importowano", "Dodano", "zapis", "odnawiam"};
    std::string kind = "inny";
    for (const char* k : kinds)
        if (QString(i.param.marker).contains(k))
            kind = k;
    return kind + "_" + std::to_string(i.param.after);
}

INSTANTIATE_TEST_SUITE_P(Moments, VatRKill,
                         ::testing::Values(Point{"Importowano dokument: ", 1}, Point{"Importowano dokument: ", 13},
                                           Point{"Importowano dokument: ", 20}, Point{"Importowano dokument: ", 41},
                                           Point{"Importowano dokument: ", 97}, Point{"Dodano kontrahenta ", 5},
                                           Point{"zapisuję...", 9}, Point{"...odnawiam sesję...", 3}),
                         PointName);

}  // namespace
