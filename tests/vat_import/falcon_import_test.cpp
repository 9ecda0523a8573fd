// The Falcon import against a real PostgreSQL server (the test cluster) and
// a real SQLite company: the engine over a day of sample documents, totals
// checked with psql, and the window used through its controls.
#include "tests/support/companyrules.h"
#include "core/globals.h"
#include "core/qzerror.h"
#include "core/scramble.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "tests/testsupport.h"
#include "tests/vat_import/falcon_pg.h"
#include "vat_import/falcon2vat_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class FalconImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        company = erp::InitDemoCompany(data.path() + "/optima", true);
        erp::SeedChainContractors(company.companyConnStr);
        ownDm = !DM;
        if (ownDm)
            DM = new TDM;
        DM->AC.SetConnectionString(company.companyConnStr);
        ctx.SetLogin(erp::Login::Create(company.companyConnStr, company.operatorCode));
        ctx.SetAdoConnectionString(company.companyConnStr);
        savedCtx = OptimaObj;
        OptimaObj = &ctx;
        ui = std::make_shared<ScriptedUi>();
        savedUi = SetUiService(ui);
    }
    void TearDown() override
    {
        // After the test's runs the company keeps the ERP's own rules.
        if (sprawdzRegulyFirmy)
            ExpectCompanyRulesHold(company.companyPath, "po teście");
        SetUiService(savedUi);
        OptimaObj = savedCtx;
        if (!baza.isEmpty())
            falcontest::Usun(pg, baza);
        DM->AC.Close();
        if (ownDm) {
            delete DM;
            DM = nullptr;
        }
    }
    QVariant Scalar(const QString& sql)
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QVariant() : q.Value(q.FieldNames().first());
    }
    void Engine(TFalconImport& e)
    {
        e.Rejestry = {"KRAJ", "UNIA", "POZA", "KRAJ-K", "UNIA-K", "POZA-K"};
        for (int i = 0; i < 6; ++i) {
            const QStringList a = RozbijCommaText(TFalconUstawienia::DomyslneKategorie()[i]);
            const QStringList b = RozbijCommaText(TFalconUstawienia::DomyslneKategorieStrefa()[i]);
            for (int c = 0; c < 5; ++c) {
                e.Kategorie[i][c] = a.value(c);
                e.KategorieStrefa[i][c] = b.value(c);
            }
        }
        e.Mapa = TMapaPlatnosci({{"gotówka", "gotówka"}, {"przelew", "przelew"}});
        e.ConnStrFirmy = company.companyConnStr;
        e.Polacz(pg.host, baza, pg.user, pg.password);
    }

    TempDataDir data;
    erp::DemoCompany company;
    // Off only in a test that leaves a record breaking the rules on purpose.
    bool sprawdzRegulyFirmy = true;
    TOptimaObj ctx;
    TOptimaObj* savedCtx = nullptr;
    std::shared_ptr<ScriptedUi> ui;
    std::shared_ptr<UiService> savedUi;
    bool ownDm = false;
    falcontest::Serwer pg;
    QString baza;
};

TEST_F(FalconImport, ADayOfDocumentsIntoTheSixRegisters)
{
    FALCON_SERWER(s);
    pg = s;
    baza = falcontest::Utworz(pg, falcontest::Przyklad());
    TFalconImport e;
    QStringList memo;
    e.OnMemo = [&](const QString& l) { memo << l; };
    Engine(e);
    ASSERT_TRUE(e.Odswiez("2025-03-01", ""));
    ASSERT_EQ(e.aq1.Liczba(), 10);  // other warehouse, cancelled and unreleased left out
    e.ImportujVatClick(true);
    const QString log = memo.join('\n');
    EXPECT_EQ(memo.filter("    Importowano zapis: ").size(), 9) << log.toStdString();

    auto jeden = [&](const QString& nr, const QString& kol) {
        return Scalar("select " + kol + " from CDN.VatNag where VaN_Dokument = '" + nr + "'");
    };
    // Registers by kind and country; contractors found by EAN or created.
    EXPECT_EQ(jeden("FS/1/MG", "VaN_Rejestr").toString(), "KRAJ");
    EXPECT_EQ(jeden("FS/2/MG", "VaN_Rejestr").toString(), "UNIA");
    EXPECT_EQ(jeden("FS/3/MG", "VaN_Rejestr").toString(), "POZA");
    EXPECT_EQ(jeden("KS/1/MG", "VaN_Rejestr").toString(), "KRAJ-K");
    EXPECT_EQ(jeden("FS/1/MG", "VaN_ImportAppId").toString(), "qzptx");
    EXPECT_EQ(Scalar("select k.Knt_Kod from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID "
                     "where v.VaN_Dokument = 'FS/1/MG'").toString(),
              "HURT-1001");
    EXPECT_EQ(Scalar("select count(*) from CDN.Kontrahenci where Knt_Kod in ('EAN2001', 'EAN3001')").toInt(), 2);
    EXPECT_EQ(jeden("FS/2/MG", "VaN_Export").toInt(), 3);  // the created EU contractor's kind
    EXPECT_EQ(jeden("FS/1/MG", "VaN_Export").toInt(), 0);
    // Corrections: with its sale, and without one after it.
    EXPECT_EQ(jeden("KS/1/MG", "VaN_Korekta || '/' || VaN_KorektaDo").toString(), "1/FS/1/MG");
    EXPECT_EQ(jeden("KS/2/MG", "VaN_Korekta || '/' || VaN_KorektaDo").toString(), "1/");
    EXPECT_DOUBLE_EQ(jeden("KS/1/MG", "VaN_RazemNetto").toDouble(), -40.0);
    // Categories by goods class, transport, scrap and the eco zone.
    auto kat = [&](const QString& nr, double stawka, double netto) {
        return Scalar("select k.Kat_KodSzczegol from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID "
                      "left join CDN.Kategorie k on k.Kat_KatID = t.VaT_KatID where v.VaN_Dokument = '" + nr +
                      "' and t.VaT_Stawka = " + QString::number(stawka) + " and t.VaT_NettoSys = " +
                      QString::number(netto))
            .toString();
    };
    EXPECT_EQ(kat("FS/1/MG", 8, 200), "702-1");
    EXPECT_EQ(kat("FS/1/MG", 23, 150), "730-1");
    EXPECT_EQ(kat("FS/1/MG", 23, 10), "760-5");
    EXPECT_EQ(kat("FS/1/MG", 23, 40), "700-1");
    EXPECT_EQ(kat("FS/7/MG", 23, 10), "");
    EXPECT_TRUE(log.contains("Nieznana klasa towaru \"Z\""));
    EXPECT_EQ(jeden("FS/1/MG", "VaN_SplitPay").toInt(), 1);
    // Rate -2: not subject, 0 %.
    EXPECT_EQ(Scalar("select t.VaT_Flaga || '/' || t.VaT_Stawka from CDN.VatTab t join CDN.VatNag v on "
                     "v.VaN_VaNID = t.VaT_VaNID where v.VaN_Dokument = 'FS/3/MG'").toString().left(3),
              "4/0");
    // EUR in net mode: the currency amounts divided by the rate, the home amounts kept.
    EXPECT_EQ(jeden("FS/4/MG", "VaN_Waluta").toString(), "EUR");
    EXPECT_EQ(jeden("FS/4/MG", "VaN_TrybNettoVAT").toInt(), 1);
    EXPECT_NEAR(jeden("FS/4/MG", "VaN_KursL").toDouble(), 4.321, 1e-9);
    EXPECT_NEAR(Scalar("select t.VaT_Netto from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID "
                       "where v.VaN_Dokument = 'FS/4/MG'").toDouble(), 100.0, 0.005);
    EXPECT_EQ(jeden("FS/5/MG", "VaN_Waluta").toString(), "");  // the next document takes nothing over
    EXPECT_EQ(jeden("FS/5/MG", "VaN_TrybNettoVAT").toInt(), 0);
    EXPECT_EQ(jeden("FS/6/MG", "VaN_TrybNettoVAT").toInt(), 0);
    EXPECT_EQ(jeden("FS/6/MG", "VaN_Waluta").toString(), "EUR");
    // EUR without net mode: Falcon's amounts are in EUR, and PLN is at the
    // rate (100.00 EUR at 4.321 is 432.10 PLN, never 100.00 PLN).
    EXPECT_EQ(Scalar("select printf('%.2f/%.2f/%.2f/%.2f', t.VaT_Netto, t.VaT_VAT, t.VaT_NettoSys, t.VaT_VATSys) "
                     "from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID where v.VaN_Dokument = "
                     "'FS/6/MG'").toString(),
              "100.00/23.00/432.10/99.38");
    EXPECT_EQ(jeden("FS/6/MG", "printf('%.2f/%.2f/%.2f/%.2f', VaN_RazemNettoWal, VaN_RazemBruttoWal, "
                                "VaN_RazemNetto, VaN_RazemBrutto)").toString(),
              "100.00/123.00/432.10/531.48");
    // Net mode keeps Falcon's PLN amounts as they are.
    EXPECT_EQ(jeden("FS/4/MG", "printf('%.2f/%.2f', VaN_RazemNetto, VaN_RazemVAT)").toString(), "432.10/99.38");
    // A cent of rounding goes into the first line, into its VAT where
    // Falcon's header has it (10.05 + 2.32), so that the line's gross stays
    // its net plus its VAT; five zloty fail the document.
    EXPECT_EQ(jeden("FS/5/MG", "VaN_KategoriaOpis").toString(), "Uwaga: różnica kwoty BruttoWal: 0.01");
    EXPECT_EQ(jeden("FS/5/MG", "printf('%.2f/%.2f/%.2f', VaN_RazemNetto, VaN_RazemVAT, VaN_RazemBrutto)").toString(),
              "10.05/2.32/12.37");
    EXPECT_FALSE(jeden("FS/8/MG", "count(*)").toInt());
    EXPECT_TRUE(log.contains("Nie udało się dodać zapisu do R.Vat \"FS/8/MG\". Opis: \"Różnica kwoty brutto"));
    // JPK_V7: GTU codes of the goods and the contractor's procedure.
    auto kody = [&](const QString& nr) {
        return Scalar("select group_concat(k.KV7_Kod) from (select k.KV7_Kod from CDN.DokKodyJPKV7 d join "
                      "CDN.KodyJPKV7 k on k.KV7_KV7ID = d.DKV7_KV7ID join CDN.VatNag v on v.VaN_VaNID = "
                      "d.DKV7_ParentID where v.VaN_Dokument = '" + nr + "' order by k.KV7_Kod) k")
            .toString();
    };
    // Split payment: the ERP attaches "MPP" on save and the import takes it off.
    EXPECT_EQ(kody("FS/1/MG"), "GTU_03,GTU_12,TP");
    EXPECT_TRUE(log.contains("    Usunięto procedurę MPP z JPKV7"));

    // psql reads the same totals from Falcon.
    for (const char* nr : {"FS/1", "FS/2", "FS/3", "KS/1", "KS/2", "FS/6", "FS/7"}) {
        const double brutto =
            falcontest::Psql(pg, baza, "select netto + vat from fak where nr_rach = '" + QString(nr) + "'").toDouble();
        EXPECT_DOUBLE_EQ(jeden(QString(nr) + "/MG", "VaN_RazemBruttoWal").toDouble(), brutto) << nr;
    }
    EXPECT_DOUBLE_EQ(jeden("FS/4/MG", "round(VaN_RazemBruttoWal, 2)").toDouble(),
                     falcontest::Psql(pg, baza, "select wal_netto + wal_vat from fak where numer = 106").toDouble());
}

TEST_F(FalconImport, ALongListIsReadAheadByAFewQueriesWithEveryDocumentItsOwnRows)
{
    FALCON_SERWER(s);
    pg = s;
    // More documents than one read-ahead takes, three contractors in turn,
    // and at the end a return of the first sale (read in the first batch).
    const int n = TFalconImport::kOkno + 4;
    QStringList sql;
    const int kontrahenci[3] = {1001, 2001, 3001};
    for (int i = 1; i < n; ++i) {
        const QString vat = QString::number(i * 0.23, 'f', 2);
        sql << QString("insert into fak (numer, nr_rach, dop, data, typ, ilpoz, f_plat, netto, vat, kl, exp, mg, anul, "
                       "zatw) values (%1, 'L/%2', 'M', '2025-03-03', 'WZ', 2, 'gotówka', %2.00, %3, %4, '', '01', "
                       "false, '+')")
                   .arg(1000 + i).arg(i).arg(vat).arg(kontrahenci[i % 3])
            << QString("insert into poz values (%1, 1, 1, %2.00, 23, %3, 0), (%1, 2, 2, 0.00, 8, 0.00, 0)")
                   .arg(1000 + i).arg(i).arg(vat);
    }
    sql << QString("insert into fak (numer, nr_rach, dop, data, typ, ilpoz, f_plat, netto, vat, kl, exp, mg, anul, "
                   "zatw) values (%1, 'LK/1', 'M', '2025-03-03', 'ZW', 1, 'gotówka', -5.00, -1.15, 1001, '', '01', "
                   "false, '+')").arg(1000 + n)
        << QString("insert into fakflow values (1001, %1)").arg(1000 + n)
        << QString("insert into poz values (%1, 1, 1, 5.00, 23, 1.15, 0)").arg(1000 + n);
    baza = falcontest::Utworz(pg, sql);
    TFalconImport e;
    QStringList memo;
    e.OnMemo = [&](const QString& l) { memo << l; };
    Engine(e);
    ASSERT_TRUE(e.Odswiez("2025-03-03", ""));
    ASSERT_EQ(e.aq1.Liczba(), n);
    e.ImportujVatClick(true);
    EXPECT_EQ(memo.filter("    Importowano zapis: ").size(), n) << memo.join('\n').toStdString();
    // The list, then lines, codes, contractors and corrected documents by
    // one query each per read-ahead: not three or more per document.
    EXPECT_LE(e.Zapytania, 1 + 2 * 6);
    // Each document has its own lines, on both sides of the read-ahead's end.
    for (int i : {1, 2, TFalconImport::kOkno - 1, TFalconImport::kOkno, TFalconImport::kOkno + 1, n - 1}) {
        const QString nr = "L/" + QString::number(i) + "/M";
        EXPECT_DOUBLE_EQ(Scalar("select VaN_RazemNetto from CDN.VatNag where VaN_Dokument = '" + nr + "'").toDouble(),
                         double(i))
            << nr.toStdString();
        EXPECT_EQ(Scalar("select count(*) from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID where "
                         "v.VaN_Dokument = '" + nr + "'").toInt(),
                  2)
            << nr.toStdString();
    }
    EXPECT_EQ(Scalar("select VaN_Rejestr from CDN.VatNag where VaN_Dokument = 'L/2/M'").toString(), "POZA");
    EXPECT_EQ(Scalar("select VaN_Korekta || '/' || VaN_KorektaDo || '/' || VaN_RazemNetto from CDN.VatNag where "
                     "VaN_Dokument = 'LK/1/M'").toString(),
              "1/L/1/M/-5");
    // The goods' and the contractor's JPK_V7 codes of a document of the second read-ahead.
    EXPECT_GT(Scalar("select count(*) from CDN.DokKodyJPKV7").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from CDN.DokKodyJPKV7 d join CDN.VatNag v on v.VaN_VaNID = d.DKV7_ParentID "
                     "where v.VaN_Dokument = 'L/" + QString::number(TFalconImport::kOkno + 1) + "/M'").toInt(),
              Scalar("select count(*) from CDN.DokKodyJPKV7 d join CDN.VatNag v on v.VaN_VaNID = d.DKV7_ParentID "
                     "where v.VaN_Dokument = 'L/" + QString::number(TFalconImport::kOkno - 2) + "/M'").toInt());
}

// Two customers the ERP lacks, whose contractors cannot be made (their codes
// are taken), with one number on one day and one gross: both documents are
// booked on the contractor without data, each keeping its customer's tax id,
// and a second run finds both.
TEST_F(FalconImport, TwinsOfTwoCustomersWhoseCodesAreTakenAreBothRefusedNamingTheHolder)
{
    FALCON_SERWER(s);
    pg = s;
    QStringList sql = {"insert into custom (numer, skr, kod, nazwa, miasto, ulica, tel, email, nip_kraj, nip, ue, "
                       "jpkpp_list) values (4001, 'A', '90-001', 'Klient A', 'Łódź', 'Ulica 1', '', '', 'PL', "
                       "'521-300-37-00', false, null), (4002, 'B', '90-001', 'Klient B', 'Łódź', 'Ulica 2', '', '', "
                       "'PL', '7777777777', false, null)"};
    for (int kl : {4001, 4002})
        sql << QString("insert into fak (numer, nr_rach, dop, data, typ, ilpoz, f_plat, netto, vat, kl, exp, mg, anul, "
                       "zatw) values (%1, 'FS/20', 'MG', '2025-03-04', 'WZ', 1, 'gotówka', 100.00, 23.00, %2, '', '01', "
                       "false, '+')")
                   .arg(kl + 1000).arg(kl)
            << QString("insert into poz values (%1, 1, 1, 100.00, 23, 23.00, 0)").arg(kl + 1000);
    baza = falcontest::Utworz(pg, sql);
    {
        auto sesja = erp::Login::Create(company.companyConnStr, company.operatorCode)->CreateSession();
        auto kontrahenci = sesja->CreateObject("CDN.Kontrahenci");
        for (const char* kod : {"EAN4001", "EAN4002"}) {
            auto k = kontrahenci->AddNew();
            k->Set("Akronim", QString(kod));
            k->Set("Nazwa1", "Inny kontrahent " + QString(kod));
            k->Set("NipE", "1111111111");
        }
        sesja->Save();
    }
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TFalconImport e;
        QStringList memo;
        e.OnMemo = [&](const QString& l) { memo << l; };
        Engine(e);
        ASSERT_TRUE(e.Odswiez("2025-03-04", ""));
        ASSERT_EQ(e.aq1.Liczba(), 2);
        e.ImportujVatClick(true);
        // The code each customer would get is another contractor's: both
        // documents are refused naming it, never booked on the contractor
        // without data, on every run.
        EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 0) << memo.join('\n').toStdString();
        EXPECT_EQ(e.Rozliczenie.JuzBylo(), 0) << memo.join('\n').toStdString();
        ASSERT_EQ(e.Rozliczenie.ListaOdrzuconych().size(), 2) << memo.join('\n').toStdString();
        for (const auto& p : e.Rozliczenie.ListaOdrzuconych())
            EXPECT_TRUE(p.Powod.contains("ma już w Optimie kontrahent \"EAN400") && p.Powod.contains("(NIP 1111111111)"))
                << p.Powod.toStdString();
        EXPECT_EQ(Scalar("select count(*) from CDN.VatNag where VaN_Dokument = 'FS/20/MG'").toInt(), 0);
    }
}

TEST_F(FalconImport, EachGoodsCodeIsAttachedOnceWhetherTheCodesGridShowsAllGoodsOrOnlyCoded)
{
    FALCON_SERWER(s);
    pg = s;
    // Two like documents, each with goods with a code (1: GTU 3, 3: GTU 12,
    // 1 again), without one (2) and a line of goods Falcon no longer has
    // (99: no line of the entry either).
    QStringList sql;
    for (int d : {1, 2})
        sql << QString("insert into fak (numer, nr_rach, dop, data, typ, ilpoz, f_plat, netto, vat, kl, exp, mg, anul, "
                       "zatw) values (%1, 'G/%2', 'M', '2025-03-05', 'WZ', 5, 'gotówka', 40.00, 9.20, 1001, '', '01', "
                       "false, '+')").arg(500 + d).arg(d)
            << QString("insert into poz values (%1, 1, 1, 10.00, 23, 2.30, 0), (%1, 2, 2, 10.00, 23, 2.30, 0), "
                       "(%1, 3, 3, 10.00, 23, 2.30, 0), (%1, 4, 1, 10.00, 23, 2.30, 0), "
                       "(%1, 5, 99, 10.00, 23, 2.30, 0)").arg(500 + d);
    baza = falcontest::Utworz(pg, sql);
    const struct {
        bool tylkoJpk;
        const char* numer;
        const char* dokument;
        int wierszeSiatki;  // rows of the goods' codes grid
    } przypadki[] = {{true, "501", "G/1/M", 2}, {false, "502", "G/2/M", 4}};
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.dokument);
        TFalconImport e;
        QStringList memo;
        e.OnMemo = [&](const QString& l) { memo << l; };
        Engine(e);
        e.TylkoJpk = p.tylkoJpk;
        ASSERT_TRUE(e.Odswiez("2025-03-05", p.numer));
        EXPECT_EQ(e.aq6.Liczba(), p.wierszeSiatki);
        e.ImportujVatClick(true);
        EXPECT_EQ(memo.filter("    Dodaję GTU JPKV7: ").join('|'),
                  "    Dodaję GTU JPKV7: \"GTU_03\"|    Dodaję GTU JPKV7: \"GTU_12\"")
            << memo.join('\n').toStdString();
        EXPECT_EQ(Scalar("select group_concat(k.KV7_Kod) from (select k.KV7_Kod from CDN.DokKodyJPKV7 d join "
                         "CDN.KodyJPKV7 k on k.KV7_KV7ID = d.DKV7_KV7ID join CDN.VatNag v on v.VaN_VaNID = "
                         "d.DKV7_ParentID where v.VaN_Dokument = '" + QString(p.dokument) + "' order by k.KV7_Kod) k")
                      .toString(),
                  "GTU_03,GTU_12,TP");
    }
}

TEST_F(FalconImport, AnEmptyRegisterFailsTheDocumentAndSeventeenRunWithRenewal)
{
    FALCON_SERWER(s);
    pg = s;
    QStringList sql;
    for (int i = 1; i <= 17; ++i) {
        sql << QString("insert into fak (numer, nr_rach, dop, data, typ, ilpoz, f_plat, netto, vat, kl, exp, mg, "
                       "anul, zatw) values (%1, 'A/%1', 'M', '2025-03-02', 'WZ', 1, 'gotówka', 10.00, 2.30, 1001, "
                       "'', '01', false, '+')")
                   .arg(200 + i)
            << QString("insert into poz values (%1, 1, 1, 10.00, 23, 2.30, 0)").arg(200 + i);
    }
    baza = falcontest::Utworz(pg, sql);
    TFalconImport e;
    QStringList memo;
    e.OnMemo = [&](const QString& l) { memo << l; };
    Engine(e);
    e.Rejestry[0].clear();
    ASSERT_TRUE(e.Odswiez("2025-03-02", "201"));
    e.ImportujVatClick(false);
    EXPECT_EQ(memo.filter("Nie udało się dodać zapisu do R.Vat \"A/201/M\". Opis: \"Nie wybrano rejestru VAT nr 1").size(),
              1);
    EXPECT_EQ(Scalar("select count(*) from CDN.VatNag where VaN_Dokument like 'A/%'").toInt(), 0);

    e.Rejestry[0] = "KRAJ";
    ASSERT_TRUE(e.Odswiez("2025-03-02", ""));
    int sesje = 0;
    std::shared_ptr<erp::Session> ostatnia;
    e.OnPump = [&] {
        if (e.Sesja != ostatnia) {
            ostatnia = e.Sesja;
            ++sesje;
        }
    };
    e.ImportujVatClick(true);
    EXPECT_EQ(Scalar("select count(*) from CDN.VatNag where VaN_Dokument like 'A/%'").toInt(), 17);
    EXPECT_EQ(sesje, 2);  // a fresh session before the 16th document
    // A date that is no date leaves the list closed.
    memo.clear();
    EXPECT_FALSE(e.Odswiez("2025-02-30", ""));
    EXPECT_FALSE(e.aq1.Otwarty);
    EXPECT_EQ(memo.filter("Nieprawidłowa data do importu: \"2025-02-30\"").size(), 1);
}

TEST(FalconFormat, CurrencyMarkAndCommaText)
{
    struct C {
        const char* exp;
        bool netto;
        const char* waluta;
        double kurs;
        bool ok;
    };
    for (const C& c : {C{"NEUR4.3210", true, "EUR", 4.321, true}, C{"nEUR4.3210", true, "EUR", 4.321, true},
                       C{" EUR4.3210", false, "EUR", 4.321, true}, C{"N", false, "", 0, false},
                       C{"", false, "", 0, false}, C{"NEURabc", true, "EUR", 0, false},
                       C{"NUSD  1.5  ", true, "USD", 1.5, true}, C{"NEUR0", true, "EUR", 0, false}}) {
        const TZnakWaluty z = CzytajExp(c.exp);
        EXPECT_EQ(z.Netto, c.netto) << c.exp;
        EXPECT_EQ(z.Waluta, c.waluta) << c.exp;
        EXPECT_EQ(z.KursPoprawny, c.ok) << c.exp;
        EXPECT_DOUBLE_EQ(z.Kurs, c.kurs) << c.exp;
    }
    struct T {
        const char* tekst;
        QStringList komorki;
    };
    for (const T& t : {T{"730-1,703-1,700-1,702-1,760-5", {"730-1", "703-1", "700-1", "702-1", "760-5"}},
                       T{"a,b", {"a", "b"}}, T{"\"a b\",\"c,d\",\"e\"\"f\"", {"a b", "c,d", "e\"f"}},
                       T{"a,,b", {"a", "", "b"}}, T{"a b", {"a", "b"}}, T{"", {}}}) {
        EXPECT_EQ(RozbijCommaText(t.tekst), t.komorki) << t.tekst;
    }
    for (const QStringList& k : {QStringList{"a b", "c,d", "e\"f", "", "x"}, QStringList{"730-1", "703-1"}})
        EXPECT_EQ(RozbijCommaText(ZlozCommaText(k)), k);
}

TEST_F(FalconImport, SettingsFileRoundTripAndDefaults)
{
    TFalconUstawienia d;
    QString blad;
    EXPECT_FALSE(d.Wczytaj(blad));
    EXPECT_FALSE(blad.isEmpty());
    EXPECT_EQ(d.baza, "opsdb");
    EXPECT_EQ(d.uzytkownik, "postgres");
    TFalconUstawienia u;
    u.serwer = "/tmp/gniazdo";
    u.haslo = "ta%USR%jne;x";
    for (int i = 0; i < 6; ++i) {
        u.rejestry[i] = "R" + QString::number(i);
        u.kategorie[i] = "k" + QString::number(i) + ",x";
        u.kategorieStrefa[i] = "s" + QString::number(i);
    }
    ASSERT_TRUE(u.Zapisz());
    QFile f(TFalconUstawienia::Sciezka());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines[3], ScrambleStr(u.haslo));
    EXPECT_EQ(lines[15], "k5,x");
    EXPECT_EQ(lines[21], "s5");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(TFalconUstawienia::Sciezka()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    TFalconUstawienia r;
    ASSERT_TRUE(r.Wczytaj(blad));
    EXPECT_EQ(r.haslo, u.haslo);
    EXPECT_EQ(r.serwer, u.serwer);
    EXPECT_EQ(r.rejestry, u.rejestry);
    EXPECT_EQ(r.kategorie, u.kategorie);
    EXPECT_EQ(r.kategorieStrefa, u.kategorieStrefa);
}

// The driver's text of a failed read reaches the person after a Polish
// sentence, in the memo and the log.
TEST_F(FalconImport, AFailedReadIsLedByAPolishSentence)
{
    FALCON_SERWER(s);
    pg = s;
    baza = falcontest::Utworz(pg, falcontest::Przyklad());
    falcontest::Wykonaj(pg, baza, {"drop table fakflow"});
    TFalconImport e;
    QStringList memo;
    e.OnMemo = [&](const QString& l) { memo << l; };
    Engine(e);
    EXPECT_THROW(
        {
            try {
                e.Odswiez("", "");
            } catch (const QzError& ex) {
                EXPECT_TRUE(ex.Message().startsWith("Błąd odczytu z bazy Falcon: ")) << ex.Message().toStdString();
                EXPECT_TRUE(ex.Message().contains("fakflow")) << ex.Message().toStdString();
                throw;
            }
        },
        QzError);

    TFalconUstawienia u;
    u.serwer = pg.host;
    u.baza = baza;
    u.uzytkownik = pg.user;
    u.haslo = pg.password;
    ASSERT_TRUE(u.Zapisz());
    TFrmFalcon2Vat f;
    f.show();
    f.edata->clear();
    QTest::mouseClick(f.Odswiez_dokumenty_btn, Qt::LeftButton);
    const QString m = f.Memo2->toPlainText();
    EXPECT_TRUE(m.contains("Błąd odczytu z bazy Falcon: ")) << m.toStdString();
    EXPECT_TRUE(data.LogLines().join('\n').contains("Błąd odczytu z bazy Falcon: "));
    EXPECT_FALSE(f.Importuj_dok->isEnabled());
}

TEST_F(FalconImport, WindowUsedThroughItsControls)
{
    FALCON_SERWER(s);
    pg = s;
    baza = falcontest::Utworz(pg, falcontest::Przyklad());
    {
        TFalconUstawienia u;
        u.serwer = pg.host;
        u.baza = baza;
        u.uzytkownik = pg.user;
        u.haslo = pg.password;
        u.rejestry = {"SPRZEDAŻ", "SPRZEDAŻ", "SPRZEDAŻ", "SPRZEDAŻ", "SPRZEDAŻ", "BRAK"};
        u.kategorie[1] = "T2,U2";
        ASSERT_TRUE(u.Zapisz());
    }
    TFrmFalcon2Vat f;
    f.show();
    const QString memo0 = f.Memo2->toPlainText();
    EXPECT_TRUE(memo0.contains("ACFalcon.connected!")) << memo0.toStdString();
    EXPECT_FALSE(memo0.contains(pg.password));
    EXPECT_EQ(f.lkRej[0]->currentText(), "SPRZEDAŻ");
    EXPECT_EQ(f.lkRej[5]->currentIndex(), -1);
    EXPECT_TRUE(memo0.contains("Nie odnaleziono pozycji \"BRAK\" na liście lkRejVatPozaUniKor"));
    EXPECT_EQ(f.sgkats->item(1, 1)->text(), "U2");
    EXPECT_EQ(f.sgkats->item(1, 2)->text(), "");
    EXPECT_EQ(f.sgkats->item(0, 4)->text(), "760-5");
    EXPECT_EQ(f.sgkatsStrefa->item(0, 0)->text(), "*730-1");
    EXPECT_FALSE(f.Importuj_dok->isEnabled());

    // Double clicks: the document number shows the JPK grid, the log the query texts.
    QTest::mouseDClick(f.enumer, Qt::LeftButton);
    EXPECT_TRUE(f.DBGrid3->isVisible());
    EXPECT_TRUE(f.ck_jpkonly->isVisible());
    QTest::mouseDClick(f.Memo2->viewport(), Qt::LeftButton);
    EXPECT_TRUE(f.fa_sql->isVisible());
    EXPECT_TRUE(f.fa_sql->toPlainText().startsWith("SELECT fak.numrec as fak_id"));
    QTest::mouseDClick(f.Memo2->viewport(), Qt::LeftButton);
    EXPECT_FALSE(f.poz_sql->isVisible());
    // The demo company's transfer form has the plain name.
    f.MapaPlatnosci->item(1, 1)->setText("przelew");
    f.edata->clear();
    QTest::keyClicks(f.edata, "2025-03-01");
    QTest::mouseClick(f.Odswiez_dokumenty_btn, Qt::LeftButton);
    ASSERT_EQ(f.dbg1->rowCount(), 10);
    EXPECT_TRUE(f.Importuj_dok->isEnabled());
    EXPECT_GT(f.dbg2->rowCount(), 0);
    // One click imports the current document and moves to the next.
    QTest::mouseClick(f.Importuj_dok, Qt::LeftButton);
    EXPECT_EQ(Scalar("select count(*) from CDN.VatNag where VaN_Dokument = 'FS/1/MG'").toInt(), 1)
        << f.Memo2->toPlainText().toStdString();
    EXPECT_EQ(f.dbg1->currentRow(), 1);
    // Enter in a grid does the same.
    QTest::keyClick(f.dbg1, Qt::Key_Return);
    EXPECT_EQ(Scalar("select count(*) from CDN.VatNag where VaN_Dokument = 'FS/2/MG'").toInt(), 1);
    // With "Importuj po kolei" the rest follow, and the refresh button hides.
    f.cbAutomat->setChecked(true);
    EXPECT_FALSE(f.Odswiez_dokumenty_btn->isVisible());
    QTest::mouseClick(f.Importuj_dok, Qt::LeftButton);
    EXPECT_TRUE(f.Memo2->toPlainText().contains("Przetwarzanie zakończone."));
    EXPECT_EQ(Scalar("select count(*) from CDN.VatNag where VaN_Rejestr = 'SPRZEDAŻ' and VaN_ImportAppId = 'qzptx'")
                  .toInt(),
              9);  // all but FS/8
}

}  // namespace
