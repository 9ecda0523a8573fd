/*
 * Checks the writers that add contractors, attributes of documents, goods and contacts, document
 * relations, change marks and JPK V7 codes to a demo company database, and the conversion between
 * currency and decimal. The fixture logs into the demo company through an ERP session, seeds one
 * document, four attribute definitions and one goods record, and points the global company
 * connection at the demo. Tests call a writer and read the outcome back through Scalar. TearDown
 * clears the global before the base teardown runs.
 */
#include "common/writers.h"

#include "core/globals.h"
#include "core/qzerror.h"
#include "common/lookups.h"
#include "platform/db/adodataset.h"
#include "platform/erp/erpobject.h"
#include "platform/erp/session.h"
#include "tests/common/dm_testdb.h"

namespace {

class Writers : public DemoCompanyTest {
protected:
    void SetUp() override
    {
        DemoCompanyTest::SetUp();
        CompanyConnStr = demo.companyConnStr;
        // The session comes from logging into the demo company as ADMIN; tests hand it to the
        // writers wrapped in a QVariant.
        session = erp::Login::Create(demo.companyConnStr, "ADMIN")->CreateSession();
        // Seeds what the tests look up: the document DocId finds by number; UWAGI, DATA_DOST and
        // O'K, whose quote exercises quoting; KOD_DOST, marked dependent for UstawAtrybutTowaru;
        // and goods T1.
        Exec(R"(
            insert into CDN.TraNag (TrN_TypDokumentu, TrN_NumerPelny) values (301, 'FA/1/2025');
            insert into CDN.DefAtrybuty (DeA_Kod, DeA_Typ, DeA_Format) values ('UWAGI', 4, 1), ('DATA_DOST', 4, 4), ('O''K', 4, 1);
            insert into CDN.DefAtrybuty (DeA_Kod, DeA_Typ, DeA_Format, DeA_Zalezny) values ('KOD_DOST', 1, 1, 1);
            insert into CDN.Towary (Twr_Kod) values ('T1');
        )");
    }
    void TearDown() override
    {
        CompanyConnStr.clear();
        DemoCompanyTest::TearDown();
    }
    // Opens its own connection on each call, so it reads what the writers stored independently of
    // the session and the shared query. Each name/value pair is bound as a parameter.
    QVariant Scalar(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> params = {})
    {
        TAdoConnection c;
        c.SetConnectionString(demo.companyConnStr);
        TAdoQuery q(&c);
        q.SetSQL(sql);
        for (const auto& [n, v] : params)
            q.SetParam(n, v);
        q.Open();
        // Gives the first column of the first row, or a null QVariant when no row comes back, so a
        // missing value reads as 0 through toInt.
        return q.IsEmpty() ? QVariant() : q.Value(q.FieldNames().value(0));
    }
    int DocId() { return Scalar("select TrN_TrNID from CDN.TraNag where TrN_NumerPelny = 'FA/1/2025'").toInt(); }
    QVariant Kontrahenci() { return erp::ToVariant(session->CreateObject("CDN.Kontrahenci", QVariant())); }

    std::shared_ptr<erp::Session> session;
};

}  // namespace

TEST_F(Writers, DodajKntPolishAndForeignTaxIds)
{
    struct Case {
        const char* kod;
        const char* kraj;
        bool ue;
        const char* krajIso;
        int exportType;
        const char* nipKraj;
    } cases[] = {
        {"PL1", "", false, "", 0, ""},
        {"PL2", "pl", true, "", 0, ""},
        {"DE1", "de", true, "de", 3, "de"},
        {"NO1", "NO", false, "NO", 1, "NO"},
    };
    // Each row is saved and read back by code. An empty country or "pl" leaves the ISO code and
    // tax-id country empty with export type 0. A foreign code is kept as given, case included,
    // with the export type the table lists.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kod);
        ASSERT_TRUE(DodajKnt(Kontrahenci(), c.kod, QStringLiteral("Spółka ") + c.kod, "526-000-12-46", c.kraj,
                             "Długa", "5", "2a", "00-950", "Warszawa", "221", "222", "a@b.pl", c.ue,
                             c.kod == QString("PL1") ? "5901234123457" : ""));
        TAdoQuery& q = DM->AQ;
        ASSERT_TRUE(SzukajKntPoKodzie(q, c.kod));
        EXPECT_EQ(q.AsString("Knt_KrajISO"), c.krajIso);
        EXPECT_EQ(q.AsInteger("Knt_Export"), c.exportType);
        EXPECT_EQ(q.AsString("Knt_NipKraj"), c.nipKraj);
        // The tax id is kept as typed in Knt_NipE and with its dashes removed in Knt_Nip.
        EXPECT_EQ(q.AsString("Knt_NipE"), "526-000-12-46");
        EXPECT_EQ(q.AsString("Knt_Nip"), "5260001246");
        EXPECT_EQ(q.AsString("Knt_Poczta"), "Warszawa");
        EXPECT_EQ(q.AsString("Knt_NrLokalu"), "2a");
        EXPECT_EQ(q.AsString("Knt_Telefon2"), "222");
        EXPECT_EQ(q.AsString("Knt_Ean"), c.kod == QString("PL1") ? "5901234123457" : "");
    }
    // The lookup by tax id finds what DodajKnt saved.
    EXPECT_TRUE(SzukajKntPoNip(DM->AQ, "526-000-12-46"));
}

TEST_F(Writers, DodajKntFailedSaveIsLoggedAndLeavesNothingBehind)
{
    const QVariant kontrahenci = Kontrahenci();
    ASSERT_TRUE(DodajKnt(kontrahenci, "DUP", "Pierwszy", "1", "", "", "", "", "", "", "", "", "", false, ""));
    // A code that differs from DUP only in case is refused. The last log line names the
    // contractor, its country and tax id joined by a space, and its code.
    EXPECT_FALSE(DodajKnt(kontrahenci, "dup", "Drugi", "2", "DE", "", "", "", "", "", "", "", "", true, ""));
    const QStringList lines = data.LogLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains(
        "(DodajKnt) Błąd przy dodawaniu kontrahenta \"Drugi\" (nip: DE 2) Kod: \"dup\" opis błędu: \""));
    // The failed contractor is no longer in the session: the next save succeeds.
    EXPECT_TRUE(DodajKnt(kontrahenci, "NEXT", "Trzeci", "3", "", "", "", "", "", "", "", "", "", false, ""));
    // Only the two accepted contractors are stored, and no row of the refused one remains.
    EXPECT_EQ(Scalar("select count(*) from CDN.Kontrahenci where Knt_Kod in ('DUP', 'NEXT')").toInt(), 2);
    EXPECT_EQ(Scalar("select count(*) from CDN.Kontrahenci where Knt_Nazwa1 = 'Drugi'").toInt(), 0);
}

TEST_F(Writers, DodajAtrybutDokumentuStatuses)
{
    const int doc = DocId();
    const int uwagi = PobierzIdDefAtrybutu(demo.companyConnStr, "UWAGI", 4);
    const QVariant s = erp::ToVariant(session);
    // A deaId of 0 looks the definition up by code, and a nonzero one must equal the id found.
    // Each status starts with a three-digit code, 000 on success.
    struct Case {
        QVariant sesja;
        int trnId;
        int deaId;
        QString kod;
        QString wartosc;
        bool ok;
        QString status;
    } cases[] = {
        {QVariant(), doc, 0, "UWAGI", "x", false, "012 Session does not exists."},
        {s, 999, 0, "UWAGI", "x", false, "011 Can't find record: Trn_TrNID[999] does not exists."},
        {s, doc, 0, "BRAK", "x", false, "034 Can't find attribute def. for: \"BRAK\""},
        {s, doc, uwagi + 100, "UWAGI", "x", false,
         "034 Passed Def. Id does not match found attribute def. ID for: \"UWAGI\""},
        {s, doc, 0, "DATA_DOST", "nie data", false, "020 Can't add attribute: DATA_DOST=\"nie data\""},
        {s, doc, uwagi, "UWAGI", "Pan O'Neil", true,
         "000 Attribute \"UWAGI\" added for TrN_TrNiD[" + QString::number(doc) + "]"},
        {s, doc, 0, "DATA_DOST", "2025-03-14 00:00:00", true,
         "000 Attribute \"DATA_DOST\" added for TrN_TrNiD[" + QString::number(doc) + "]"},
        {s, doc, 0, "O'K", "tak", true,
         "000 Attribute \"O'K\" added for TrN_TrNiD[" + QString::number(doc) + "]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        // Starts from a value no case expects, so each check shows the status is written on
        // failure as well as on success.
        QString status = "stare";
        EXPECT_EQ(DodajAtrybutDokumentu(c.sesja, c.trnId, c.deaId, c.kod, c.wartosc, status), c.ok);
        EXPECT_EQ(status, c.status);
    }
    // Only the three successful cases wrote a row.
    EXPECT_EQ(Scalar("select count(*) from CDN.DokAtrybuty").toInt(), 3);
    QString value;
    ASSERT_TRUE(PobierzAtrybutDok(demo.companyConnStr, "DATA_DOST", doc, value));
    // The date attribute reads back in its stored form, not as the text passed in.
    EXPECT_EQ(value, "81891");
    ASSERT_TRUE(PobierzAtrybutDok(demo.companyConnStr, "UWAGI", doc, value));
    EXPECT_EQ(value, "Pan O'Neil");
    EXPECT_TRUE(Scalar("select DAt_SrZId from CDN.DokAtrybuty where DAt_Kod = 'UWAGI'").isNull());
    EXPECT_FALSE(Scalar("select TrN_TS_Mod from CDN.TraNag where TrN_TrNID = :id", {{"id", doc}}).toString().isEmpty());
}

// A document marked again (a scan repeated, an invoice sent again) keeps one
// attribute of that definition with the newer value; rows an older version
// doubled are brought back to one.
TEST_F(Writers, DodajAtrybutDokumentuKeepsOneRowPerDocumentWithTheLastValue)
{
    const int doc = DocId();
    const QVariant s = erp::ToVariant(session);
    const int uwagi = PobierzIdDefAtrybutu(demo.companyConnStr, "UWAGI", 4);
    QString status;
    ASSERT_TRUE(DodajAtrybutDokumentu(s, doc, 0, "UWAGI", "pierwsza", status)) << status.toStdString();
    ASSERT_TRUE(DodajAtrybutDokumentu(s, doc, 0, "UWAGI", "druga", status)) << status.toStdString();
    EXPECT_EQ(status, "000 Attribute \"UWAGI\" added for TrN_TrNiD[" + QString::number(doc) + "]");
    EXPECT_EQ(Scalar("select count(*) from CDN.DokAtrybuty where DAt_TrNId = :id", {{"id", doc}}).toInt(), 1);
    QString value;
    ASSERT_TRUE(PobierzAtrybutDok(demo.companyConnStr, "UWAGI", doc, value));
    EXPECT_EQ(value, "druga");
    // Two rows left by an earlier version: the next mark leaves one.
    ASSERT_TRUE(DodajAtrybutDokSql(demo.companyConnStr, doc, 0, "UWAGI", uwagi, "stara"));
    ASSERT_TRUE(DodajAtrybutDokumentu(s, doc, 0, "UWAGI", "trzecia", status)) << status.toStdString();
    EXPECT_EQ(Scalar("select count(*) from CDN.DokAtrybuty where DAt_TrNId = :id", {{"id", doc}}).toInt(), 1);
    ASSERT_TRUE(PobierzAtrybutDok(demo.companyConnStr, "UWAGI", doc, value));
    EXPECT_EQ(value, "trzecia");
}

TEST_F(Writers, UstawAtrybutTowaruKeepsOneRowWithTheLastValue)
{
    const int twr = Scalar("select Twr_TwrId from CDN.Towary where Twr_Kod = 'T1'").toInt();
    const int dea = PobierzIdDefAtrybutu(demo.companyConnStr, "KOD_DOST", 1);
    TAdoQuery& q = DM->AQ;
    // Dependent on contractor 1.
    EXPECT_TRUE(UstawAtrybutTowaru(q, dea, "pierwsza", twr, 1));
    EXPECT_TRUE(UstawAtrybutTowaru(q, dea, "druga", twr, 1));
    EXPECT_EQ(Scalar("select count(*) from CDN.TwrAtrybuty where TwA_Zalezny = 1").toInt(), 1);
    EXPECT_EQ(Scalar("select TwA_WartoscTxt from CDN.TwrAtrybuty where TwA_Zalezny = 1").toString(), "");
    EXPECT_EQ(Scalar("select count(*) from CDN.TwrKntAtrybuty").toInt(), 1);
    EXPECT_EQ(Scalar("select TKA_WartoscTxt from CDN.TwrKntAtrybuty").toString(), "druga");
    // The lookup by a contractor-dependent attribute finds the goods by that value.
    EXPECT_TRUE(SzukajTowaruPoKodzieDostawcyLubAtrybucie(q, "druga", 1, "KOD_DOST"));
    // Independent.
    EXPECT_TRUE(UstawAtrybutTowaru(q, dea, "a'1", twr, 0));
    EXPECT_TRUE(UstawAtrybutTowaru(q, dea, "a'2", twr, 0));
    EXPECT_EQ(Scalar("select count(*) from CDN.TwrAtrybuty where TwA_Zalezny = 0").toInt(), 1);
    EXPECT_EQ(Scalar("select TwA_WartoscTxt from CDN.TwrAtrybuty where TwA_Zalezny = 0").toString(), "a'2");
}

TEST_F(Writers, SqlWritersBindTheirValues)
{
    TAdoQuery& q = DM->AQ;
    const int doc = DocId();
    // An empty attribute code is refused. Codes and values with apostrophes are stored verbatim,
    // which the reads below confirm through doubled quotes in their SQL.
    EXPECT_FALSE(DodajAtrybutDok(q, "", 1, "x", doc));
    EXPECT_TRUE(DodajAtrybutDok(q, "NR'OBD", 1, "O'Brien", doc));
    EXPECT_TRUE(DodajAtrybutKontaktu(q, "KONTAKT", 1, "it's", 7));
    EXPECT_FALSE(DodajAtrybutKontaktu(q, "", 1, "x", 7));
    EXPECT_EQ(Scalar("select DAt_WartoscTxt from CDN.DokAtrybuty where DAt_Kod = 'NR''OBD' and DAt_TrNId = :d",
                     {{"d", doc}}).toString(),
              "O'Brien");
    EXPECT_EQ(Scalar("select DAt_WartoscTxt from CDN.DokAtrybuty where DAt_CrKId = 7").toString(), "it's");
    // The writer supplies the relation's parent type and flag; the count below expects them as 750
    // and 0.
    EXPECT_TRUE(DodajRelacjeDok(q, 10, 302, doc));
    EXPECT_EQ(Scalar("select count(*) from CDN.DokRelacje where DoR_ParentTyp = 750 and DoR_ParentId = 10 and "
                     "DoR_DokumentTyp = 302 and DoR_Flaga = 0")
                  .toInt(),
              1);
    EXPECT_TRUE(OznaczZmianeDok(demo.companyConnStr, doc));
    // Marking a document id that does not exist reports false.
    EXPECT_FALSE(OznaczZmianeDok(demo.companyConnStr, 999));
    // A document id of 0 is stored as null, not 0.
    EXPECT_TRUE(DodajAtrybutDokSql(demo.companyConnStr, 0, 5, "SERWIS", 1, "v"));
    EXPECT_TRUE(Scalar("select DAt_TrNId from CDN.DokAtrybuty where DAt_Kod = 'SERWIS'").isNull());
}

TEST_F(Writers, JpkV7CodesOfVatEntries)
{
    const int fp = SzukajKoduJpkV7(demo.companyConnStr, "FP", 0);
    ASSERT_GT(fp, 0);
    // Removing a code that is not attached returns false. Adding it makes one row with parent 1,
    // and removing it empties the table again.
    EXPECT_FALSE(UsunKodJpkV7Dok(demo.companyConnStr, 1, 2, fp, 0));  // not attached: nothing changes
    EXPECT_TRUE(DodajKodJpkV7Dok(demo.companyConnStr, 1, 2, fp, 0));
    EXPECT_EQ(Scalar("select count(*) from CDN.DokKodyJPKV7 where DKV7_ParentID = 1 and DKV7_KV7ID = :k",
                     {{"k", fp}}).toInt(),
              1);
    EXPECT_TRUE(UsunKodJpkV7Dok(demo.companyConnStr, 1, 2, fp, 0));
    EXPECT_EQ(Scalar("select count(*) from CDN.DokKodyJPKV7").toInt(), 0);
}

TEST(CurrencyDecimal, RoundTripAndLayout)
{
    // TCurrency holds ten-thousandths, so the scale is 4, the magnitude sits in Lo64, and the sign
    // byte is 128 for a negative value and 0 otherwise.
    const erp::OleDecimal d = CurrToDecimal(-123456);  // -12.3456
    EXPECT_EQ(d.wReserved, 0);
    EXPECT_EQ(d.scale, 4);
    EXPECT_EQ(d.sign, 128);
    EXPECT_EQ(d.Hi32, 0u);
    EXPECT_EQ(d.Lo64, 123456u);
    // INT64_MIN survives the round trip because its magnitude, 2^63, still fits in the unsigned
    // Lo64.
    for (TCurrency c : {TCurrency(0), TCurrency(1), TCurrency(-1), TCurrency(-123456), TCurrency(99999999999),
                        INT64_MAX, INT64_MIN})
        EXPECT_EQ(DecimalToCurr(CurrToDecimal(c)), c) << c;
    EXPECT_EQ(CurrToDecimal(0).sign, 0);
    // Other scales come down to four decimals as the system conversion does.
    EXPECT_EQ(DecimalToCurr({0, 2, 128, 0, 1234}), -123400);   // -12.34
    EXPECT_EQ(DecimalToCurr({0, 6, 0, 0, 1234565}), 12346);    // 1.234565 -> 1.2346 (half to even)
    EXPECT_EQ(DecimalToCurr({0, 6, 0, 0, 1234575}), 12346);    // 1.234575 -> 1.2346
    // Hi32 of 1 with Lo64 of 0 is a magnitude of 2^64, beyond any int64, so the conversion throws
    // QzError.
    EXPECT_THROW(DecimalToCurr({0, 0, 0, 1, 0}), QzError);     // 2^64 does not fit
    EXPECT_DOUBLE_EQ(erp::OleDecimalToDouble(CurrToDecimal(-123456)), -12.3456);
}
