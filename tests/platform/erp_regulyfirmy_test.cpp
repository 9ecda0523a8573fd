// The check of the company's own rules: a company with one breach of each
// rule is reported with the table, record and rule, a clean company passes,
// and `optima-sim check` says so by its lines and exit status.
#include "platform/erp/dblink.h"
#include "platform/erp/demo.h"
#include "platform/erp/regulyfirmy.h"
#include "platform/erp/session.h"
#include "tests/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary data directory and a demo company built in its "optima" folder;
// every case below opens its own DbLink on the company's connection string, so tests share nothing
// through the database.
class RegulyFirmy : public ::testing::Test {
protected:
    // SetUp runs after the members are constructed, so data.path() already names the temporary
    // directory when the company is made inside it.
    void SetUp() override { company = erp::InitDemoCompany(data.path() + "/optima", true); }

    // Declared before company, so it is destroyed after it: the company's files go away only with
    // the whole directory, after the company object is gone.
    TempDataDir data;
    erp::DemoCompany company;
};

// Inserts a VAT entry in PLN with one rate line (net 100, VAT 23) and
// returns its id; `brutto` is the entry's gross total.
const char* const kVatNag =
    "insert into CDN.VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_PodID, VaN_RazemNetto, VaN_RazemVAT,"
    " VaN_RazemBrutto, VaN_RazemNettoWal, VaN_RazemBruttoWal, VaN_Waluta) values (1, 'ZAKUP', 'FV/1', 1, 100, 23,"
    " %1, 100, %1, 'PLN')";
// The line joins the newest VAT entry through max(VaN_VaNID), so it must run right after kVatNag
// in the same transaction. With kVatNag at 123 the line's 100 + 23 = 123 matches the header; at
// 130 it does not.
const char* const kVatTab =
    "insert into CDN.VatTab (VaT_VaNID, VaT_Lp, VaT_Stawka, VaT_Netto, VaT_VAT, VaT_Brutto, VaT_NettoSys, VaT_VATSys,"
    " VaT_BruttoSys) values ((select max(VaN_VaNID) from CDN.VatNag), 1, 23, 100, 23, 123, 100, 23, 123)";
// A posting of the first accounting year, dated its first day.
const char* const kDekret =
    "insert into CDN.DekretyNag (DeN_OObId, DeN_DziId, DeN_Dokument, DeN_KwotaWn, DeN_KwotaMa, DeN_DataDok) values"
    " ((select min(OOb_OObID) from CDN.OkresyObrach), (select min(Dzi_DziId) from CDN.Dzienniki), 'PK/1', %1, %2,"
    " (select OOb_DataOtw from CDN.OkresyObrach where OOb_OObID = (select min(OOb_OObID) from CDN.OkresyObrach)))";
// %1 and %2 are the debit and credit account ids (a subquery or "null"), %3 and %4 the line's
// debit and credit amounts. DeE_Kwota is fixed at 100. The line belongs to the newest posting
// through max(DeN_DeNId). A call such as .arg(wn, ma) fills %1 and %2 at once, and the next two
// .arg calls take the lowest markers left, %3 then %4.
const char* const kDekretElem =
    "insert into CDN.DekretyElem (DeE_DeNId, DeE_Lp, DeE_KontoWnId, DeE_KontoMaId, DeE_Kwota, DeE_KwotaWn, DeE_KwotaMa)"
    " values ((select max(DeN_DeNId) from CDN.DekretyNag), 1, %1, %2, 100, %3, %4)";
// %1 is the account number and sits inside quotes in the SQL. The account goes into the first
// accounting year, the same one kDekret's posting uses.
const char* const kKonto =
    "insert into CDN.Konta (Acc_OObId, Acc_Numer, Acc_Nazwa) values ((select min(OOb_OObID) from CDN.OkresyObrach),"
    " '%1', 'konto')";

// One scenario: statements run in order on an otherwise untouched demo company, and the breaches
// the check must then report.
struct Przypadek {
    const char* nazwa;
    QStringList sql;
    // An empty tabela means the check must report nothing at all. Otherwise the reported "table
    // rule" pairs must equal this one plus inne, exactly.
    QString tabela;  // the table and rule of the breach expected ("" for none)
    QString regula;
    // Spelled "TABLE RULE" with a single space, as the case loop builds its pairs. A pair listed
    // here and in tabela/regula must be reported twice.
    QStringList inne = {};  // the other breaches the same records make, "TABLE RULE"
};

TEST_F(RegulyFirmy, EachRuleNamesTheRecordThatBreaksIt)
{
    // One string holding two inserts joined by ';'. The case loop splits every string at ';' and
    // runs the pieces one at a time, so none of these statements may carry a ';' inside a literal.
    const QString konta = QString(kKonto).arg("201") + ";" + QString(kKonto).arg("700");
    // These look accounts up by number, so they resolve only after konta's inserts ran in the same
    // case. They fill the account markers of kDekretElem.
    const QString wn = "(select Acc_AccId from CDN.Konta where Acc_Numer = '201')";
    const QString ma = "(select Acc_AccId from CDN.Konta where Acc_Numer = '700')";
    // A payment of the newest VAT entry. %1 is the amount, %2 the system amount, %3 the currency
    // code, which lands inside quotes. .arg(123).arg(123).arg("PLN") pays the whole 123 of
    // kVatNag(123). .arg(100) leaves it short, and the case expects the entry's "harmonogram"
    // breach.
    const QString zdarzenie =
        "insert into CDN.BnkZdarzenia (BZd_DokumentTyp, BZd_DokumentID, BZd_Kierunek, BZd_Kwota, BZd_KwotaSys,"
        " BZd_Waluta) values (2, (select max(VaN_VaNID) from CDN.VatNag), -1, %1, %2, '%3')";
    // Used as a plain value and as an argument. It always yields the id of the rate type whose
    // symbol is NBP, whatever number the demo company gave it.
    const QString nbp = "(select WKu_WKuID from CDN.TypyKursowWalut where WKu_Symbol = 'NBP')";
    // The id of the contractor with code '!NIEOKREŚLONY!'. Cases use it to place a stranger, named
    // only by text, on a real contractor record.
    const QString bezDanych = "(select Knt_KntId from CDN.Kontrahenci where Knt_Kod = '!NIEOKREŚLONY!')";
    // A bank record in the newest report and account, on the contractor from bezDanych. %1 fills
    // five columns as one text: amount, system amount, currency, KursL and KursM. %2 is the rate
    // type and %3 the rate date. With "100, 100, 'EUR', 4.3, 1", 100 EUR at 4.3 per 1 is 430 PLN,
    // so a system amount of 100 is off the rate.
    const QString zapisEur =
        "insert into CDN.BnkZapisy (BZp_BRpID, BZp_BRaID, BZp_Kierunek, BZp_Kwota, BZp_KwotaSys, BZp_Waluta,"
        " BZp_KursL, BZp_KursM, BZp_KursNumer, BZp_DataKur, BZp_PodmiotID) values ((select max(BRp_BRpID) from"
        " CDN.BnkRaporty), (select max(BRa_BRaID) from CDN.BnkRachunki), 1, %1, %2, %3, " + bezDanych + ")";
    // A purchase in euro at 4.30 of the NBP of 13 March, with no positions, and a payment of it.
    const QString fakturaEur =
        "insert into CDN.TraNag (TrN_TypDokumentu, TrN_NumerPelny, TrN_Waluta, TrN_KursL, TrN_WKuId, TrN_DataKur)"
        " values (301, 'FZ/E/1', 'EUR', 4.3, " + nbp + ", '2025-03-13')";
    // A payment dated 20 March of the newest trade document, with 'EUR' fixed. %1 fills amount and
    // system amount. %2 fills rate type, KursL, KursM and rate date. "100, 430" with "0, 1, 1,
    // null" has no rate of its own, and 100 at the document's 4.3 gives 430. "100, 440" at its own
    // 4.4 gives 440. "100, 100" at 1 is the breach.
    const QString zdarzenieEur =
        "insert into CDN.BnkZdarzenia (BZd_DokumentTyp, BZd_DokumentID, BZd_Kierunek, BZd_Kwota, BZd_KwotaSys,"
        " BZd_Waluta, BZd_DataDok, BZd_KursNumer, BZd_KursL, BZd_KursM, BZd_DataKur) values (1, (select"
        " max(TrN_TrNID) from CDN.TraNag), -1, %1, 'EUR', '2025-03-20', %2)";
    // %1 fills net and gross as one text and is used twice. With .arg("100, 123") both the PLN and
    // the currency totals become net 100, gross 123.
    const QString dokument =
        "insert into CDN.TraNag (TrN_TypDokumentu, TrN_NumerPelny, TrN_Waluta, TrN_RazemNetto, TrN_RazemBrutto,"
        " TrN_RazemNettoWal, TrN_RazemBruttoWal) values (302, 'FA/P/1', 'PLN', %1, %1)";
    // One position of the newest trade document. %1 gives its net and gross, so "100, 130" under a
    // document of 100/123 leaves the gross apart from the totals.
    const QString pozycja =
        "insert into CDN.TraElem (TrE_TrNId, TrE_Lp, TrE_TwrNazwa, TrE_Ilosc, TrE_WartoscNetto, TrE_WartoscBrutto)"
        " values ((select max(TrN_TrNID) from CDN.TraNag), 1, 'Kawa', 1, %1)";
    // Some rows list a second breach because the same records break two rules. For kVatNag(130)
    // with kVatTab, the header's 100 + 23 = 123 ≠ 130 gives "brutto". Its line gross 123 ≠ 130
    // gives "suma-stawek". The EUR entry at rate 0 expects "CDN.VatNag zrodlo-kursu" twice. The
    // grosz row stores VAT 2.305, half a grosz past 2.30.
    const QList<Przypadek> cases = {
        {"a clean entry with its payment", {QString(kVatNag).arg(123), kVatTab, zdarzenie.arg(123).arg(123).arg("PLN")},
         "", ""},
        {"a PLN payment whose system amount differs",
         {"insert into CDN.BnkZdarzenia (BZd_DokumentTyp, BZd_Kierunek, BZd_Kwota, BZd_KwotaSys, BZd_Waluta) values"
          " (2, -1, 10, 40, 'PLN')"},
         "CDN.BnkZdarzenia", "kwota-systemowa"},
        {"a bank record in EUR off its rate",
         {zapisEur.arg("100, 100, 'EUR', 4.3, 1").arg(nbp).arg("'2025-03-13'")}, "CDN.BnkZapisy", "kurs-waluty"},
        {"a bank record in EUR at its rate",
         {zapisEur.arg("100.01, 430.06, 'EUR', 4.3, 1").arg(nbp).arg("'2025-03-13'")}, "", ""},
        // Where a foreign record's rate came from.
        {"a bank record in EUR at the placeholder rate 1 with no rate type or date",
         {zapisEur.arg("100, 100, 'EUR', 1, 1").arg("0").arg("null")}, "CDN.BnkZapisy", "zrodlo-kursu"},
        {"an EUR entry at rate 0 with every system amount 0",
         {"insert into CDN.VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_PodID, VaN_RazemNettoWal,"
          " VaN_RazemBruttoWal, VaN_Waluta, VaN_WalutaDoVAT, VaN_KursL, VaN_KursLDoVAT, VaN_WKuID, VaN_WKuIDDoVAT,"
          " VaN_DataKur, VaN_DataKurDoVAT) values (1, 'ZAKUP', 'FV/E/1', 1, 100, 123, 'EUR', 'EUR', 0, 0, " + nbp +
              ", " + nbp + ", '2025-03-13', '2025-03-13')",
          "insert into CDN.VatTab (VaT_VaNID, VaT_Lp, VaT_Stawka, VaT_Netto, VaT_VAT, VaT_Brutto) values ((select"
          " max(VaN_VaNID) from CDN.VatNag), 1, 23, 100, 23, 123)"},
         "CDN.VatNag", "zrodlo-kursu", {"CDN.VatNag zrodlo-kursu"}},
        {"a posting line in EUR with no rate type or date",
         {konta, QString(kDekret).arg(430).arg(430), QString(kDekretElem).arg(wn, ma).arg(430).arg(430),
          "update CDN.DekretyElem set DeE_Kwota = 430, DeE_KwotaWal = 100, DeE_Kurs = 4.3, DeE_WNaId = (select"
          " WNa_WNaID from CDN.Waluty where WNa_Symbol = 'EUR')"},
         "CDN.DekretyElem", "zrodlo-kursu"},
        {"a posting line in EUR with its rate's type and date",
         {konta, QString(kDekret).arg(430).arg(430), QString(kDekretElem).arg(wn, ma).arg(430).arg(430),
          "update CDN.DekretyElem set DeE_Kwota = 430, DeE_KwotaWal = 100, DeE_Kurs = 4.3, DeE_WNaId = (select"
          " WNa_WNaID from CDN.Waluty where WNa_Symbol = 'EUR'), DeE_KursNumer = " + nbp +
              ", DeE_DataKur = '2025-03-13'"},
         "", ""},
        // A payment of a document in its currency: the document's rate, or one of its own day.
        {"a payment in its document's currency takes the document's rate",
         {fakturaEur, zdarzenieEur.arg("100, 430").arg("0, 1, 1, null")}, "", ""},
        {"a payment at a rate of its own day",
         {fakturaEur, zdarzenieEur.arg("100, 440").arg(nbp + ", 4.4, 1, '2025-03-20'")}, "", ""},
        {"a payment in the document's currency at the placeholder rate 1",
         {fakturaEur, zdarzenieEur.arg("100, 100").arg(nbp + ", 1, 1, '2025-03-13'")}, "CDN.BnkZdarzenia",
         "kurs-rozliczenia"},
        // Gross is net plus VAT; a document's totals are its positions'.
        {"a PLN entry of 100.00 + 23.00 stored with a gross of 130.00",
         {QString(kVatNag).arg(130),
          "insert into CDN.VatTab (VaT_VaNID, VaT_Lp, VaT_Stawka, VaT_Netto, VaT_VAT, VaT_Brutto, VaT_NettoSys,"
          " VaT_VATSys, VaT_BruttoSys) values ((select max(VaN_VaNID) from CDN.VatNag), 1, 23, 100, 23, 130, 100, 23,"
          " 130)"},
         "CDN.VatTab", "brutto", {"CDN.VatNag brutto"}},
        {"a trade document whose totals are not its positions'",
         {dokument.arg("100, 123"), pozycja.arg("100, 130")}, "CDN.TraNag", "suma-pozycji"},
        {"a trade document with its positions' totals", {dokument.arg("100, 123"), pozycja.arg("100, 123")}, "", ""},
        // A posting's date lies in its accounting year.
        {"a posting dated before its accounting year",
         {konta, QString(kDekret).arg(100).arg(100), QString(kDekretElem).arg(wn, ma).arg(100).arg(100),
          "update CDN.DekretyNag set DeN_DataDok = (select date(OOb_DataOtw, '-1 day') from CDN.OkresyObrach where"
          " OOb_OObID = DeN_OObId)"},
         "CDN.DekretyNag", "dekret-rok"},
        {"a posting without a date",
         {konta, QString(kDekret).arg(100).arg(100), QString(kDekretElem).arg(wn, ma).arg(100).arg(100),
          "update CDN.DekretyNag set DeN_DataDok = null"},
         "CDN.DekretyNag", "dekret-rok"},
        // The register is kept to the grosz.
        {"a PLN entry whose rate line's VAT has a part of a grosz",
         {"insert into CDN.VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_PodID, VaN_RazemNetto, VaN_RazemVAT,"
          " VaN_RazemBrutto, VaN_RazemNettoWal, VaN_RazemBruttoWal, VaN_Waluta) values (1, 'ZAKUP', 'FV/G/1', 1, 10,"
          " 2.305, 12.305, 10, 12.305, 'PLN')",
          "insert into CDN.VatTab (VaT_VaNID, VaT_Lp, VaT_Stawka, VaT_Netto, VaT_VAT, VaT_Brutto, VaT_NettoSys,"
          " VaT_VATSys, VaT_BruttoSys) values ((select max(VaN_VaNID) from CDN.VatNag), 1, 23, 10, 2.305, 12.305, 10,"
          " 2.305, 12.305)"},
         "CDN.VatTab", "kwota-grosze", {"CDN.VatNag kwota-grosze"}},
        {"a posting dated on the last day of its accounting year",
         {konta, QString(kDekret).arg(100).arg(100), QString(kDekretElem).arg(wn, ma).arg(100).arg(100),
          "update CDN.DekretyNag set DeN_DataDok = (select OOb_DataZam from CDN.OkresyObrach where OOb_OObID ="
          " DeN_OObId)"},
         "", ""},
        {"a posting without lines", {QString(kDekret).arg(0).arg(0)}, "CDN.DekretyNag", "dekret-bez-linii"},
        {"a posting whose sides differ",
         {konta, QString(kDekret).arg(100).arg(0), QString(kDekretElem).arg(wn, "null").arg(100).arg(0)},
         "CDN.DekretyNag", "dekret-bilans"},
        {"a balanced posting whose header sums differ",
         {konta, QString(kDekret).arg(50).arg(100), QString(kDekretElem).arg(wn, ma).arg(100).arg(100)},
         "CDN.DekretyNag", "dekret-sumy"},
        {"a balanced posting", {konta, QString(kDekret).arg(100).arg(100), QString(kDekretElem).arg(wn, ma).arg(100).arg(100)},
         "", ""},
        {"a VAT entry whose gross is not its lines'", {QString(kVatNag).arg(130), kVatTab}, "CDN.VatNag", "suma-stawek",
         {"CDN.VatNag brutto"}},
        {"a schedule short of the entry's gross",
         {QString(kVatNag).arg(123), kVatTab,
          zdarzenie.arg(100).arg(100).arg("PLN")},
         "CDN.VatNag", "harmonogram"},
        {"a line of a document pointing nowhere",
         {"insert into CDN.TraElem (TrE_TrNId, TrE_Lp, TrE_TwrNazwa) values (99999, 1, 'Kawa')"}, "CDN.TraElem",
         "odwolanie"},
        {"a VAT entry of a contractor that is not there",
         {"insert into CDN.VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_PodmiotTyp, VaN_PodID) values (1, 'ZAKUP',"
          " 'FV/2', 1, 4242)"},
         "CDN.VatNag", "odwolanie"},
        // Dictionary records of postings and accounts, by their kind.
        {"a posting line naming a contractor that is not there",
         {konta, QString(kDekret).arg(100).arg(100), QString(kDekretElem).arg(wn, ma).arg(100).arg(100),
          "update CDN.DekretyElem set DeE_SlownikTyp = 1, DeE_SlownikId = 4242"},
         "CDN.DekretyElem", "odwolanie"},
        {"a sub-account of a contractor that is not there",
         {QString(kKonto).arg("201-9"), "update CDN.Konta set Acc_SlownikTyp = 1, Acc_SlownikId = 4242 where"
                                        " Acc_Numer = '201-9'"},
         "CDN.Konta", "odwolanie"},
        {"a sub-account of a contractor", {QString(kKonto).arg("201-1"),
                                           "update CDN.Konta set Acc_SlownikTyp = 1, Acc_SlownikId = (select"
                                           " min(Knt_KntId) from CDN.Kontrahenci) where Acc_Numer = '201-1'"},
         "", ""},
        // Discounts: each key by the discount's type.
        {"a discount of goods and a contractor group that are there",
         {"insert into CDN.Grupy (Gru_Typ, Gru_Nazwa) values (31, 'HURT')",
          "insert into CDN.Towary (Twr_Kod, Twr_Nazwa) values ('RAB1', 'Kawa')",
          "insert into CDN.Rabaty (Rab_Typ, Rab_TwrId, Rab_PodmiotTyp, Rab_PodmiotId, Rab_Rabat) values (4, (select"
          " max(Twr_TwrId) from CDN.Towary), 1, (select max(Gru_GruID) from CDN.Grupy), 5)"},
         "", ""},
        {"a discount for a contractor that is not there",
         {"insert into CDN.Rabaty (Rab_Typ, Rab_PodmiotTyp, Rab_PodmiotId, Rab_Rabat) values (2, 1, 4242, 5)"},
         "CDN.Rabaty", "odwolanie"},
        {"a discount of a goods group naming goods instead",
         {"insert into CDN.Towary (Twr_Kod, Twr_Nazwa) values ('RAB2', 'Kawa')",
          "insert into CDN.Rabaty (Rab_Typ, Rab_TwrId, Rab_Rabat) values (7, (select max(Twr_TwrId) from"
          " CDN.Towary) + 50000, 5)"},
         "CDN.Rabaty", "odwolanie"},
        // Relations join existing documents of their kinds.
        {"a relation of an OBD document that is not there",
         {"insert into CDN.DokNag (DoN_Typ, DoN_NumerPelny) values (1, 'OBD/9')",
          "insert into CDN.TraNag (TrN_TypDokumentu, TrN_NumerPelny) values (302, 'FA/9')",
          "insert into CDN.DokRelacje (DoR_ParentTyp, DoR_ParentId, DoR_DokumentTyp, DoR_DokumentId) values (750,"
          " 4242, 302, (select max(TrN_TrNID) from CDN.TraNag where TrN_TypDokumentu = 302))"},
         "CDN.DokRelacje", "relacja"},
        {"a relation naming a document of another kind",
         {"insert into CDN.DokNag (DoN_Typ, DoN_NumerPelny) values (1, 'OBD/9')",
          "insert into CDN.TraNag (TrN_TypDokumentu, TrN_NumerPelny) values (302, 'FA/9')",
          "insert into CDN.DokRelacje (DoR_ParentTyp, DoR_ParentId, DoR_DokumentTyp, DoR_DokumentId) values (750,"
          " (select max(DoN_DoNID) from CDN.DokNag), 307, (select min(TrN_TrNID) from CDN.TraNag where"
          " TrN_TypDokumentu = 302))"},
         "CDN.DokRelacje", "relacja"},
        {"a relation of documents that are there",
         {"insert into CDN.DokNag (DoN_Typ, DoN_NumerPelny) values (1, 'OBD/9')",
          "insert into CDN.TraNag (TrN_TypDokumentu, TrN_NumerPelny) values (302, 'FA/9')",
          "insert into CDN.DokRelacje (DoR_ParentTyp, DoR_ParentId, DoR_DokumentTyp, DoR_DokumentId) values (750,"
          " (select max(DoN_DoNID) from CDN.DokNag), 302, (select min(TrN_TrNID) from CDN.TraNag where"
          " TrN_TypDokumentu = 302))"},
         "", ""},
        // A party of the contractor kind names a contractor.
        {"a bank record of a stranger kept as contractor 0",
         {"insert into CDN.BnkZapisy (BZp_BRpID, BZp_BRaID, BZp_Kierunek, BZp_Kwota, BZp_KwotaSys, BZp_PodmiotTyp,"
          " BZp_PodmiotID, BZp_Nazwa1) values ((select max(BRp_BRpID) from CDN.BnkRaporty), (select max(BRa_BRaID)"
          " from CDN.BnkRachunki), 1, 10, 10, 1, 0, 'Obcy')"},
         "CDN.BnkZapisy", "podmiot-kontrahent"},
        {"a bank record of a stranger on the contractor without data",
         {"insert into CDN.BnkZapisy (BZp_BRpID, BZp_BRaID, BZp_Kierunek, BZp_Kwota, BZp_KwotaSys, BZp_PodmiotTyp,"
          " BZp_PodmiotID, BZp_Nazwa1) values ((select max(BRp_BRpID) from CDN.BnkRaporty), (select max(BRa_BRaID)"
          " from CDN.BnkRachunki), 1, 10, 10, 1, " + bezDanych + ", 'Obcy')"},
         "", ""},
        {"a VAT entry of a contractor party without its contractor",
         {"insert into CDN.VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_PodmiotTyp, VaN_PodID) values (1, 'ZAKUP',"
          " 'FV/3', 1, null)"},
         "CDN.VatNag", "podmiot-kontrahent"},
        {"a VAT entry of a stranger on the contractor without data",
         {"insert into CDN.VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_PodmiotTyp, VaN_PodID) values (1, 'ZAKUP',"
          " 'FV/4', 1, " + bezDanych + ")"},
         "", ""},
        // The goods group tree.
        {"a group under a group that is not there",
         {"insert into CDN.TwrGrupy (TwG_GIDTyp, TwG_GIDNumer, TwG_GrONumer, TwG_Kod) values (-16, 7001, 7999, 'A')"},
         "CDN.TwrGrupy", "drzewo-grup"},
        {"a group under itself",
         {"insert into CDN.TwrGrupy (TwG_GIDTyp, TwG_GIDNumer, TwG_GrONumer, TwG_Kod) values (-16, 7002, 7002, 'B')"},
         "CDN.TwrGrupy", "drzewo-grup"},
        {"a group under a group under the root",
         {"insert into CDN.TwrGrupy (TwG_GIDTyp, TwG_GIDNumer, TwG_GrONumer, TwG_Kod) values (-16, 7003, 0, 'C'),"
          " (-16, 7004, 7003, 'D')"},
         "", ""},
        {"goods in a group that is not there",
         {"insert into CDN.Towary (Twr_Kod, Twr_Nazwa, Twr_TwGGIDNumer) values ('GRP1', 'Kawa', 7998)"},
         "CDN.Towary", "odwolanie"},
    };
    // Every case runs inside a transaction that is rolled back before any assertion. Each case
    // therefore starts from the same demo company, and a failed ASSERT leaves nothing behind for
    // the next case.
    for (const Przypadek& c : cases) {
        SCOPED_TRACE(c.nazwa);
        erp::DbLink db(company.companyConnStr);
        db.Begin();
        for (const QString& one : c.sql)
            for (const QString& s : one.split(';'))
                db.Exec(s);
        // The check runs on the same link inside the still open transaction, so it reads the rows
        // the case has not committed.
        const QList<erp::TNaruszenie> found = erp::SprawdzRegulyFirmy(db);
        db.Rollback();
        // The report lines only serve the failure messages below.
        QStringList lines;
        for (const auto& n : found)
            lines << n.Linia();
        // A clean case fails on any report and prints every line found.
        if (c.tabela.isEmpty()) {
            EXPECT_TRUE(found.isEmpty()) << lines.join('\n').toStdString();
            continue;
        }
        // Both lists are sorted before the comparison: the order of the reports does not matter,
        // but how many times each pair appears does.
        QStringList jakie, oczekiwane = QStringList{c.tabela + " " + c.regula} + c.inne;
        for (const auto& n : found)
            jakie << n.tabela + " " + n.regula;
        jakie.sort();
        oczekiwane.sort();
        ASSERT_EQ(jakie, oczekiwane) << lines.join('\n').toStdString();
        // Only the breach named by tabela and regula has its record id and line form checked. The
        // ones in inne are checked by table and rule alone.
        for (const auto& n : found) {
            if (n.tabela != c.tabela || n.regula != c.regula)
                continue;
            // A positive id names the breaking record, and the line must start with "TABLE ID
            // RULE: ", for example "CDN.VatTab 5 brutto: ".
            EXPECT_GT(n.id, 0);
            EXPECT_TRUE(n.Linia().startsWith(c.tabela + " " + QString::number(n.id) + " " + c.regula + ": "))
                << n.Linia().toStdString();
        }
    }
}

// Names and city refuse any control character: NUL, tab, ESC and U+0085 (the C1 range counts too).
// The description Knt_Opis allows CR, LF and tab but still refuses NUL. Polish letters are never
// control characters.
TEST_F(RegulyFirmy, ControlCharactersOnlyLineEndsInDescriptions)
{
    // kolumna is the column written, wartosc its text, and naruszenie whether the check must
    // report the record.
    struct Tekst {
        const char* kolumna;
        QString wartosc;
        bool naruszenie;
    };
    const QList<Tekst> cases = {
        {"Knt_Nazwa1", QString("Kawa") + QChar(0) + QString::fromUtf8("łódzka"), true},
        {"Knt_Nazwa1", "Kawa\tzbożowa", true},
        {"Knt_Miasto", QString("Łódź") + QChar(0x1b), true},
        {"Knt_Nazwa1", QString("Kawa") + QChar(0x85), true},
        {"Knt_Opis", "pierwsza linia\r\ndruga\tz tabulatorem", false},
        {"Knt_Opis", QString("opis") + QChar(0), true},
        {"Knt_Nazwa1", QString::fromUtf8("Zażółć gęślą jaźń"), false},
    };
    // Same transaction-and-rollback pattern as the rule cases, so each text is checked on a
    // company holding only that one extra contractor.
    for (const Tekst& c : cases) {
        SCOPED_TRACE(std::string(c.kolumna) + " " + c.wartosc.toStdString());
        erp::DbLink db(company.companyConnStr);
        db.Begin();
        // The column name is spliced into the SQL while the text is bound as a parameter. NUL and
        // other characters therefore need no escaping in the statement.
        db.Exec(QString("insert into CDN.Kontrahenci (Knt_Kod, %1) values ('TEKST', ?)").arg(c.kolumna), {c.wartosc});
        const QList<erp::TNaruszenie> found = erp::SprawdzRegulyFirmy(db);
        db.Rollback();
        if (!c.naruszenie) {
            EXPECT_TRUE(found.isEmpty()) << (found.isEmpty() ? "" : found[0].Linia().toStdString());
            continue;
        }
        // Exactly one report: the inserted record. Its wartosci starts with "column=", naming the
        // column that holds the character.
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].tabela, "CDN.Kontrahenci");
        EXPECT_EQ(found[0].regula, "znak-sterujacy");
        EXPECT_TRUE(found[0].wartosci.startsWith(QString(c.kolumna) + "=")) << found[0].Linia().toStdString();
    }
}

// An entry in euro saved through the ERP's objects, its lines given in euro
// only: the ERP works out the amounts in PLN at the entry's rates, its
// totals in PLN and in euro, and its payment in euro with its PLN amount.
TEST_F(RegulyFirmy, AnEntryInEuroSavedThroughTheObjectsKeepsTheRules)
{
    // The login uses the demo company's own operator code.
    auto login = erp::Login::Create(company.companyConnStr, company.operatorCode);
    auto s = login->CreateSession();
    auto vat = s->CreateObject("CDN.RejestryVat")->AddNew();
    vat->Set("Rejestr", "ZAKUP");
    vat->Set("Typ", 1);
    vat->Set("Dokument", "FV/EUR/1");
    vat->Set("DataZap", QDate(2025, 3, 14));
    // ItemWhere finds a record by column-value pairs and fails if none matches.
    vat->Set("Podmiot", erp::ToVariant(s->CreateObject("CDN.Kontrahenci")->ItemWhere({{"Knt_KntId", 1}})));
    vat->Set("FormaPlatnosci",
             erp::ToVariant(s->CreateObject("CDN.FormyPlatnosci")->ItemWhere({{"FPl_Nazwa", "przelew"}})));
    const auto eur = erp::ToVariant(s->CreateObject("CDN.Waluty")->ItemWhere({{"WNa_Symbol", "EUR"}}));
    vat->Set("Waluta", eur);
    vat->Set("WalutaDoVAT", eur);
    // Amounts convert at KursL/KursM = 4.0 per 1, and VAT at KursLDoVAT/KursMDoVAT = 4.1 per 1.
    vat->Set("KursL", 4.0);
    vat->Set("KursM", 1);
    vat->Set("KursLDoVAT", 4.1);
    vat->Set("KursMDoVAT", 1);
    // Where the rates came from: the NBP's of the day before.
    const auto nbp = erp::ToVariant(s->CreateObject("CDN.TypyKursowWalut")->ItemWhere({{"WKu_Symbol", "NBP"}}));
    vat->Set("TypKursuWaluty", nbp);
    vat->Set("TypKursuWalutyDoVAT", nbp);
    vat->Set("DataKur", QDate(2025, 3, 13));
    vat->Set("DataKurDoVAT", QDate(2025, 3, 13));
    // AddNew called on the entry's Elementy collection gives a new rate line. Only its euro net
    // and VAT are set; every PLN figure and the payment come from Save.
    auto rate = erp::CallMethod(vat->Get("Elementy"), "AddNew");
    erp::SetProperty(rate, "Stawka", 23);
    erp::SetProperty(rate, "Netto", 200.0);
    erp::SetProperty(rate, "VAT", 46.0);
    s->Save();

    erp::DbLink db(company.companyConnStr);
    // Type 2 ties the payment to a VAT entry's id, as in the rule cases' zdarzenie. The join fails
    // the next ASSERT if Save made no payment.
    erp::DbRows r = db.Exec("select VaN_RazemNetto, VaN_RazemVAT, VaN_RazemBrutto, VaN_RazemNettoWal, VaN_RazemBruttoWal,"
                            " BZd_Kwota, BZd_KwotaSys, BZd_Waluta from CDN.VatNag join CDN.BnkZdarzenia on"
                            " BZd_DokumentTyp = 2 and BZd_DokumentID = VaN_VaNID where VaN_Dokument = 'FV/EUR/1'");
    ASSERT_TRUE(r.next());
    EXPECT_DOUBLE_EQ(r.value(0).toDouble(), 800.0);   // 200 EUR at 4.0
    EXPECT_DOUBLE_EQ(r.value(1).toDouble(), 188.6);   // 46 EUR at 4.1
    // 800 + 188.6, the PLN net plus the PLN VAT.
    EXPECT_DOUBLE_EQ(r.value(2).toDouble(), 988.6);
    EXPECT_DOUBLE_EQ(r.value(3).toDouble(), 200.0);
    // 200 + 46, the gross in euro.
    EXPECT_DOUBLE_EQ(r.value(4).toDouble(), 246.0);
    EXPECT_DOUBLE_EQ(r.value(5).toDouble(), 246.0);   // the payment in euro
    // 246 × 4.0 = 984. At the VAT rate 4.1 it would have been 1008.6.
    EXPECT_DOUBLE_EQ(r.value(6).toDouble(), 984.0);   // and in PLN, at the entry's rate
    EXPECT_EQ(r.value(7).toString(), "EUR");
    QStringList lines;
    for (const auto& n : erp::SprawdzRegulyFirmy(db))
        lines << n.Linia();
    // Objects saved through the ERP must keep every rule the check knows, so nothing may be
    // reported.
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

// The program as a person runs it: on the company "init" made, then with one
// breach in it.
TEST(RegulyFirmyProgram, CheckOfTheDemoCompanyPassesAndABreachFailsIt)
{
    // HOME and both XDG paths point into the temporary directory. Whatever the program keeps about
    // its last company stays there, and the run does not read the user's own settings.
    TempDataDir data;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", data.path() + "/home");
    env.insert("XDG_CONFIG_HOME", data.path() + "/home/.config");
    env.insert("XDG_DATA_HOME", data.path() + "/xdg");
    const QString program = QString(QZ_BINARY_DIR) + "/bin/optima-sim";
    const QString dir = data.path() + "/optima";
    // Runs the program and returns its exit code, with stdout and stderr joined in out. Each run
    // may take up to five minutes.
    auto run = [&](const QStringList& args, QString* out) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(300000));
        *out = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    QString out;
    // Everything after needs the company, so a failed init stops the test.
    ASSERT_EQ(run({"init", dir}, &out), 0) << out.toStdString();
    EXPECT_EQ(run({"check", dir}, &out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QString::fromUtf8("Firma spójna"))) << out.toStdString();
    // Without a folder: the company "init" made last.
    EXPECT_EQ(run({"check"}, &out), 0) << out.toStdString();

    {
        // The link lives only in this block, so it is destroyed before the program runs again on
        // the same file.
        erp::DbLink db(erp::SqliteConnectionString(dir + "/company.db"));
        // The NUL is bound as a parameter. The expected report shows it as \x00 inside the quoted
        // value.
        db.Exec("update CDN.Kontrahenci set Knt_Nazwa1 = ? where Knt_Kod = 'KLIENT-PL'",
                {QString("Klient") + QChar(0) + "Krajowy"});
    }
    // Exit 1 means breaches were found. The summary line counts them.
    EXPECT_EQ(run({"check", dir}, &out), 1) << out.toStdString();
    EXPECT_TRUE(out.contains("CDN.Kontrahenci ")) << out.toStdString();
    EXPECT_TRUE(out.contains(" znak-sterujacy: Knt_Nazwa1=\"Klient\\x00Krajowy\"")) << out.toStdString();
    EXPECT_TRUE(out.contains(QString::fromUtf8("Naruszeń reguł ERP: 1"))) << out.toStdString();

    // Exit 3 for a folder without a company, and the check must not create company.db there.
    EXPECT_EQ(run({"check", data.path() + "/nowhere"}, &out), 3) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(data.path() + "/nowhere/company.db"));
}

// A file that is no database in the company's place: the person reads the
// program's one Polish sentence, no line of the database engine's.
TEST(RegulyFirmyProgram, AFileThatIsNoDatabaseIsToldInPolishOnly)
{
    TempDataDir data;
    const QString dir = data.path() + "/optima";
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile f(dir + "/company.db");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Two hundred copies of a line of plain text, so the file has content yet is no database.
    f.write(QByteArray("To nie jest baza danych, tylko notatka.\n").repeated(200));
    f.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing the variable gives the run Qt's default logging rules, under which stderr must
    // still be exactly the one sentence.
    env.remove("QT_LOGGING_RULES");
    p.setProcessEnvironment(env);
    p.start(QString(QZ_BINARY_DIR) + "/bin/optima-sim", {"check", dir});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 3) << err.toStdString();
    EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    // The whole of stderr is compared: one line, the program's prefix, the file's path in quotes,
    // and what to do. It carries no text from the database engine.
    EXPECT_EQ(err, QString::fromUtf8("optima-sim: nie udało się sprawdzić firmy: Plik \"") + dir +
                       QString::fromUtf8("/company.db\" nie jest bazą danych albo jest uszkodzony. Sprawdź w Optimie, "
                                         "która baza należy do firmy, albo odtwórz bazę z kopii zapasowej.\n"))
        << err.toStdString();
}

// A file without the company's tables in the company's place - an empty
// file, another program's database, a company lacking tables: the check
// reads it read-only (its bytes stay as they were, nothing is made beside
// it, an empty file does not become a database in WAL mode) and refuses it
// in one Polish sentence naming the file, never SQLite's English with its
// statement.
TEST(RegulyFirmyProgram, AFileWithoutTheCompanysTablesIsRefusedAndLeftAsItWas)
{
    TempDataDir data;
    const QString program = QString(QZ_BINARY_DIR) + "/bin/optima-sim";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_LOGGING_RULES");
    env.insert("HOME", data.path() + "/home");
    env.insert("XDG_CONFIG_HOME", data.path() + "/home/.config");
    env.insert("XDG_DATA_HOME", data.path() + "/xdg");
    // Writes the fixture databases with the sqlite3 command-line program, which must be on PATH.
    auto sqlite = [](const QString& file, const QString& sql) {
        QProcess p;
        p.start("sqlite3", {file, sql});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    };
    struct Przypadek {
        const char* co;
        QString folder;
        QString zdanie;  // how the sentence after the file's name goes on
    };
    const QString pusty = data.path() + "/pusty";
    const QString obcy = data.path() + "/obcy";
    const QString niepelny = data.path() + "/niepelny";
    ASSERT_TRUE(QDir().mkpath(pusty));
    ASSERT_TRUE(QDir().mkpath(obcy));
    {
        // Opening for writing and closing at block end leaves an empty file of zero bytes.
        QFile f(pusty + "/company.db");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    sqlite(obcy + "/company.db", "create table notatki (id integer primary key, tresc text);"
                                 " insert into notatki (tresc) values ('zakupy');");
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, {"init", niepelny});
        ASSERT_TRUE(p.waitForFinished(300000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    // Taking the database out of WAL mode before dropping the table leaves no -wal or -shm file
    // from this step. Their absence after the check then speaks for the check alone.
    sqlite(niepelny + "/company.db", "pragma journal_mode=delete; drop table Rabaty;");
    // zdanie is the part that follows the file's closing quote. The empty file and the foreign
    // database share the same sentence, while the incomplete company names its missing table.
    const Przypadek przypadki[] = {
        {"an empty file", pusty, QString::fromUtf8("\" nie jest bazą danych firmy: nie ma w nim tabel firmy")},
        {"another program's database", obcy,
         QString::fromUtf8("\" nie jest bazą danych firmy: nie ma w nim tabel firmy")},
        {"a company lacking a table", niepelny, QString::fromUtf8("\" brakuje tabel: CDN.Rabaty - dopisze je")},
    };
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.co);
        const QString plik = c.folder + "/company.db";
        QFile before(plik);
        // The bytes are read before the check so that after it the file can be compared byte for
        // byte.
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, {"check", c.folder});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 3) << err.toStdString();
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        const QString poczatek = QString::fromUtf8("optima-sim: nie udało się sprawdzić firmy: ");
        EXPECT_TRUE(err.startsWith(poczatek)) << err.toStdString();
        EXPECT_TRUE(err.contains("\"" + plik + c.zdanie)) << err.toStdString();
        // A single newline: the refusal is one line.
        EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
        // Only the part after the Polish prefix is searched. The program's "tabel firmy" passes
        // because "tabel" is not "table".
        for (const char* obce : {"no such", "table", "select", "SELECT", "database"})
            EXPECT_FALSE(err.mid(poczatek.size()).contains(QLatin1String(obce))) << err.toStdString();
        QFile after(plik);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_TRUE(after.readAll() == bytes) << "the check changed the file";
        // Neither file may appear beside the company file after the check.
        EXPECT_FALSE(QFileInfo::exists(plik + "-wal"));
        EXPECT_FALSE(QFileInfo::exists(plik + "-shm"));
    }
}

}  // namespace
