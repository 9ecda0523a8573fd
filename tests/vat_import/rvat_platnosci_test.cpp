// The two payment tools of the purchase register on the demo company of the
// ERP stand-in: the differential payment of an invoice whose VAT entry is
// 12.34 below it, and the fund deductions of farmers' invoices with an FRR.
#include "core/qzerror.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/testsupport.h"
#include "vat_import/rvat_platnosci.h"
#include "vat_import/vatr_format.h"

#include <QDate>
#include <QProcess>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

TEST(RVatKwoty, WholeZlotyRoundsHalvesToEven)
{
    const QList<QPair<TCurrency, TCurrency>> cases = {{125000, 120000}, {135000, 140000}, {123500, 120000},
                                                      {2500, 0},        {5000, 0},        {15000, 20000},
                                                      {125001, 130000}, {-135000, -140000}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(rvat::ZaokraglijDoZlotych(in), out) << in;
    EXPECT_EQ(KrotkiTekstKwoty(-123400), "-12.34");
    EXPECT_EQ(KrotkiTekstKwoty(123500), "12.35");
    EXPECT_EQ(KrotkiTekstKwoty(120000), "12");
}

TEST(RVatFiltr, OnlyOneConditionIsTaken)
{
    for (const char* ok : {"", "VaN_Rejestr = 'ZAKUP'", "VaN_Rejestr = 'A;B' AND VaN_Dokument like '--%'",
                           "VaN_Dokument = 'O''Hara'"})
        EXPECT_TRUE(FiltrJestWarunkiem(ok)) << ok;
    for (const char* bad : {"1=1; delete from CDN.VatNag", "1=1 -- x", "1=1 /* x */", "VaN_Rejestr = 'ZAKUP"})
        EXPECT_FALSE(FiltrJestWarunkiem(bad)) << bad;
}

class RVatPlatnosci : public ::testing::Test {
protected:
    void SetUp() override
    {
        company = erp::InitDemoCompany(data.path() + "/optima", true);
        erp::AddDemoPurchases(company);
        ownDm = !DM;
        if (ownDm)
            DM = new TDM;
        DM->AC.SetConnectionString(company.companyConnStr);
        login = erp::Login::Create(company.companyConnStr, company.operatorCode);
        prevCtx = OptimaObj;
        OptimaObj = new TOptimaObj;
        OptimaObj->SetSesja(erp::ToVariant(login->CreateSession()));
        OptimaObj->SetFiltr("VaN_Rejestr = 'ZAKUP'");
    }
    void TearDown() override
    {
        delete OptimaObj;
        OptimaObj = prevCtx;
        DM->AQvatnag.Close();
        DM->AC.Close();
        if (ownDm) {
            delete DM;
            DM = nullptr;
        }
    }
    double Num(const QString& sql)
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? -999999 : q.Value(q.FieldNames().first()).toDouble();
    }
    QString Text(const QString& sql)
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QString() : q.AsString(q.FieldNames().first());
    }
    void Exec(const QString& sql)
    {
        QSqlQuery q(DM->AC.Database());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    // A farmer's invoice of this net amount with its entry, payment and FRR;
    // the payment in `waluta`, `kwota` of it (0: the net amount).
    void Faktura(const QString& numer, double netto, const QString& frr, double rozliczono = 0, double kwota = 0,
                 const QString& waluta = "EUR")
    {
        Exec(QString("insert into CDN.VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_PodID, VaN_Rolnik, VaN_RazemBrutto,"
                     " VaN_RazemBruttoWal, VaN_FPlId) values (1, 'ZAKUP', 'OBCY/%1', 2, 1, %2, %2, 2)")
                 .arg(numer, QString::number(netto, 'f', 2)));
        Exec(QString("insert into CDN.TraNag (TrN_TypDokumentu, TrN_NumerPelny, TrN_PodID, TrN_RazemNetto, "
                     "TrN_RazemBrutto, TrN_VaNId) values (301, '%1', 2, %2, %2, (select max(VaN_VaNID) from VatNag))")
                 .arg(numer, QString::number(netto, 'f', 2)));
        Exec(QString("insert into CDN.BnkZdarzenia (BZd_DokumentTyp, BZd_DokumentID, BZd_Kierunek, BZd_Kwota, "
                     "BZd_KwotaSys, BZd_KwotaRozSys, BZd_PodmiotTyp, BZd_PodmiotID, BZd_FPlId, BZd_Waluta, BZd_BRaID) "
                     "values (1, (select max(TrN_TrNID) from TraNag), -1, %3, %1, %2, 1, 2, 2, '%4', 2)")
                 .arg(QString::number(netto, 'f', 2), QString::number(rozliczono, 'f', 2),
                      QString::number(kwota == 0 ? netto : kwota, 'f', 2), waluta));
        Exec(QString("insert into CDN.TraNag (TrN_TypDokumentu, TrN_NumerPelny, TrN_FaId) values (350, '%1', "
                     "(select max(TrN_TrNID) from TraNag where TrN_TypDokumentu = 301))")
                 .arg(frr));
    }
    // An invoice in euro: gross 1000.00 PLN / 250.00 EUR at 4.00, its VAT
    // entry 960.00 PLN / 240.00 EUR, paid by one event of 250.00 EUR (1000.00 PLN).
    void FakturaEur(const QString& numer)
    {
        Exec("insert into CDN.VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_PodID, VaN_RazemNetto, VaN_RazemBrutto, "
             "VaN_RazemNettoWal, VaN_RazemBruttoWal, VaN_Waluta, VaN_KursL, VaN_KursM, VaN_FPlId) values (1, 'ZAKUP', "
             "'OBCY/" + numer + "', 2, 780.49, 960, 195.12, 240, 'EUR', 4, 1, 2)");
        Exec("insert into CDN.TraNag (TrN_TypDokumentu, TrN_NumerPelny, TrN_PodID, TrN_RazemNetto, TrN_RazemBrutto, "
             "TrN_RazemNettoWal, TrN_RazemBruttoWal, TrN_Waluta, TrN_KursL, TrN_VaNId) values (301, '" + numer +
             "', 2, 813.01, 1000, 203.25, 250, 'EUR', 4, (select max(VaN_VaNID) from VatNag))");
        Exec("insert into CDN.BnkZdarzenia (BZd_DokumentTyp, BZd_DokumentID, BZd_Kierunek, BZd_Kwota, BZd_KwotaSys, "
             "BZd_PodmiotTyp, BZd_PodmiotID, BZd_FPlId, BZd_Waluta, BZd_BRaID) values (1, (select max(TrN_TrNID) from "
             "TraNag), -1, 250, 1000, 1, 2, 2, 'EUR', 2)");
    }
    // The events of an invoice as "currency amount/system amount direction
    // definition" in the order they were made, and what they lack of the
    // entry's gross in system amounts.
    QString Zdarzenia(const QString& numer)
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL("select b.BZd_Waluta, b.BZd_Kwota, b.BZd_KwotaSys, b.BZd_Kierunek, coalesce(d.DDf_Symbol, '') as s "
                 "from CDN.BnkZdarzenia b left join CDN.DokDefinicje d on d.DDf_DDfID = b.BZd_DDfId where "
                 "b.BZd_DokumentTyp = 1 and b.BZd_DokumentID = (select TrN_TrNID from CDN.TraNag where TrN_NumerPelny = "
                 ":n) order by b.BZd_BZdID");
        q.SetParam("n", numer);
        q.Open();
        QStringList r;
        for (q.First(); !q.Eof(); q.Next())
            r << QString("%1 %2/%3 %4 %5")
                     .arg(q.AsString("BZd_Waluta"), KwotaDlaOsoby(q.AsFloat("BZd_Kwota")),
                          KwotaDlaOsoby(q.AsFloat("BZd_KwotaSys")), q.AsString("BZd_Kierunek"), q.AsString("s"))
                     .trimmed();
        return r.join("; ");
    }
    double Brak(const QString& numer)
    {
        return Num("select round((select sum(BZd_KwotaSys*BZd_Kierunek) from CDN.BnkZdarzenia where BZd_DokumentTyp = 1 "
                   "and BZd_DokumentID = t.TrN_TrNID) + v.VaN_RazemBrutto, 2) from CDN.TraNag t join CDN.VatNag v on "
                   "v.VaN_VaNID = t.TrN_VaNId where t.TrN_NumerPelny = '" + numer + "'");
    }
    QString Run(const TRodzajPlatnosciRVat& r, int* rows = nullptr, bool pln = true)
    {
        TRVatPlatnosciEngine e(r);
        e.PolaczZbazami();
        e.PokazVat();
        if (rows)
            *rows = DM->AQvatnag.RecordCount();
        return e.Generuj("KP", "KW", pln);
    }

    TempDataDir data;
    erp::DemoCompany company;
    std::shared_ptr<erp::Login> login;
    TOptimaObj* prevCtx = nullptr;
    bool ownDm = false;
};

TEST_F(RVatPlatnosci, RecordIdComesFromTheFilterOnlyAfterAnEqualsSign)
{
    OptimaObj->SetrecID(77);
    OptimaObj->SetFiltr("VaN_Rejestr like 'ZAK%'");
    TRVatPlatnosciEngine e(RodzajPPL());
    e.PolaczZbazami();
    EXPECT_EQ(OptimaObj->recID(), 77u);
    OptimaObj->SetFiltr("TrN_TrNID = 1234 ");
    e.PolaczZbazami();
    EXPECT_EQ(OptimaObj->recID(), 1234u);
    OptimaObj->SetFiltr("1=1; delete from CDN.VatNag");
    EXPECT_THROW(e.PokazVat(), QzError);
}

TEST_F(RVatPlatnosci, DifferentialPaymentMakesTheScheduleCoverTheRegister)
{
    int rows = 0;
    EXPECT_EQ(Run(RodzajPPL(), &rows), "");
    EXPECT_EQ(rows, 1);
    const QString y = QString::number(QDate::currentDate().year());
    EXPECT_EQ(Num("select count(*) from CDN.BnkZdarzenia b join CDN.DokDefinicje d on d.DDf_DDfID = b.BZd_DDfId "
                  "where b.BZd_Kierunek = 1 and b.BZd_KwotaSys = 12.34 and b.BZd_Kwota = 12.34 and d.DDf_Symbol = 'KP' "
                  "and b.BZd_DokumentTyp = 1 and b.BZd_Stan = 1 and b.BZd_Waluta = 'PLN' and "
                  "b.BZd_NumerObcy = 'FV/77/" + y + "' and b.BZd_Opis like '% na kwotę -12.34 PLN'"),
              1);
    // Read by sqlite3 from the file: the events of each listed invoice now
    // add up to its register gross.
    QProcess sq;
    sq.start("sqlite3", {company.companyPath,
                         "select count(*) from TraNag t join VatNag v on v.VaN_VaNID = t.TrN_VaNId "
                         "where t.TrN_TypDokumentu = 301 and round((select sum(BZd_KwotaSys*BZd_Kierunek) from "
                         "BnkZdarzenia where BZd_DokumentID = t.TrN_TrNID and BZd_DokumentTyp = 1) + v.VaN_RazemBrutto, 2) "
                         "<> 0;"});
    ASSERT_TRUE(sq.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(sq.readAllStandardOutput()).trimmed(), "0") << sq.readAllStandardError().toStdString();
    // Nothing is left to list.
    EXPECT_EQ(Run(RodzajPPL(), &rows), "");
    EXPECT_EQ(rows, 0);
}

TEST_F(RVatPlatnosci, FundDeductionMovesWholeZlotyAndRenamesOnce)
{
    Faktura("FZ/250", 250.00, "FRR/250");
    Faktura("FZ/1250", 12500.00, "R/1250");   // an FRR not numbered "FRR..."
    Faktura("FZ/1350", 13500.00, "FRR/1350");
    const QString y = QString::number(QDate::currentDate().year());
    int rows = 0;
    EXPECT_EQ(Run(RodzajFuPrOWa(), &rows, false), "");
    EXPECT_EQ(rows, 4);
    const QStringList log = data.LogLines();
    EXPECT_FALSE(log.filter("12.35 => 12").isEmpty());
    EXPECT_FALSE(log.filter("0.25 => 0").isEmpty());
    // 12 345.67: the deduction of 12 beside the payment, which is 12 less.
    const QString trn = "(select TrN_TrNID from CDN.TraNag where TrN_NumerPelny = 'FZ/1/" + y + "')";
    EXPECT_EQ(Num("select BZd_Kwota from CDN.BnkZdarzenia where BZd_DokumentID = " + trn + " and BZd_Kierunek = -1 "
                  "and BZd_DDfId is null"),
              12333.67);
    EXPECT_EQ(Num("select count(*) from CDN.BnkZdarzenia b join CDN.DokDefinicje d on d.DDf_DDfID = b.BZd_DDfId "
                  "where BZd_DokumentID = " + trn + " and BZd_Kwota = 12 and BZd_KwotaSys = 12 and d.DDf_Symbol = 'KW' "
                  "and BZd_Kierunek = -1 and BZd_NumerObcy = 'FRR/1/" + y + "' and BZd_Waluta = 'PLN' and "
                  "BZd_Opis = 'Potrącenie na Fundusz Promocji Owoców i Warzyw z rejestru VAT zakupu do dokumentu: FRR/1/" +
                  y + " na kwotę 12 PLN'"),
              1);
    EXPECT_EQ(Text("select BZd_ElixirO1 from CDN.BnkZdarzenia where BZd_DokumentID = " + trn + " and BZd_DDfId is null"),
              "Zapłata za FRR/1/" + y);
    EXPECT_EQ(Text("select VaN_Dokument from CDN.VatNag v join CDN.TraNag t on t.TrN_VaNId = v.VaN_VaNID "
                   "where t.TrN_NumerPelny = 'FZ/1/" + y + "'"),
              "FRR/1/" + y);
    // 250.00: nothing to deduct, still renamed. 12.50 -> 12, 13.50 -> 14,
    // in the invoice's own currency when asked to.
    EXPECT_EQ(Text("select VaN_Dokument from CDN.VatNag where VaN_Dokument = 'FRR/250'"), "FRR/250");
    EXPECT_EQ(Num("select count(*) from CDN.BnkZdarzenia where BZd_NumerObcy = 'FRR/250' and BZd_DDfId is not null"), 0);
    EXPECT_EQ(Num("select count(*) from CDN.BnkZdarzenia where BZd_Kwota = 12 and BZd_NumerObcy = 'R/1250' and "
                  "BZd_Waluta = 'EUR'"),
              1);
    EXPECT_EQ(Num("select count(*) from CDN.BnkZdarzenia where BZd_Kwota = 14 and BZd_NumerObcy = 'FRR/1350'"), 1);
    const double before = Num("select sum(BZd_Kwota) from CDN.BnkZdarzenia");
    // A second run deducts nothing, whatever the FRR number begins with.
    EXPECT_EQ(Run(RodzajFuPrOWa(), &rows), "");
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(Num("select sum(BZd_Kwota) from CDN.BnkZdarzenia"), before);
}

TEST_F(RVatPlatnosci, FailedDeductionLeavesEverythingAndTheRowListed)
{
    Exec("create trigger CDN.nie_potracenie before insert on BnkZdarzenia when new.BZd_Opis like 'Potrącenie%1350%' "
         "begin select raise(abort, 'zablokowane'); end");
    Faktura("FZ/1350", 13500.00, "FRR/1350");
    Faktura("FZ/900", 9000.00, "FRR/900", 8995.00);  // settled all but 5: 9 cannot come off
    const QString summary = Run(RodzajFuPrOWa());
    EXPECT_TRUE(summary.contains("Błąd przetwarzania dokumentu \"OBCY/FZ/1350\"")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("Błąd przetwarzania dokumentu \"OBCY/FZ/900\". Opis: \"potrącenie 9 zmniejszyłoby"));
    EXPECT_EQ(Text("select VaN_Dokument from CDN.VatNag where VaN_Dokument like 'OBCY/FZ/1350'"), "OBCY/FZ/1350");
    EXPECT_EQ(Num("select BZd_Kwota from CDN.BnkZdarzenia where BZd_DokumentID = (select TrN_TrNID from CDN.TraNag "
                  "where TrN_NumerPelny = 'FZ/1350')"),
              13500.0);
    EXPECT_EQ(Text("select BZd_ElixirO1 from CDN.BnkZdarzenia where BZd_DokumentID = (select TrN_TrNID from CDN.TraNag "
                   "where TrN_NumerPelny = 'FZ/1350')"),
              "");
    // The demo invoice went through in the same run.
    EXPECT_EQ(Num("select count(*) from CDN.VatNag where VaN_Dokument like 'FRR/1/%'"), 1);
    int rows = 0;
    Exec("drop trigger CDN.nie_potracenie");
    TRVatPlatnosciEngine e(RodzajFuPrOWa());
    e.PolaczZbazami();
    e.PokazVat();
    EXPECT_EQ(DM->AQvatnag.RecordCount(), 2);
    rows = 0;
    EXPECT_EQ(Run(RodzajFuPrOWa(), &rows).count("Błąd przetwarzania"), 1);
    EXPECT_EQ(Num("select count(*) from CDN.BnkZdarzenia where BZd_Kwota = 14 and BZd_NumerObcy = 'FRR/1350'"), 1);
}

// An invoice in euro whose VAT entry is 40.00 PLN (10.00 EUR) below it: the
// differential payment is 40.00 PLN when złoty are chosen and 10.00 EUR
// (40.00 PLN) when the schedule's currency is; its description names the
// amount it holds. Either way the schedule covers the entry, in złoty and
// in euro, and a later change of the entry is listed by what it lacks in
// each currency, never by euro and złoty added as they stand.
TEST_F(RVatPlatnosci, DifferentialPaymentOverAnEuroScheduleKeepsEachCurrency)
{
    const struct {
        bool pln;
        QString zdarzenia, opis;
    } przypadki[] = {
        {true, "EUR 250,00/1000,00 -1; PLN 40,00/40,00 1 KP", "% na kwotę -40 PLN"},
        {false, "EUR 250,00/1000,00 -1; EUR 10,00/40,00 1 KP", "% na kwotę -10 EUR"},
    };
    int n = 0;
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.pln);
        const QString numer = "FZ/EUR/" + QString::number(++n);
        FakturaEur(numer);
        int rows = 0;
        EXPECT_EQ(Run(RodzajPPL(), &rows, p.pln), "");
        EXPECT_EQ(Zdarzenia(numer), p.zdarzenia);
        EXPECT_EQ(Num("select count(*) from CDN.BnkZdarzenia where BZd_NumerObcy = 'OBCY/" + numer + "' and BZd_Opis like '" +
                      p.opis + "'"),
                  1);
        EXPECT_EQ(Brak(numer), 0.0);
        // Nothing is left to list.
        EXPECT_EQ(Run(RodzajPPL(), &rows), "");
        EXPECT_EQ(rows, 0);
    }
    // The first entry corrected to 920.00 PLN / 230.00 EUR: it lacks 40.00
    // PLN, 10.00 EUR of its schedule, whatever currency its events are in.
    Exec("update CDN.VatNag set VaN_RazemBrutto = 920, VaN_RazemBruttoWal = 230 where VaN_Dokument = 'OBCY/FZ/EUR/1'");
    TRVatPlatnosciEngine e(RodzajPPL());
    e.PolaczZbazami();
    e.PokazVat();
    ASSERT_EQ(DM->AQvatnag.RecordCount(), 1);
    EXPECT_EQ(DM->AQvatnag.AsString("VaN_Dokument"), "OBCY/FZ/EUR/1");
    EXPECT_DOUBLE_EQ(DM->AQvatnag.AsFloat("bz_vat_diff"), -40.0);
    EXPECT_DOUBLE_EQ(DM->AQvatnag.AsFloat("bz_vat_diff_wal"), -10.0);
}

// A farmer's invoice of 12 345.67 PLN paid by an event of 3 000.00 EUR: the
// deduction of 12 PLN comes off the event as 2.92 EUR at the event's own
// rate, and is written in złoty or in euro as chosen; the schedule still
// holds 3 000.00 EUR and 12 345.67 PLN.
TEST_F(RVatPlatnosci, FundDeductionOverAnEuroScheduleComesOffAtItsRate)
{
    const struct {
        bool pln;
        QString zdarzenia, opis;
    } przypadki[] = {
        {true, "EUR 2997,08/12333,67 -1; PLN 12,00/12,00 -1 KW", "% na kwotę 12 PLN"},
        {false, "EUR 2997,08/12333,67 -1; EUR 2,92/12,00 -1 KW", "% na kwotę 2.92 EUR"},
    };
    int n = 0;
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.pln);
        const QString numer = "FZ/ROL/" + QString::number(++n);
        Faktura(numer, 12345.67, "FRR/ROL/" + QString::number(n), 0, 3000.00, "EUR");
        EXPECT_EQ(Run(RodzajFuPrOWa(), nullptr, p.pln), "");
        EXPECT_EQ(Zdarzenia(numer), p.zdarzenia);
        EXPECT_EQ(Num("select count(*) from CDN.BnkZdarzenia where BZd_NumerObcy = 'FRR/ROL/" + QString::number(n) +
                      "' and BZd_Opis like '" + p.opis + "'"),
                  1);
        EXPECT_EQ(Brak(numer), 0.0);
    }
    // What is settled of an euro event is in złoty: a deduction that would
    // take the event below it is refused whole.
    Faktura("FZ/ROL/9", 12345.67, "FRR/ROL/9", 12340.00, 3000.00, "EUR");
    const QString summary = Run(RodzajFuPrOWa());
    EXPECT_TRUE(summary.contains("potrącenie 12 zmniejszyłoby zdarzenie poniżej jego rozliczonej części 12340"))
        << summary.toStdString();
    EXPECT_EQ(Zdarzenia("FZ/ROL/9"), "EUR 3000,00/12345,67 -1");
}

}  // namespace
