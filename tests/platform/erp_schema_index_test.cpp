// The company schema's indexes serve the lookups that run for every imported
// document: found through an index and, where the lookup orders, without a
// sort step of its own.
#include "platform/db/adoconnection.h"
#include "platform/erp/demo.h"
#include "platform/erp/schema.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <sqlite3.h>

TEST(ErpSchemaIndex, ContractorTaxIdLookupsUseAnIndex)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const erp::DemoCompany c = erp::InitDemoCompany(dir.path(), true);
    TAdoConnection conn;
    conn.SetConnectionString(c.companyConnStr);
    const auto plan = [&conn](const QString& sql) {
        auto st = conn.NativePrepared("EXPLAIN QUERY PLAN " + sql);
        QStringList lines;
        while (st && sqlite3_step(st.get()) == SQLITE_ROW)
            lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 3)));
        return lines.join('\n');
    };
    // The contractor by tax id, the taxpayer first, then the one not barred from documents.
    const QString byNip = "select * from CDN.Kontrahenci where Knt_Nieaktywny=0 and Knt_nip = ? "
                          "order by Knt_PodatekVat desc, Knt_ZakazDokumentowHaMag asc";
    const QString p = plan(byNip);
    EXPECT_TRUE(p.contains("USING INDEX")) << p.toStdString();
    EXPECT_FALSE(p.contains("TEMP B-TREE")) << p.toStdString();
    // The session's contractor by tax id.
    EXPECT_TRUE(plan("select * from CDN.Kontrahenci where Knt_NIP = ? order by Knt_KntId limit 1").contains("(Knt_Nip=?)"));
}

// Numbering reads a document by its full number, and a document's lines are
// read by its id: both through an index.
TEST(ErpSchemaIndex, DocumentNumberAndLinesUseAnIndex)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const erp::DemoCompany c = erp::InitDemoCompany(dir.path(), true);
    TAdoConnection conn;
    conn.SetConnectionString(c.companyConnStr);
    const QStringList queries = {
        "select count(*) from CDN.TraNag where TrN_NumerPelny = ?",
        "select TrN_NumerPelny from CDN.TraNag where TrN_NumerPelny >= ? and TrN_NumerPelny < ? and TrN_NumerPelny like ?",
        "select * from CDN.TraElem where TrE_TrNId = ? order by TrE_Lp",
    };
    for (const QString& sql : queries) {
        auto st = conn.NativePrepared("EXPLAIN QUERY PLAN " + sql);
        QStringList lines;
        while (st && sqlite3_step(st.get()) == SQLITE_ROW)
            lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 3)));
        const QString p = lines.join('\n');
        EXPECT_TRUE(p.contains("USING") && p.contains("INDEX")) << sql.toStdString() << "\n" << p.toStdString();
        EXPECT_FALSE(p.contains("TEMP B-TREE")) << sql.toStdString() << "\n" << p.toStdString();
    }
}

// The columns the object model knows of each company table before any row is
// read are the table's own, in its order (a row read by id then is an
// object's values as they are).
TEST(ErpSchemaIndex, TableColumnsAreTheTablesOwnInOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const erp::DemoCompany c = erp::InitDemoCompany(dir.path(), true);
    TAdoConnection conn;
    conn.SetConnectionString(c.companyConnStr);
    auto tables = conn.NativePrepared("select name from CDN.sqlite_master where type = 'table' and name not like 'sqlite%'");
    int n = 0;
    while (tables && sqlite3_step(tables.get()) == SQLITE_ROW) {
        const QString table = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(tables.get(), 0)));
        QStringList cols;
        auto info = conn.NativePrepared("select name from pragma_table_info('" + table + "', 'CDN')");
        while (info && sqlite3_step(info.get()) == SQLITE_ROW)
            cols << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0)));
        EXPECT_EQ(erp::TableColumns("CDN." + table), cols) << table.toStdString();
        ++n;
    }
    EXPECT_GT(n, 20);
    EXPECT_TRUE(erp::TableColumns("CDN.NoSuchTable").isEmpty());
}
