/*
 * Checks the data module against the demo company database that DemoCompanyTest builds, with the
 * global DM pointing at a fresh module whose connection string is already set. It covers when the
 * connection opens and closes, and the tables that list nothing until a filter is set. It also
 * covers the journals that follow the selected accounting year, and fixed queries that compare VAT
 * entries with documents and bank events. Rows are added with Exec, on a separate connection,
 * before the tables are opened.
 */
#include "common/dm.h"

#include "core/qzerror.h"
#include "common/lookups.h"
#include "common/optimaobj.h"
#include "tests/common/dm_testdb.h"

namespace {

using DataModule = DemoCompanyTest;

TEST_F(DataModule, ConnectionOpensOnFirstUse)
{
    EXPECT_FALSE(DM->AC.Connected());
    TOptimaObj ctx;
    // The context object passes the string on to DM->AC, but setting it does not connect.
    ctx.SetAdoConnectionString(demo.companyConnStr + "Password=x;");
    EXPECT_EQ(DM->AC.ConnectionString(), demo.companyConnStr + "Password=x;");
    EXPECT_FALSE(DM->AC.Connected());
    // The first query opens the connection; the demo company holds this contractor code.
    EXPECT_TRUE(SzukajKntPoKodzie(DM->AQ, "!NIEOKREŚLONY!"));
    EXPECT_TRUE(DM->AC.Connected());
    // A new string closes the connection; it opens again on the next use.
    ctx.SetAdoConnectionString(demo.companyConnStr);
    EXPECT_FALSE(DM->AC.Connected());
}

TEST_F(DataModule, TablesShowNoRowUntilTheFilterChanges)
{
    // The doubled quote is SQL escaping, so the stored name has one apostrophe.
    Exec("insert into CDN.Konta (Acc_OObId, Acc_Numer, Acc_Nazwa, Acc_ParId) values (1, '201', 'Rozrachunki', 0);"
         "insert into CDN.Konta (Acc_OObId, Acc_Numer, Acc_Nazwa, Acc_ParId) values (1, '201-1', 'Kontrahent O''Neil', 1);");
    DM->atKonta.Open();
    DM->atKontrahenci.Open();
    // Opened tables show no rows before a filter is set, even though rows exist.
    EXPECT_EQ(DM->atKonta.RecordCount(), 0);
    EXPECT_EQ(DM->atKontrahenci.RecordCount(), 0);
    DM->atKonta.SetFilter("Acc_ParId=1 and Acc_Numer =" + TAdoQuery::QuotedFilterValue("201-1"));
    EXPECT_EQ(DM->atKonta.RecordCount(), 1);
    EXPECT_EQ(DM->atKonta.AsString("Acc_Nazwa"), "Kontrahent O'Neil");
    // The lowercase code matches the stored "!NIEOKREŚLONY!", so the filter ignores case, Polish
    // letters included.
    DM->atKontrahenci.SetFilter("Knt_Kod='!nieokreślony!'");
    EXPECT_EQ(DM->atKontrahenci.RecordCount(), 1);
}

TEST_F(DataModule, JournalsOfTheChosenYear)
{
    // The demo has one period, so the new one is expected to be the second, the one the ARCH
    // journal names with Dzi_OObId 2.
    Exec("insert into CDN.OkresyObrach (OOb_Symbol, OOb_Nazwa, OOb_Zamkniety) values ('1999', 'Stary', 1);"
         "insert into CDN.Dzienniki (Dzi_OObId, Dzi_Symbol, Dzi_Nazwa) values (2, 'ARCH', 'Archiwum');");
    DM->atDzienniki.Open();
    DM->atOkresyObrach.Open();
    EXPECT_EQ(DM->atOkresyObrach.RecordCount(), 2);
    EXPECT_EQ(DM->atOkresyObrach.AsString("OOb_Symbol"), "1999");  // ordered by symbol
    EXPECT_EQ(DM->atDzienniki.RecordCount(), 1);
    EXPECT_EQ(DM->atDzienniki.AsString("Dzi_Symbol"), "ARCH");
    // Moving to the next year switches the journals to the five the demo holds for it.
    DM->atOkresyObrach.Next();
    EXPECT_EQ(DM->atDzienniki.RecordCount(), 5);
    EXPECT_THROW(DM->atDzienniki.Append(), QzError);  // read-only
}

TEST_F(DataModule, FixedQueries)
{
    DM->atRejVat.Open();
    DM->atRejVatZak.Open();
    EXPECT_EQ(DM->atRejVat.RecordCount(), 1);
    EXPECT_EQ(DM->atRejVat.AsString("VaN_Rejestr"), "SPRZEDAŻ");
    EXPECT_EQ(DM->atRejVatZak.AsString("VaN_Rejestr"), "ZAKUP");

    // A sale whose VAT entry and bank events disagree with the document.
    Exec("insert into CDN.VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_RazemBrutto, VaN_RazemBruttoWal) values (2, 'SPRZEDAŻ', 'FS/7', 123, 123);"
         "insert into CDN.TraNag (TrN_TypDokumentu, TrN_NumerPelny, TrN_VaNId, TrN_RazemBrutto, TrN_RazemBruttoWal) values (301, 'FS/7', 3, 120, 120);"
         "insert into CDN.TraNag (TrN_TypDokumentu, TrN_NumerPelny, TrN_VaNId, TrN_RazemBrutto, TrN_RazemBruttoWal) values (301, 'FS/8', 3, 123, 123);"
         "insert into CDN.BnkZdarzenia (BZd_DokumentTyp, BZd_DokumentID, BZd_Kwota) values (1, 1, 100), (1, 1, 20);");
    // Only FS/7 is listed. Its gross of 120 against the VAT entry's 123 gives 123 − 120 = 3, and
    // its bank events sum to 100 + 20 = 120, giving 120 − 123 = −3. FS/8 matches the entry and is
    // left out.
    DM->AQvatnag.Open();
    ASSERT_EQ(DM->AQvatnag.RecordCount(), 1);
    EXPECT_EQ(DM->AQvatnag.AsString("Trn_NumerPelny"), "FS/7");
    EXPECT_DOUBLE_EQ(DM->AQvatnag.AsFloat("vat_fa_diff"), 3);
    EXPECT_DOUBLE_EQ(DM->AQvatnag.AsFloat("bz_vat_diff"), -3);

    DM->AQtranag.Open();
    EXPECT_EQ(DM->AQtranag.RecordCount(), 1);
    DM->AQc1.Open();
    EXPECT_TRUE(DM->AQc1.HasField("Twr_Kod"));
}

}  // namespace
