/*
 * Tests the lookup functions on a demo company that the fixture seeds with contractors, goods,
 * attributes, groups and buffered documents, whose auto-assigned ids the cases rely on. Each
 * Szukaj* call with a query refills the shared query DM->AQ and answers whether it found a row, so
 * the tests read fields of that query after each call. Later tests change the data from this
 * connection, from another program, from another session and inside units that roll back, and
 * check that the next look-up sees each change despite remembered answers. The functions taking a
 * connection string open their own query instead.
 */
#include "common/lookups.h"

#include "core/qzerror.h"
#include "platform/db/adodataset.h"
#include "tests/common/dm_testdb.h"
#include "common/transakcjaodczytu.h"

#include "tests/support/otherprogram.h"
#include "platform/erp/session.h"

#include <QFile>
#include <QSet>
#include <sqlite3.h>
#include <functional>

namespace {

// Runs on a demo company with only the rows this fixture adds, so ids follow insert order:
// contractors K1..O'Brien get 2..6 and goods T1..T'4 get 1..4.
class Lookups : public DemoCompanyTest {
protected:
    void SetUp() override
    {
        // The base SetUp must run first, since it makes the demo company and opens DM, which the
        // inserts below write into.
        DemoCompanyTest::SetUp();
        // Contractor 1 is the demo's "!NIEOKREŚLONY!"; the demo's goods give way to the fixture's.
        Exec(R"(
            insert into CDN.Kontrahenci (Knt_Kod, Knt_Nip, Knt_PodatekVat, Knt_ZakazDokumentowHaMag) values ('K1', '1234567890', 0, 0);
            insert into CDN.Kontrahenci (Knt_Kod, Knt_Nip, Knt_PodatekVat, Knt_ZakazDokumentowHaMag) values ('K2', '1234567890', 1, 1);
            insert into CDN.Kontrahenci (Knt_Kod, Knt_Nip, Knt_PodatekVat, Knt_ZakazDokumentowHaMag, Knt_RachunekNr0, Knt_IBAN)
                values ('K3', '1234567890', 1, 0, '99990000', 1);
            insert into CDN.Kontrahenci (Knt_Kod, Knt_Nip, Knt_Ean, Knt_Zezwolenie, Knt_Nieaktywny) values ('K4', '999', '5900000000001', 'Z/1', 1);
            insert into CDN.Kontrahenci (Knt_Kod, Knt_Nip, Knt_Ean, Knt_Zezwolenie, Knt_RachunekNr0)
                values ('O''Brien', 'PL''1', '5901', 'ZEZ/1', '11112222');
            insert into CDN.SchematPlatnosci (SPL_PodmiotTyp, SPL_PodmiotID, SPL_LiczbaPorz, SPL_RachunekNr0, SPL_IBAN)
                values (1, 2, 1, '99990000', 0);
            delete from CDN.Towary;
            delete from CDN.sqlite_sequence where name = 'Towary';
            insert into CDN.Towary (Twr_Kod, Twr_EAN, Twr_KodDostawcy, Twr_PLU, Twr_NumerKat) values ('T1', '590A', 'D1', '12', 'NK1');
            insert into CDN.Towary (Twr_Kod, Twr_EAN, Twr_NieAktywny) values ('T2', '590A', 1);
            insert into CDN.Towary (Twr_Kod) values ('T3');
            insert into CDN.Towary (Twr_Kod, Twr_PLU) values ('T''4', 'P''1');
            insert into CDN.TwrEan (TwE_TwrId, TwE_EAN) values (3, '590B');
            insert into CDN.DefAtrybuty (DeA_Kod, DeA_Typ, DeA_Format, DeA_Zalezny) values ('KOD_DOST', 1, 1, 1);
            insert into CDN.DefAtrybuty (DeA_Kod, DeA_Typ, DeA_Format, DeA_Zalezny) values ('DATA_DOST', 4, 4, 0);
            insert into CDN.DefAtrybuty (DeA_Kod, DeA_Typ, DeA_Format, DeA_Zalezny) values ('KNT''EAN', 2, 1, 0);
            insert into CDN.TwrAtrybuty (TwA_DeAId, TwA_TwrId, TwA_Zalezny, TwA_WartoscTxt) values (1, 3, 1, '');
            insert into CDN.TwrKntAtrybuty (TKA_TwAId, TKA_PodmiotTyp, TKA_PodmiotId, TKA_WartoscTxt) values (1, 1, 2, 'XD-9');
            insert into CDN.KntAtrybuty (KnA_DeAId, KnA_PodmiotTyp, KnA_PodmiotId, KnA_WartoscTxt) values (3, 1, 4, '777');
            insert into CDN.Grupy (Gru_Typ, Gru_Nazwa) values (31, 'HURT'), (30, 'DETAL');
            insert into CDN.TwrGrupy (TwG_GIDTyp, TwG_GIDNumer, TwG_GrONumer, TwG_Kod, TwG_Nazwa) values (-16, 5, 0, 'NAPOJE', 'Napoje');
            insert into CDN.Kategorie (Kat_Typ, Kat_KodOgolny, Kat_KodSzczegol) values (1, 'ZAK', 'PALIWO');
            insert into CDN.DokNag (DoN_NumerPelny) values ('KP/1/2025');
            insert into CDN.VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_KntNipE, VaN_RazemNetto) values (1, 'ZAKUP', 'FV/1', '1234567890', 123.45);
        )");
        // Eleven older buffered receipts (type 306), one of another type, then the document itself.
        QString docs;
        // Dates are zero-padded by arg(i, 2, 10, '0'), e.g. i = 3 gives '2025-01-03 10:00:00.000';
        // WZ/1..WZ/10 get ids 1..10, so WZ/3 is id 3 in the document tests.
        for (int i = 1; i <= 10; ++i)
            docs += QString("insert into CDN.TraNag (TrN_TypDokumentu, TrN_Bufor, TrN_NumerPelny, TrN_TS_Zal) values "
                            "(306, 1, 'WZ/%1', '2025-01-%2 10:00:00.000');\n").arg(i).arg(i, 2, 10, QChar('0'));
        // FS/1 (id 11) is type 302 and dated inside the receipts' range, so lists by type must
        // leave it out.
        docs += "insert into CDN.TraNag (TrN_TypDokumentu, TrN_Bufor, TrN_NumerPelny, TrN_TS_Zal) values (302, 1, 'FS/1', '2025-01-05 10:00:00.000');\n";
        // WZ/11 becomes id 12, the latest receipt, which the buffered-list and attribute tests use
        // as the document.
        docs += "insert into CDN.TraNag (TrN_TypDokumentu, TrN_Bufor, TrN_NumerPelny, TrN_TS_Zal) values (306, 1, 'WZ/11', '2025-01-20 10:00:00.000');\n";
        // The attribute belongs to document 12 only, so asking it for document 1 must fail.
        docs += "insert into CDN.DokAtrybuty (DAt_TrNId, DAt_Kod, DAt_DeAId, DAt_WartoscTxt) values (12, 'UWAGA', 2, 'ok');\n";
        // Runs as one script after the loop so every insert lands in a single call.
        Exec(docs);
    }

    // Every look-up refills this same query, so a field read after a call always shows that call's
    // row, and a failing call with an empty key must leave the previous row intact.
    TAdoQuery& Q() { return DM->AQ; }
};

// Gathers one field from every row in the query's order, leaving the query at Eof; used where the
// order of the answer is itself checked.
QStringList Column(TAdoQuery& q, const QString& field)
{
    QStringList out;
    for (q.First(); !q.Eof(); q.Next())
        out << q.AsString(field);
    return out;
}

// Contractor look-ups: codes compare without case, apostrophes in keys must not break the query,
// and inactive contractors are never returned.
TEST_F(Lookups, Contractors)
{
    // "k1" finds K1, so the code is compared case-insensitively.
    EXPECT_TRUE(SzukajKntPoKodzie(Q(), "k1"));
    EXPECT_EQ(Q().AsString("Knt_Kod"), "K1");
    EXPECT_FALSE(SzukajKntPoKodzie(Q(), "K4"));  // inactive
    EXPECT_TRUE(SzukajKntPoKodzie(Q(), "O'Brien"));

    // Dashes removed; VAT payers first, then those not barred from trade documents.
    ASSERT_TRUE(SzukajKntPoNip(Q(), "123-456-78-90"));
    // K3 and K2 both pay VAT, but K2 is barred from trade documents, so K3 comes first; K1, not a
    // VAT payer, is last.
    EXPECT_EQ(Column(Q(), "Knt_Kod"), (QStringList{"K3", "K2", "K1"}));
    EXPECT_TRUE(SzukajKntPoNip(Q(), "PL'1"));
    EXPECT_EQ(Q().AsString("Knt_Kod"), "O'Brien");
    EXPECT_FALSE(SzukajKntPoNip(Q(), "999"));  // inactive

    EXPECT_TRUE(SzukajKntPoEan(Q(), "5901"));
    EXPECT_FALSE(SzukajKntPoEan(Q(), "5900000000001"));  // inactive
    // The attribute code matches without case, and value 777 is held for subject 4, which is K3.
    EXPECT_TRUE(SzukajKntPoEanLubAtrybucie(Q(), "777", "knt'ean"));
    EXPECT_EQ(Q().AsString("Knt_Kod"), "K3");
    // An empty attribute code still lets the EAN itself find O'Brien.
    EXPECT_TRUE(SzukajKntPoEanLubAtrybucie(Q(), "5901", ""));
    EXPECT_FALSE(SzukajKntPoEanLubAtrybucie(Q(), "777", "INNY"));
    EXPECT_TRUE(SzukajKntPoZezwoleniu(Q(), "zez/1"));
    // Z/1 is the permit of the inactive K4.
    EXPECT_FALSE(SzukajKntPoZezwoleniu(Q(), "Z/1"));
    EXPECT_TRUE(SzukajGrupyKnt(Q(), "HURT"));
    // DETAL is stored with group type 30, HURT with 31; only the latter counts as a contractor
    // group.
    EXPECT_FALSE(SzukajGrupyKnt(Q(), "DETAL"));  // not a contractor group
}

// An empty key must answer false before any query runs: the SQL text and the current row (K1) stay
// as the first look-up left them.
TEST_F(Lookups, EmptyKeyAnswersFalseAndKeepsTheQuery)
{
    ASSERT_TRUE(SzukajKntPoKodzie(Q(), "K1"));
    const QString sql = Q().SQL();
    // All these look-ups share one signature, so one loop can call each with an empty key.
    bool (*const lookups[])(TAdoQuery&, const QString&) = {
        SzukajKntPoKodzie, SzukajKntPoEan, SzukajKntPoZezwoleniu, SzukajKntPoNip, SzukajGrupyKnt, SzukajDokNag,
        SzukajTowaruPoKodzie, SzukajTowaruPoEan, SzukajTowaruPoKodzieDostawcy, SzukajTowaruPoPlu,
        SzukajTowaruPoNumerzeKat, SzukajGrupyTowaru, SzukajPodmiotuPoRachunku};
    for (auto f : lookups) {
        EXPECT_FALSE(f(Q(), ""));
        EXPECT_EQ(Q().SQL(), sql);
        EXPECT_EQ(Q().AsString("Knt_Kod"), "K1");
    }
    // A tax id of dashes only becomes empty once the dashes are removed, and is treated like an
    // empty key.
    EXPECT_FALSE(SzukajKntPoNip(Q(), "---"));
    EXPECT_FALSE(SzukajKntPoEanLubAtrybucie(Q(), "", "X"));
    EXPECT_FALSE(SzukajTowaruPoKodzieDostawcyLubAtrybucie(Q(), "", 2, "KOD_DOST"));
    EXPECT_FALSE(SzukajDefAtrybutu(Q(), "", 1));
    EXPECT_FALSE(SzukajKategorii(Q(), "", 1));
    // 1234500 is the net amount times 10000 (123.45), the scale used by every SzukajDokVat call
    // here.
    EXPECT_FALSE(SzukajDokVat(Q(), "", "1234567890", "FV/1", 1234500));
    EXPECT_FALSE(SzukajDokVat(Q(), "ZAKUP", "--", "FV/1", 1234500));
    EXPECT_EQ(Q().AsString("Knt_Kod"), "K1");
    // The warehouse lookup has no empty test.
    EXPECT_FALSE(SzukajMagazynu(Q(), ""));
    // Unlike the rest, the warehouse look-up runs a query even for an empty key, so the SQL
    // changes.
    EXPECT_NE(Q().SQL(), sql);
}

// Goods look-ups report in the field src which path found the row: 1 code, 2 EAN, 3 supplier code,
// 4 contractor attribute, 5 PLU, 6 catalogue number.
TEST_F(Lookups, GoodsWithTheirSource)
{
    // Pairs a look-up with the goods code and src it must produce.
    struct Case {
        std::function<bool()> find;
        const char* kod;
        int src;
    } cases[] = {
        {[&] { return SzukajTowaruPoKodzie(Q(), "t1"); }, "T1", 1},
        {[&] { return SzukajTowaruPoEan(Q(), "590A"); }, "T1", 2},  // the inactive T2 shares it
        {[&] { return SzukajTowaruPoEan(Q(), "590B"); }, "T3", 2},  // an additional EAN
        {[&] { return SzukajTowaruPoKodzieDostawcy(Q(), "D1"); }, "T1", 3},
        {[&] { return SzukajTowaruPoKodzieDostawcyLubAtrybucie(Q(), "D1", 2, "KOD_DOST"); }, "T1", 3},
        {[&] { return SzukajTowaruPoKodzieDostawcyLubAtrybucie(Q(), "XD-9", 2, "kod_dost"); }, "T3", 4},
        {[&] { return SzukajTowaruPoPlu(Q(), "P'1"); }, "T'4", 5},
        {[&] { return SzukajTowaruPoNumerzeKat(Q(), "NK1"); }, "T1", 6},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.find()) << c.kod << " " << c.src;
        // 590A is shared with the inactive T2, so exactly one row means inactive goods are
        // filtered out.
        EXPECT_EQ(Q().RecordCount(), 1) << c.kod << " " << c.src;
        EXPECT_EQ(Q().AsString("Twr_Kod"), c.kod);
        EXPECT_EQ(Q().AsInteger("src"), c.src);
        // Only the attribute path (src 4) adds the field txt with the attribute's value.
        EXPECT_EQ(Q().HasField("txt"), c.src == 4);
    }
    // The last case in the loop was the catalogue number, which found T1.
    EXPECT_EQ(Q().AsString("Twr_Kod"), "T1");
    EXPECT_TRUE(SzukajTowaruPoKodzieDostawcyLubAtrybucie(Q(), "XD-9", 2, "KOD_DOST"));
    EXPECT_EQ(Q().AsString("txt"), "XD-9");
    // XD-9 is held for contractor 2 (K1), so contractor 3 finds nothing.
    EXPECT_FALSE(SzukajTowaruPoKodzieDostawcyLubAtrybucie(Q(), "XD-9", 3, "KOD_DOST"));  // another contractor
    EXPECT_FALSE(SzukajTowaruPoEan(Q(), "590C"));
    EXPECT_FALSE(SzukajTowaruPoKodzie(Q(), "T2"));  // inactive

    EXPECT_TRUE(SzukajGrupyTowaru(Q(), "NAPOJE"));
    // 5 is the TwG_GIDNumer given to NAPOJE in the fixture.
    EXPECT_TRUE(SzukajGrupyTowaruPoId(Q(), 5));
    EXPECT_EQ(Q().AsString("TwG_Kod"), "NAPOJE");
    EXPECT_FALSE(SzukajGrupyTowaruPoId(Q(), 6));
    EXPECT_TRUE(SzukajDefAtrybutu(Q(), "KOD_DOST", 1));
    // The definition KOD_DOST has type 1, so asking for type 4 fails.
    EXPECT_FALSE(SzukajDefAtrybutu(Q(), "KOD_DOST", 4));
    EXPECT_TRUE(SzukajDefAtrybutu(Q(), "KNT'EAN", 2));
    EXPECT_TRUE(SzukajKategorii(Q(), "PALIWO", 1));
    // PALIWO is category type 1.
    EXPECT_FALSE(SzukajKategorii(Q(), "PALIWO", 2));
    EXPECT_FALSE(SzukajKategorii(Q(), "O'X", 1));
    EXPECT_TRUE(SzukajDokNag(Q(), "KP/1/2025"));
    EXPECT_TRUE(SzukajMagazynu(Q(), "MAGAZYN"));
}

// An account is found both in payment schemes (src 1, with the scheme's ordinal) and in a
// contractor's own account (src 3, ordinal 0); both rows come back for 99990000.
TEST_F(Lookups, PayerByBankAccountThroughBothBranches)
{
    ASSERT_TRUE(SzukajPodmiotuPoRachunku(Q(), "99990000"));
    // Collected into a set because the order of the two branches is not part of the check.
    QSet<QString> rows;
    for (Q().First(); !Q().Eof(); Q().Next())
        rows << Q().AsString("src") + ":" + Q().AsString("PodmiotID") + ":" + Q().AsString("RachunekLp");
    EXPECT_EQ(rows, (QSet<QString>{"1:2:1", "3:4:0"}));

    ASSERT_TRUE(SzukajPodmiotuPoRachunku(Q(), "11112222"));
    EXPECT_EQ(Q().RecordCount(), 1);
    EXPECT_EQ(Q().AsString("src"), "3");
    // O'Brien is contractor 6, the only holder of account 11112222.
    EXPECT_EQ(Q().AsInteger("PodmiotId"), 6);
    EXPECT_FALSE(SzukajPodmiotuPoRachunku(Q(), "12'34"));  // no error for an apostrophe
}

TEST_F(Lookups, VatEntryAlreadyRegistered)
{
    // The dashed tax id matches the stored '1234567890'; 1234500 is 123.45 times 10000.
    EXPECT_TRUE(SzukajDokVat(Q(), "ZAKUP", "123-456-78-90", "FV/1", 1234500));
    // 1234600 is 123.46, one cent off the stored net, so the entry is not the same.
    EXPECT_FALSE(SzukajDokVat(Q(), "ZAKUP", "1234567890", "FV/1", 1234600));
    EXPECT_FALSE(SzukajDokVat(Q(), "SPRZEDAŻ", "1234567890", "FV/1", 1234500));
}

// Tax ids are compared after dashes and blanks are dropped and a PL prefix is removed in any case;
// other country prefixes stay part of the id.
TEST_F(Lookups, TaxIdsCompareInOneNormalForm)
{
    // Tax ids as contractors and entries hold them: with dashes, blanks, a
    // country prefix; looked up in any of those forms.
    Exec(R"(
        insert into CDN.Kontrahenci (Knt_Kod, Knt_Nip, Knt_NipE) values ('PIEKARNIA', '796-000-34-87', '796-000-34-87');
        insert into CDN.Kontrahenci (Knt_Kod, Knt_Nip, Knt_NipE) values ('OBCY', '', 'de 123 456 789');
        insert into CDN.Kontrahenci (Knt_Kod, Knt_Nip, Knt_NipE) values ('PODOBNY', '7960003488', '796-000-34-88');
        insert into CDN.VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_KntNipE, VaN_RazemNetto)
            values (2, 'SPRZEDAŻ', 'FS/1/03/2025', '796-000-34-87', 100);
        insert into CDN.VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_KntNipE, VaN_RazemNetto)
            values (2, 'SPRZEDAŻ', 'FS/2/03/2025', 'PL 796 000 34 87', 100);
    )");
    // Every form here reduces to 7960003487, which must find PIEKARNIA alone and both sales
    // entries, one stored dashed and one with 'PL ' and blanks.
    for (const char* nip : {"7960003487", "796-000-34-87", "PL7960003487", "pl 796-000-34-87", " 796 000 34 87 "}) {
        ASSERT_TRUE(SzukajKntPoNip(Q(), nip)) << nip;
        EXPECT_EQ(Column(Q(), "Knt_Kod"), QStringList{"PIEKARNIA"}) << nip;
        for (const char* nr : {"FS/1/03/2025", "FS/2/03/2025"})
            EXPECT_TRUE(SzukajDokVat(Q(), "SPRZEDAŻ", nip, nr, 1000000)) << nip << " " << nr;
    }
    // 'de 123 456 789' is stored lower-case with blanks; the upper-case key still finds it, so
    // case and blanks do not matter.
    ASSERT_TRUE(SzukajKntPoNip(Q(), "DE123456789"));
    EXPECT_EQ(Q().AsString("Knt_Kod"), "OBCY");
    // A tax id of other digits is another contractor and another entry.
    EXPECT_FALSE(SzukajKntPoNip(Q(), "796000348"));
    // One digit fewer or more finds nothing, so the match is on the whole id, not a prefix.
    EXPECT_FALSE(SzukajKntPoNip(Q(), "79600034870"));
    EXPECT_FALSE(SzukajDokVat(Q(), "SPRZEDAŻ", "796-000-34-88", "FS/1/03/2025", 1000000));
    // 1000100 is 100.01, which differs from the stored net of 100.
    EXPECT_FALSE(SzukajDokVat(Q(), "SPRZEDAŻ", "796-000-34-87", "FS/1/03/2025", 1000100));
}

// A tax id's contractors are remembered between look-ups; every way the
// contractors can change makes the next look-up read them again.
TEST_F(Lookups, RememberedContractorsFollowEveryChange)
{
    // Returns the first row's code, or empty when the look-up fails, so every step checks both
    // presence and identity.
    auto kod = [&](const char* nip) { return SzukajKntPoNip(Q(), nip) ? Q().AsString("Knt_Kod") : QString(); };
    EXPECT_EQ(kod("555-111-22-33"), "");
    Exec("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nip) values ('NOWY', '5551112233')");
    // A remembered 'not found' must not outlive the insert.
    EXPECT_EQ(kod("555-111-22-33"), "NOWY");
    Exec("update CDN.Kontrahenci set Knt_Nieaktywny = 1 where Knt_Kod = 'NOWY'");
    // Deactivating is an update, not an insert or delete, and must still reset what is remembered.
    EXPECT_EQ(kod("5551112233"), "");

    // Another connection to the file commits.
    ASSERT_EQ(otherprogram::Exec(demo.companyPath, "update Kontrahenci set Knt_Nieaktywny = 0 where Knt_Kod = 'NOWY'"), QString());
    // The change came through another connection, which this program's writes did not see.
    EXPECT_EQ(kod("5551112233"), "NOWY");

    // A contractor read inside a unit that rolls back is gone with it.
    DM->AC.BeginUnit();
    Exec("update CDN.Kontrahenci set Knt_Kod = 'ZMIENIONY' where Knt_Kod = 'NOWY'");
    // Inside the unit the look-up must see the uncommitted rename.
    EXPECT_EQ(kod("5551112233"), "ZMIENIONY");
    DM->AC.RollbackUnit();
    // After the rollback the answer read inside the unit must be dropped, giving NOWY again.
    EXPECT_EQ(kod("5551112233"), "NOWY");

    // A delete of every row (which SQLite may do without visiting them).
    Exec("delete from CDN.Kontrahenci");
    // After the delete no contractor holds the id, so the look-up answers nothing.
    EXPECT_EQ(kod("5551112233"), "");
}

// Inside one read transaction the answers stay while another program
// commits (the snapshot does not see it, the look-ups ask nothing of the
// file); the next read transaction sees the commit, also when the first
// ended without reading again, and also after a save of this program.
TEST_F(Lookups, RememberedAnswersFollowCommitsBetweenReadTransactions)
{
    // Same helper as above: the first row's code or empty.
    auto kod = [&](const char* nip) { return SzukajKntPoNip(Q(), nip) ? Q().AsString("Knt_Kod") : QString(); };
    Exec("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nip) values ('PIERWSZY', '5557778899')");
    {
        // The read transaction is opened on the very connection the look-ups query, so they read
        // its snapshot.
        TTransakcjaOdczytu odczyt(Q().Connection());
        EXPECT_EQ(kod("5557778899"), "PIERWSZY");
        ASSERT_EQ(otherprogram::Exec(demo.companyPath, "update Kontrahenci set Knt_Kod = 'DRUGI' where Knt_Nip = '5557778899'"),
                  QString());
        // The other program's commit is not visible until this read transaction ends.
        EXPECT_EQ(kod("5557778899"), "PIERWSZY");  // the snapshot of this transaction
        odczyt.Zakoncz();
        odczyt.Zacznij();
        // A new read transaction takes a new snapshot, which holds DRUGI.
        EXPECT_EQ(kod("5557778899"), "DRUGI");
        odczyt.Zakoncz();
        ASSERT_EQ(otherprogram::Exec(demo.companyPath, "update Kontrahenci set Knt_Kod = 'TRZECI' where Knt_Nip = '5557778899'"),
                  QString());
        // The commit came while no read transaction was open; the next one must still notice it.
        odczyt.Zacznij();
        EXPECT_EQ(kod("5557778899"), "TRZECI");
        // Asked twice inside one transaction, the second answer may be remembered and must agree.
        EXPECT_EQ(kod("5557778899"), "TRZECI");
    }
    // This program's own commit between them, then another program's.
    {
        TTransakcjaOdczytu odczyt(Q().Connection());
        EXPECT_EQ(kod("5557778899"), "TRZECI");
        odczyt.Zakoncz();
        // This program's own write between the read transactions must not hide the other program's
        // later commit.
        Exec("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nip) values ('INNY', '5550001122')");
        ASSERT_EQ(otherprogram::Exec(demo.companyPath, "update Kontrahenci set Knt_Kod = 'CZWARTY' where Knt_Nip = '5557778899'"),
                  QString());
        odczyt.Zacznij();
        EXPECT_EQ(kod("5557778899"), "CZWARTY");
    }
    // Outside any transaction every look-up sees the file as it is.
    ASSERT_EQ(otherprogram::Exec(demo.companyPath, "update Kontrahenci set Knt_Kod = 'PIATY' where Knt_Nip = '5557778899'"),
              QString());
    // With no read transaction open, the look-up sees the latest commit at once.
    EXPECT_EQ(kod("5557778899"), "PIATY");
}

// A read transaction on a connection not yet open, to a file another
// connection of the program writes in a batch: once open it shares that
// batch, leaves it alone, and its end commits nothing of it.
TEST_F(Lookups, AReadOnAConnectionOpenedLaterLeavesAnotherConnectionsBatchOpen)
{
    // A separate writer connection opens a batch, which the raw checks below show holding an
    // SQLite transaction open.
    TAdoConnection pisarz;
    pisarz.SetConnectionString(demo.companyConnStr);
    pisarz.BeginBatch();
    ASSERT_TRUE(pisarz.BatchOpen());
    pisarz.ExecScript("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nip) values ('W-PACZCE', '5551112233')");
    // A prepared statement gives the raw SQLite handle, whose autocommit flag is 0 while a
    // transaction is open.
    const std::shared_ptr<sqlite3_stmt> st = pisarz.NativePrepared("select 1");
    ASSERT_TRUE(st);
    sqlite3* h = sqlite3_db_handle(st.get());
    ASSERT_EQ(sqlite3_get_autocommit(h), 0);
    // The reader shares the file but is not opened before the read transaction begins.
    TAdoConnection czytelnik;  // not open yet
    czytelnik.SetConnectionString(demo.companyConnStr);
    {
        TTransakcjaOdczytu odczyt(&czytelnik);
        odczyt.Zakoncz();
    }
    // Checks the read transaction opened and closed on the reader without ending the writer's
    // batch.
    EXPECT_TRUE(pisarz.BatchOpen()) << "the read ended the writer's batch";
    EXPECT_EQ(sqlite3_get_autocommit(h), 0) << "the read committed the writer's transaction";
    // Only the writer's own commit ends the batch and returns the handle to autocommit, as checked
    // below.
    pisarz.CommitBatch();
    EXPECT_FALSE(pisarz.BatchOpen());
    EXPECT_EQ(sqlite3_get_autocommit(h), 1);
}

// The contractor's row a tax id leads to is remembered between look-ups
// too; any change of it, from wherever, is read at the next look-up.
TEST_F(Lookups, RememberedContractorRowFollowsEveryChange)
{
    Exec("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nip, Knt_NipE, Knt_Nazwa1, Knt_Ulica) values ('STAŁY', "
         "'5553334455', '5553334455', 'Stały Sp. z o.o.', 'Długa 1')");
    // Joins name and street so one comparison checks both remembered fields.
    auto row = [&](const char* nip) {
        return SzukajKntPoNip(Q(), nip) ? Q().AsString("Knt_Nazwa1") + "|" + Q().AsString("Knt_Ulica") : QString();
    };
    EXPECT_EQ(row("555-333-44-55"), "Stały Sp. z o.o.|Długa 1");
    EXPECT_EQ(row("5553334455"), "Stały Sp. z o.o.|Długa 1");
    // The same id in two forms leads to one row, not two.
    EXPECT_EQ(Q().RecordCount(), 1);
    EXPECT_TRUE(Q().HasField("Knt_KntId"));

    // Another session of the program saves a new name.
    {
        // A second session saves through the object layer, not through DM's connection.
        auto login = erp::Login::Create(demo.companyConnStr, "ADMIN");
        auto s = login->CreateSession();
        auto k = s->CreateObject("CDN.Kontrahenci")->ItemWhere({{"Knt_Kod", "STAŁY"}});
        k->Set("Nazwa1", "Nowa Nazwa");
        s->Save();
    }
    // The save from that session must reach the remembered row.
    EXPECT_EQ(row("5553334455"), "Nowa Nazwa|Długa 1");

    // Another program changes the address.
    ASSERT_EQ(otherprogram::Exec(demo.companyPath, "update Kontrahenci set Knt_Ulica = 'Krótka 2' where Knt_Kod = 'STAŁY'"), QString());
    EXPECT_EQ(row("5553334455"), "Nowa Nazwa|Krótka 2");

    // A change inside a unit that rolls back is seen inside it, then gone.
    DM->AC.BeginUnit();
    Exec("update CDN.Kontrahenci set Knt_Nazwa1 = 'Chwilowa' where Knt_Kod = 'STAŁY'");
    // Inside the unit the uncommitted name is seen.
    EXPECT_EQ(row("5553334455"), "Chwilowa|Krótka 2");
    DM->AC.RollbackUnit();
    // After the rollback the previous name returns.
    EXPECT_EQ(row("5553334455"), "Nowa Nazwa|Krótka 2");

    // Deleted by another program, then by this one.
    ASSERT_EQ(otherprogram::Exec(demo.companyPath, "delete from Kontrahenci where Knt_Kod = 'STAŁY'"), QString());
    // A delete by another program must leave the id leading nowhere.
    EXPECT_EQ(row("5553334455"), "");
    Exec("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nip, Knt_Nazwa1) values ('DRUGI', '5553334455', 'Drugi')");
    // A new contractor with the same id is found, not the remembered deleted one; its street is
    // empty.
    EXPECT_EQ(row("5553334455"), "Drugi|");
    Exec("delete from CDN.Kontrahenci where Knt_Kod = 'DRUGI'");
    EXPECT_EQ(row("5553334455"), "");
}

// The goods answers an import asks for line after line are those of the
// look-ups they stand for, and follow every change of the goods.
TEST_F(Lookups, RememberedGoodsAnswersFollowEveryChange)
{
    // T1's id is read by the ordinary look-up so the id look-ups below can be compared with it.
    ASSERT_TRUE(SzukajTowaruPoKodzie(Q(), "T1"));
    const int idT1 = Q().AsInteger("Twr_TwrId");
    // The first pass asks the database, the second may answer from memory; both must give the same
    // results.
    for (int i = 0; i < 2; ++i) {  // asked, then remembered
        EXPECT_EQ(IdTowaruPoKodzie(Q(), "T1"), idT1);
        EXPECT_EQ(IdTowaruPoKodzie(Q(), "t1"), idT1);
        // -1 means no active goods with that code.
        EXPECT_EQ(IdTowaruPoKodzie(Q(), "T2"), -1);  // inactive
        EXPECT_EQ(IdTowaruPoKodzie(Q(), "BRAK"), -1);
        EXPECT_EQ(IdTowaruPoKodzie(Q(), ""), -1);
        EXPECT_TRUE(JestTowarOKodzie(Q(), "T1"));
        EXPECT_TRUE(JestTowarOKodzie(Q(), "T'4"));
        EXPECT_FALSE(JestTowarOKodzie(Q(), "T2"));  // inactive
        EXPECT_FALSE(JestTowarOKodzie(Q(), "BRAK"));
        EXPECT_FALSE(JestTowarOKodzie(Q(), ""));
        EXPECT_EQ(KodTowaruPoKodzieDostawcy(Q(), "D1"), "T1");
        EXPECT_EQ(KodTowaruPoKodzieDostawcy(Q(), "D2"), "");
        EXPECT_EQ(KodTowaruPoKodzieDostawcy(Q(), ""), "");
    }
    Exec("insert into CDN.Towary (Twr_Kod, Twr_KodDostawcy) values ('BRAK', 'D2')");
    // The new goods get an id above T1's, so the remembered 'missing' answer was dropped.
    EXPECT_GT(IdTowaruPoKodzie(Q(), "BRAK"), idT1);
    EXPECT_TRUE(JestTowarOKodzie(Q(), "BRAK"));
    EXPECT_EQ(KodTowaruPoKodzieDostawcy(Q(), "D2"), "BRAK");
    Exec("update CDN.Towary set Twr_NieAktywny = 1 where Twr_Kod = 'T1'");
    EXPECT_EQ(IdTowaruPoKodzie(Q(), "T1"), -1);
    EXPECT_FALSE(JestTowarOKodzie(Q(), "T1"));
    // The supplier-code answer also skips goods that became inactive.
    EXPECT_EQ(KodTowaruPoKodzieDostawcy(Q(), "D1"), "");

    // Another connection to the file commits.
    ASSERT_EQ(otherprogram::Exec(demo.companyPath, "update Towary set Twr_NieAktywny = 0 where Twr_Kod = 'T1'"), QString());
    // Reactivated by another connection, T1 is found again with its old id.
    EXPECT_EQ(IdTowaruPoKodzie(Q(), "T1"), idT1);
    EXPECT_TRUE(JestTowarOKodzie(Q(), "T1"));
    EXPECT_EQ(KodTowaruPoKodzieDostawcy(Q(), "D1"), "T1");

    // Goods added inside a unit that rolls back are gone with it.
    DM->AC.BeginUnit();
    Exec("insert into CDN.Towary (Twr_Kod, Twr_KodDostawcy) values ('CHWILOWY', 'D3')");
    EXPECT_TRUE(JestTowarOKodzie(Q(), "CHWILOWY"));
    EXPECT_EQ(KodTowaruPoKodzieDostawcy(Q(), "D3"), "CHWILOWY");
    DM->AC.RollbackUnit();
    // After the rollback the goods added in the unit are no longer found.
    EXPECT_FALSE(JestTowarOKodzie(Q(), "CHWILOWY"));
    EXPECT_EQ(KodTowaruPoKodzieDostawcy(Q(), "D3"), "");
}

// Look-ups that take a connection string run their own query instead of the shared one.
TEST_F(Lookups, PrivateQueriesOnAConnectionString)
{
    const QString cs = demo.companyConnStr;
    EXPECT_EQ(PobierzIdDefAtrybutu(cs, "KOD_DOST", 1), 1);
    EXPECT_EQ(PobierzIdDefAtrybutu(cs, "KOD_DOST", 4), -1);
    EXPECT_EQ(PobierzIdDefAtrybutu(cs, "KNT'EAN", 2), 3);
    // An empty code returns -1 before connecting, so even an empty connection string is accepted.
    EXPECT_EQ(PobierzIdDefAtrybutu("", "", 1), -1);  // no query for an empty code

    // -7 marks the out argument so a failed look-up can be seen to leave it unchanged.
    int format = -7;
    EXPECT_EQ(PobierzDefAtrybutu(cs, "NIE_MA", 4, format), -1);
    EXPECT_EQ(format, -7);
    // The code matches without case; DATA_DOST is definition 2, format 4.
    EXPECT_EQ(PobierzDefAtrybutu(cs, "data_dost", 4, format), 2);
    EXPECT_EQ(format, 4);

    QString value = "bez zmian";
    // UWAGA is held for document 12 only, so the value stays as it was.
    EXPECT_FALSE(PobierzAtrybutDok(cs, "UWAGA", 1, value));
    EXPECT_EQ(value, "bez zmian");
    EXPECT_FALSE(PobierzAtrybutDok(cs, "", 12, value));
    EXPECT_TRUE(PobierzAtrybutDok(cs, "UWAGA", 12, value));
    EXPECT_EQ(value, "ok");
    // The log shows the statement binds :kod and :dokid as parameters rather than splicing the
    // code into the text.
    const QStringList log = data.LogLines();
    EXPECT_TRUE(log.join('\n').contains(" select * from CDN.DokAtrybuty where DaT_Kod=:kod and DaT_TrNId=:dokid"));
    EXPECT_TRUE(log.join('\n').contains("[kod]=\"UWAGA\""));

    EXPECT_TRUE(SzukajDokHaMag(cs, 12));
    EXPECT_FALSE(SzukajDokHaMag(cs, 99));
    // Collects the ids of the documents a number finds.
    const auto ids = [&](const QString& numer, int bufor, int typ) {
        QList<int> out;
        for (const DokumentPoNumerze& d : SzukajDokPoNumerze(cs, numer, bufor, typ))
            out << d.id;
        return out;
    };
    EXPECT_EQ(ids("WZ/3", 1, 306), QList<int>{3});
    // All the fixture's documents are buffered, so bufor 0 finds none.
    EXPECT_EQ(ids("WZ/3", 0, 306), QList<int>{});
    // A number names a document within its type only.
    EXPECT_EQ(ids("WZ/3", 1, 307), QList<int>{});
    EXPECT_EQ(ids("FS/1", 1, 302).size(), 1);

    // The kinds the importers ask for: GTU codes 1, procedures such as MPP 2, document types such as FP 3.
    const struct { const char* kod; int rodzaj; } kinds[] = {
        {"GTU_01", 1}, {"GTU_13", 1}, {"MPP", 2}, {"SW", 2}, {"FP", 3}, {"RO", 3}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kod);
        // Kind 0 finds the code whatever its kind.
        const int id = SzukajKoduJpkV7(cs, k.kod, 0);
        EXPECT_GT(id, 0);
        EXPECT_EQ(SzukajKoduJpkV7(cs, k.kod, k.rodzaj), id);
        for (int other = 1; other <= 3; ++other) {
            if (other != k.rodzaj) {
                // With a kind given, the code is found only under its own kind.
                EXPECT_EQ(SzukajKoduJpkV7(cs, k.kod, other), -1) << "kind " << other;
            }
        }
    }
    EXPECT_EQ(SzukajKoduJpkV7(cs, "GTU_99", 0), -1);

    // A missing database file throws QzError instead of answering false.
    EXPECT_THROW(SzukajDokHaMag("Provider=QZSQLite;Data Source=" + dir.filePath("brak.db"), 1), QzError);
}

TEST_F(Lookups, OlderBufferedDocuments)
{
    QString list;
    // For document 12 only the six earliest of the ten older receipts are listed, and FS/1 (type
    // 302) is left out.
    PoprzednieDokBufor(demo.companyConnStr, 12, 1, list);
    EXPECT_EQ(list, "WZ/1, WZ/2, WZ/3, WZ/4, WZ/5, WZ/6");
    list = "FS/9";
    // Older receipts are appended after what the list already held, separated by ', '; for WZ/3
    // only WZ/1 and WZ/2 are older.
    PoprzednieDokBufor(demo.companyConnStr, 3, 1, list);
    EXPECT_EQ(list, "FS/9, WZ/1, WZ/2");
    list.clear();
    // With bufor 0 nothing is found and the empty list stays empty.
    PoprzednieDokBufor(demo.companyConnStr, 12, 0, list);
    EXPECT_EQ(list, "");
}

TEST_F(Lookups, FieldComparisons)
{
    ASSERT_TRUE(SzukajKntPoKodzie(Q(), "K1"));
    EXPECT_TRUE(PoleRowneWartosci(Q(), "Knt_Nip", "", "1234567890"));
    EXPECT_FALSE(PoleRowneWartosci(Q(), "Knt_Nip", "", "1234567891"));
    // When the field is missing, the second argument stands in for its value: 'x' equals 'x' but
    // not 'y'.
    EXPECT_TRUE(PoleRowneWartosci(Q(), "Brak_Pola", "x", "x"));
    EXPECT_FALSE(PoleRowneWartosci(Q(), "Brak_Pola", "x", "y"));
    EXPECT_TRUE(PoleRowne(Q(), "Knt_Kod", "", "K1"));
    // PoleRowne compares the exact text, so case differences count.
    EXPECT_FALSE(PoleRowne(Q(), "Knt_Kod", "", "k1"));  // exact text
}

}  // namespace
