// The company schema's indexes serve the lookups that run for every imported
// document: found through an index and, where the lookup orders, without a
// sort step of its own.
#include "platform/db/adoconnection.h"
#include "platform/erp/demo.h"
#include "platform/erp/schema.h"
#include "tests/support/otherprogram.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <sqlite3.h>

namespace {

// A demo company and a connection to it; Texts gives one column of a
// statement's rows as text.
class ErpSchemaIndex : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        c = erp::InitDemoCompany(dir.path(), true);
        conn.SetConnectionString(c.companyConnStr);
    }
    QStringList Texts(const QString& sql, int column = 0)
    {
        auto st = conn.NativePrepared(sql);
        QStringList out;
        while (st && sqlite3_step(st.get()) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), column)));
        return out;
    }
    QString Plan(const QString& sql) { return Texts("EXPLAIN QUERY PLAN " + sql, 3).join('\n'); }

    QTemporaryDir dir;
    erp::DemoCompany c;
    TAdoConnection conn;
};

}  // namespace

TEST_F(ErpSchemaIndex, ContractorTaxIdLookupsUseAnIndex)
{
    // The contractor by tax id, the taxpayer first, then the one not barred from documents.
    const QString byNip = "select * from CDN.Kontrahenci where Knt_Nieaktywny=0 and Knt_nip = ? "
                          "order by Knt_PodatekVat desc, Knt_ZakazDokumentowHaMag asc";
    const QString p = Plan(byNip);
    EXPECT_TRUE(p.contains("USING INDEX")) << p.toStdString();
    EXPECT_FALSE(p.contains("TEMP B-TREE")) << p.toStdString();
    // The session's contractor by tax id.
    EXPECT_TRUE(Plan("select * from CDN.Kontrahenci where Knt_NIP = ? order by Knt_KntId limit 1").contains("(Knt_Nip=?)"));
}

// Numbering reads a document by its full number, and a document's lines are
// read by its id: both through an index.
TEST_F(ErpSchemaIndex, DocumentNumberAndLinesUseAnIndex)
{
    const QStringList queries = {
        "select count(*) from CDN.TraNag where TrN_NumerPelny = ?",
        "select TrN_NumerPelny from CDN.TraNag where TrN_NumerPelny >= ? and TrN_NumerPelny < ? and TrN_NumerPelny like ?",
        "select * from CDN.TraElem where TrE_TrNId = ? order by TrE_Lp",
    };
    for (const QString& sql : queries) {
        const QString p = Plan(sql);
        EXPECT_TRUE(p.contains("USING") && p.contains("INDEX")) << sql.toStdString() << "\n" << p.toStdString();
        EXPECT_FALSE(p.contains("TEMP B-TREE")) << sql.toStdString() << "\n" << p.toStdString();
    }
}

// The columns the object model knows of each company table before any row is
// read are the table's own, in its order (a row read by id then is an
// object's values as they are).
TEST_F(ErpSchemaIndex, TableColumnsAreTheTablesOwnInOrder)
{
    const QStringList tables = Texts("select name from CDN.sqlite_master where type = 'table' and name not like 'sqlite%'");
    EXPECT_GT(tables.size(), 20);
    for (const QString& table : tables)
        EXPECT_EQ(erp::TableColumns("CDN." + table), Texts("select name from pragma_table_info('" + table + "', 'CDN')"))
            << table.toStdString();
    EXPECT_TRUE(erp::TableColumns("CDN.NoSuchTable").isEmpty());
}

// A company made before a column was added to one of its tables gets the
// column, with its default, when the stand-in prepares it again; its rows stay.
TEST_F(ErpSchemaIndex, ACompanyMadeBeforeAColumnWasAddedGetsItWithItsDefault)
{
    conn.Close();
    ASSERT_EQ(otherprogram::Exec(c.companyPath, "alter table Towary drop column Twr_TwCNumer"), QString());
    c = erp::InitDemoCompany(dir.path(), false);
    conn.SetConnectionString(c.companyConnStr);
    EXPECT_EQ(Texts("select Twr_Kod || '|' || Twr_TwCNumer from CDN.Towary order by Twr_Kod"),
              (QStringList{"CUKIER1|2", "HERB100|2", "KAWA250|2", "TRANSPORT|2"}));
}
