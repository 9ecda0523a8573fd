// The MC and Falcon imports killed part-way: whatever the log calls imported
// is in the company database, whenever the process dies.
#include "core/codepages.h"
#include "platform/erp/demo.h"
#include "tests/support/killtest.h"
#include "tests/support/rawdb.h"
#include "tests/testsupport.h"
#include "tests/vat_import/falcon_pg.h"
#include "tests/vat_import/mc_lines.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Every entry the log names by its full number is in the database.
void CheckLogAgainstDatabase(const erp::DemoCompany& company, const killtest::Result& r, const QString& marker,
                             int atLeast, const QString& numberLike)
{
    {
        // The company database is opened by its path, apart from the child's connection, and stays
        // open only inside this block.
        killtest::RawDb db(company.companyPath);
        ASSERT_TRUE(db.Open());
        // Each text After takes from the log for the marker is looked up below as a
        // VaN_IdentKsieg; atLeast is the kill moment, so the log must hold at least that many
        // before the kill.
        const QStringList docs = killtest::After(r.log, marker);
        EXPECT_GE(docs.size(), atLeast);
        for (const QString& d : docs) {
            QSqlQuery q(db.Db());
            q.prepare("select count(*) from VatNag where VaN_IdentKsieg = ?");
            q.addBindValue(d);
            ASSERT_TRUE(q.exec());
            ASSERT_TRUE(q.next());
            // Exactly one row per logged entry: none means the log ran ahead of the database, two
            // means a duplicate.
            EXPECT_EQ(q.value(0).toInt(), 1) << d.toStdString();
        }
        QSqlQuery q(db.Db());
        // numberLike, for example "M/%", counts every entry of the run; it may exceed the logged
        // count but never fall below it.
        q.prepare("select count(*) from VatNag where VaN_Dokument like ?");
        q.addBindValue(numberLike);
        ASSERT_TRUE(q.exec());
        ASSERT_TRUE(q.next());
        EXPECT_GE(q.value(0).toInt(), docs.size());
        killtest::ExpectIntact(db);
    }
}

class McKill : public ::testing::TestWithParam<int> {};

TEST_P(McKill, EverythingTheLogCallsImportedIsInTheDatabase)
{
    TempDataDir data;
    const erp::DemoCompany company = erp::InitDemoCompany(data.path() + "/optima", true);
    erp::SeedChainContractors(company.companyConnStr);
    const QString file = data.path() + "/inv0001.001";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // There are 200 invoices, M/0 to M/199, each a header (rate "  ") and one rate "5" line.
        // Their EANs alternate between the two seeded contractors, so the import is still running
        // at the latest kill point, 77.
        for (int i = 0; i < 200; ++i) {
            const QString ean = i % 2 ? "5900000001" : "5900000002";
            f.write(EncodeCodePage(mctest::McLine(ean, "M/" + QString::number(i), "  "), 1) + "\r\n");
            f.write(EncodeCodePage(mctest::McLine(ean, "M/" + QString::number(i), "5"), 1) + "\r\n");
        }
    }
    const QString child = QString(QZ_BINARY_DIR) + "/tests/vat_import/kill/mc_kill_child";
    const QString childData = data.path() + "/child";
    const killtest::Result r = killtest::RunAndKill(
        child, {childData, company.companyConnStr, company.operatorCode, file, "SPRZEDAŻ"}, childData + "/log",
        "Importowano dokument: ", GetParam());
    ASSERT_TRUE(r.started);
    ASSERT_TRUE(r.killed) << "the import ended before the kill point: " << r.exitCode;
    CheckLogAgainstDatabase(company, r, "Importowano dokument: ", GetParam(), "M/%");
}

// These kill at the first entry, early on, and well into the 200.
INSTANTIATE_TEST_SUITE_P(Moments, McKill, ::testing::Values(1, 21, 77));

class FalconKill : public ::testing::TestWithParam<int> {};

TEST_P(FalconKill, EverythingTheLogCallsImportedIsInTheDatabase)
{
    FALCON_SERWER(pg);
    QStringList sql;
    QStringList poz;
    for (int i = 1; i <= 200; ++i) {
        // The 200 invoices are numbered 1001 to 1200 and named K/1001 to K/1200, all dated the day
        // the child is given.
        sql << QString("insert into fak (numer, nr_rach, dop, data, typ, ilpoz, f_plat, netto, vat, kl, exp, mg, "
                       "anul, zatw) values (%1, 'K/%1', 'M', '2025-03-03', 'WZ', 1, 'gotówka', 10.00, 2.30, %2, '', "
                       "'01', false, '+')")
                   .arg(1000 + i)
                   .arg(i % 3 ? 1001 : 5000 + i);  // every third contractor new (created)
        poz << QString("(%1, 1, 1, 10.00, 23, 2.30, 0)").arg(1000 + i);
    }
    sql << "insert into poz values " + poz.join(',');
    QStringList custom;
    // Custom rows exist only for multiples of 3, matching the kl values above; their NIP is
    // 1000000000+i, so i=3 gives 1000000003.
    for (int i = 3; i <= 200; i += 3)
        custom << QString("(%1, 'N%1', 'Nowy %1', 'PL', '%2', false)").arg(5000 + i).arg(1000000000 + i);
    sql << "insert into custom (numer, skr, nazwa, nip_kraj, nip, ue) values " + custom.join(',');
    const QString baza = falcontest::Utworz(pg, sql);

    TempDataDir data;
    const erp::DemoCompany company = erp::InitDemoCompany(data.path() + "/optima", true);
    erp::SeedChainContractors(company.companyConnStr);
    const QString child = QString(QZ_BINARY_DIR) + "/tests/vat_import/kill/falcon_kill_child";
    const QString childData = data.path() + "/child";
    const killtest::Result r = killtest::RunAndKill(
        child, {childData, company.companyConnStr, company.operatorCode, pg.host, baza, pg.user, "2025-03-03"},
        childData + "/log", "Importowano zapis: ", GetParam());
    // The database is dropped before any assertion, so a failed ASSERT does not leave it behind.
    falcontest::Usun(pg, baza);
    ASSERT_TRUE(r.started);
    ASSERT_TRUE(r.killed) << "the import ended before the kill point: " << r.exitCode << "\n"
                          << r.log.mid(r.log.size() - 30).join('\n').toStdString();
    CheckLogAgainstDatabase(company, r, "Importowano zapis: ", GetParam(), "K/%");
    // Every contractor the log calls added is there too.
    const QStringList added = killtest::After(r.log, "Dodano kontrahenta  (nip: ");
    {
        killtest::RawDb db(company.companyPath);
        ASSERT_TRUE(db.Open());
        for (const QString& a : added) {
            QSqlQuery q(db.Db());
            q.prepare("select count(*) from Kontrahenci where Knt_Kod = ?");
            // The contractor code is the text after " kod: " without its final character.
            q.addBindValue(a.section(" kod: ", 1).chopped(1));
            ASSERT_TRUE(q.exec());
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), 1) << a.toStdString();
        }
    }
}

// These kill at the first entry, early on, and a quarter of the way through.
INSTANTIATE_TEST_SUITE_P(Moments, FalconKill, ::testing::Values(1, 16, 50));

}  // namespace
