// The VAT_R import end to end on a real SQLite company database made by the
// ERP stand-in, with a file written in the Mazovia code page.
#include "tests/support/companyrules.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/testsupport.h"
#include "vat_import/vatr2vat.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// One VAT_R line: fields 1..60 (as given, the rest "0"), then rate groups.
QByteArray VatRLine(const QMap<int, QByteArray>& fields, const QList<QByteArray>& groups)
{
    QList<QByteArray> f;
    for (int i = 1; i <= 60; ++i)
        f << fields.value(i, "0");
    f += groups;
    return f.join(',');
}

// "Łódzka Spółdzielnia" in the Mazovia code page.
const QByteArray kNazwaMazovia = "\x9C\xA2" "dzka Sp\xA2\x92" "dzielnia";

class VatRImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        company = erp::InitDemoCompany(data.path() + "/optima", true);
        ownDm = !DM;
        if (ownDm)
            DM = new TDM;
        DM->AC.SetConnectionString(company.companyConnStr);
        login = erp::Login::Create(company.companyConnStr, company.operatorCode);

        // A contractor the ERP knows and an entry already in the register.
        auto s = login->CreateSession();
        auto knt = s->CreateObject("CDN.Kontrahenci")->AddNew();
        knt->Set("Akronim", "ABC");
        knt->Set("Nazwa1", "ABC Sp. z o.o.");
        knt->Set("NipE", "1234563218");
        s->Save();
        auto vat = s->CreateObject("CDN.RejestryVat")->AddNew();
        vat->Set("Rejestr", "SPRZEDAŻ");
        vat->Set("Typ", 2);
        vat->Set("Dokument", "FV/2/2025");
        vat->Set("DataWys", QDate(2025, 3, 1));
        vat->Set("DataZap", QDate(2025, 3, 1));
        vat->Set("Podmiot", erp::ToVariant(knt));
        auto el = erp::CallMethod(vat->Get("Elementy"), "AddNew");
        erp::SetProperty(el, "Stawka", 23.0);
        erp::SetProperty(el, "Netto", "100.00");
        erp::SetProperty(el, "VAT", "23.00");
        s->Save();
    }
    void TearDown() override
    {
        // After the test's runs the company keeps the ERP's own rules.
        if (sprawdzRegulyFirmy)
            ExpectCompanyRulesHold(company.companyPath, "po teście");
        DM->AC.Close();
        if (ownDm) {
            delete DM;
            DM = nullptr;
        }
    }

    QString WriteFile(const QList<QByteArray>& lines)
    {
        const QString path = data.path() + "/vat_r.txt";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines.join("\r\n") + "\r\n");
        return path;
    }

    int Count(const QString& sql)
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL(sql);
        q.Open();
        return q.Value(q.FieldNames().first()).toInt();
    }

    QStringList Run(TVatRImport& e, const QString& file, bool blokada)
    {
        QStringList memo;
        e.OnMemo = [&](const QString& l) { memo << l; };
        e.SetLogin(login);
        e.WczytajPlik(file);
        EXPECT_TRUE(e.SprawdzLiczbePol());
        EXPECT_EQ(e.RejestryWPliku(), (QStringList{"S1", "S2"}));
        EXPECT_EQ(e.Importuj("S1", "SPRZEDAŻ", 2, blokada, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR())),
                  TVatRImport::Wynik::Zakonczono);
        return memo;
    }

    TempDataDir data;
    erp::DemoCompany company;
    // Off only in a test that leaves a record breaking the rules on purpose.
    bool sprawdzRegulyFirmy = true;
    std::shared_ptr<erp::Login> login;
    bool ownDm = false;
};

TEST_F(VatRImport, ImportsNewSkipsDuplicateAndFailsUnknownPaymentForm)
{
    const QByteArray g23 = "2,23.00,100.00,23.00";
    const QList<QByteArray> lines = {
        // A new contractor, payment 3 (przelew), two rates.
        VatRLine({{1, "1"}, {2, "S1"}, {3, "25/03/01"}, {4, "25/02/28"}, {6, "FV/1/2025"}, {9, "0"},
                  {14, "\"" + kNazwaMazovia + "\""}, {16, "Piotrkowska 1/2"}, {17, "90-001"},
                  {18, "\x9C\xA2" "d\xA6"}, {19, "521-300-37-00"}, {38, "3"}, {39, "25/03/15"}},
                 {g23, "1,0.00,50.00,0.00", "0,0.00,0.00,0.00", "2,8.00,999.00,1.00"}),
        // A line of another source register is passed over.
        VatRLine({{2, "S2"}, {3, "25/03/01"}, {4, "25/03/01"}, {6, "X/1"}, {39, "25/03/01"}}, {g23}),
        // The entry that is already in the register.
        VatRLine({{1, "2"}, {2, "S1"}, {3, "25/03/01"}, {4, "25/03/01"}, {6, "FV/2/2025"}, {19, "1234563218"},
                  {38, "1"}, {39, "25/03/01"}}, {g23}),
        // Payment 2 maps to "czek", which the ERP does not have.
        VatRLine({{1, "3"}, {2, "S1"}, {3, "25/03/02"}, {4, "25/03/02"}, {6, "FV/3/2025"}, {19, "1234563218"},
                  {38, "2"}, {39, "25/03/02"}}, {g23}),
    };
    const QString file = WriteFile(lines);

    const int before = Count("select count(*) from CDN.VatNag");
    TVatRImport first;
    const QStringList memo = Run(first, file, true);

    EXPECT_EQ(Count("select count(*) from CDN.VatNag"), before + 1);
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Kod = 'VAT5213003700' and "
                    "Knt_Nazwa1 = 'Łódzka Spółdzielnia' and Knt_Miasto = 'Łódź' and Knt_Nip = '5213003700'"),
              1);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID "
                    "where v.VaN_Dokument = 'FV/1/2025' and k.Knt_Kod = 'VAT5213003700' and v.VaN_Typ = 2 "
                    "and v.VaN_Rejestr = 'SPRZEDAŻ' and v.VaN_RazemNetto = 1149 and v.VaN_RazemVAT = 24"),
              1);
    // The all-zero group is passed over; the 8 % group after it is booked.
    EXPECT_EQ(Count("select count(*) from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID "
                    "where v.VaN_Dokument = 'FV/1/2025'"),
              3);
    EXPECT_EQ(Count("select count(*) from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID "
                    "where v.VaN_Dokument = 'FV/1/2025' and t.VaT_Stawka = 8 and t.VaT_Netto = 999"),
              1);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument = 'FV/3/2025'"), 0);

    EXPECT_TRUE(memo.contains("Dodano kontrahenta \"Łódzka Spółdzielnia\" (nip:  5213003700) Kod: \"VAT5213003700\""));
    EXPECT_TRUE(memo.contains("Pominięto zdublowany zapis:SPRZEDAŻ, 1234563218, \"FV/2/2025\""));
    EXPECT_TRUE(memo.contains("Dodano \"23\"  z flagą: 2 jako 23 z flagą: 2"));
    EXPECT_TRUE(memo.contains("Dodano \"0\"  z flagą: 1 jako 0 z flagą: 1"));
    const auto failed = memo.filter("Nie udało się dodać zapisu do R.Vat \"FV/3/2025\". Opis: \"");
    EXPECT_EQ(failed.size(), 1) << memo.join('\n').toStdString();
    EXPECT_EQ(memo.filter("Importowano dokument: ").size(), 1);
    EXPECT_EQ(memo.first(), "Wczytano plik. Ilość linii:4");
    EXPECT_TRUE(memo.contains("...odnawiam sesję..."));
    // Every log line also reached the program log.
    EXPECT_EQ(data.LogLines().filter("Pominięto zdublowany zapis:").size(), 1);

    // A second run with duplicate blocking writes nothing new.
    TVatRImport second;
    const QStringList memo2 = Run(second, file, true);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag"), before + 1);
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Kod = 'VAT5213003700'"), 1);
    EXPECT_EQ(memo2.filter("Pominięto zdublowany zapis:").size(), 2);
}

TEST_F(VatRImport, DuplicateBlockingComparesTaxIdsInOneForm)
{
    // The contractor's displayed tax id holds dashes, as it usually does;
    // the file writes it with dashes, without them, or with the country
    // prefix. Each second import is a duplicate.
    {
        auto s = login->CreateSession();
        auto knt = s->CreateObject("CDN.Kontrahenci")->AddNew();
        knt->Set("Akronim", "PIEKARNIA");
        knt->Set("Nazwa1", "Piekarnia Złoty Kłos");
        knt->Set("NipE", "796-000-34-87");
        s->Save();
    }
    auto linia = [](const QByteArray& numer, const QByteArray& nip) {
        return VatRLine({{2, "S1"}, {3, "25/03/01"}, {4, "25/03/01"}, {6, numer}, {19, nip}, {38, "1"},
                         {39, "25/03/01"}},
                        {"2,23.00,100.00,23.00"});
    };
    const QString file = WriteFile({linia("FS/1/03/2025", "796-000-34-87"), linia("FSK/1/03/2025", "7960003487"),
                                    linia("FS/2/03/2025", "PL 796 000 34 87")});
    for (int run = 0; run < 2; ++run) {
        TVatRImport e;
        QStringList memo;
        e.OnMemo = [&](const QString& l) { memo << l; };
        e.SetLogin(login);
        e.WczytajPlik(file);
        ASSERT_EQ(e.Importuj("S1", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR())),
                  TVatRImport::Wynik::Zakonczono);
        EXPECT_EQ(memo.filter("Pominięto zdublowany zapis:").size(), run == 0 ? 0 : 3) << memo.join('\n').toStdString();
    }
    for (const char* numer : {"FS/1/03/2025", "FSK/1/03/2025", "FS/2/03/2025"})
        EXPECT_EQ(Count(QString("select count(*) from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID "
                                "where v.VaN_Dokument = '%1' and k.Knt_Kod = 'PIEKARNIA'")
                            .arg(numer)),
                  1)
            << numer;
    // No second contractor was made for the same tax id in another form.
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Nip = '7960003487'"), 1);
}

TEST_F(VatRImport, RatesThatContradictTheirAmountsFailTheDocument)
{
    const QList<QByteArray> lines = {
        // Exempt with VAT: the last guard refuses it.
        VatRLine({{2, "S1"}, {3, "25/03/01"}, {4, "25/03/01"}, {6, "G/1"}, {19, "1234563218"}, {38, "1"},
                  {39, "25/03/01"}},
                 {"1,0.00,100.00,23.00"}),
        // A rate text no reader knows.
        VatRLine({{2, "S1"}, {3, "25/03/01"}, {4, "25/03/01"}, {6, "G/2"}, {19, "1234563218"}, {38, "1"},
                  {39, "25/03/01"}},
                 {"2,2x3,100.00,23.00"}),
        // A net with a part of a grosz: the register is kept to the grosz,
        // the shared last guard of every importer refuses it by name.
        VatRLine({{2, "S1"}, {3, "25/03/01"}, {4, "25/03/01"}, {6, "G/4"}, {19, "1234563218"}, {38, "1"},
                  {39, "25/03/01"}},
                 {"2,23,10.005,2.30"}),
        // Sound: "23%" and a decimal comma are the same 23 %.
        VatRLine({{2, "S1"}, {3, "25/03/01"}, {4, "25/03/01"}, {6, "G/3"}, {19, "1234563218"}, {38, "1"},
                  {39, "25/03/01"}},
                 {"2,23%,100.00,23.00", "2,8.0,50.00,4.00"}),
    };
    TVatRImport e;
    QStringList memo;
    e.OnMemo = [&](const QString& l) { memo << l; };
    e.SetLogin(login);
    e.WczytajPlik(WriteFile(lines));
    ASSERT_EQ(e.Importuj("S1", "SPRZEDAŻ", 2, false, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR())),
              TVatRImport::Wynik::Zakonczono);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument in ('G/1', 'G/2', 'G/4')"), 0);
    EXPECT_EQ(memo.filter("Nie udało się dodać zapisu do R.Vat \"G/4\". Opis: \"Błąd: pozycja 1 zapisu: kwota netto "
                          "10.005 ma część grosza")
                  .size(),
              1)
        << memo.join('\n').toStdString();
    EXPECT_EQ(Count("select count(*) from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID "
                    "where v.VaN_Dokument = 'G/3' and ((t.VaT_Stawka = 23 and t.VaT_VAT = 23) or "
                    "(t.VaT_Stawka = 8 and t.VaT_VAT = 4)) and t.VaT_Flaga = 2"),
              2);
    EXPECT_EQ(memo.filter(QRegularExpression("Nie udało się dodać zapisu do R.Vat \"G/1\".*Błąd:.*VAT 23")).size(), 1)
        << memo.join('\n').toStdString();
    EXPECT_EQ(memo.filter("Nie udało się dodać zapisu do R.Vat \"G/2\". Opis: \"Błąd: nieznana stawka VAT \"2x3\"")
                  .size(),
              1)
        << memo.join('\n').toStdString();
    // Nothing in the register contradicts its amounts.
    EXPECT_EQ(Count("select count(*) from CDN.VatTab where VaT_Stawka < 0 or ((VaT_Stawka = 0 or VaT_Flaga in (1, 4)) "
                    "and VaT_VAT <> 0)"),
              0);
}

TEST_F(VatRImport, ShortFilesAndLines)
{
    // A first line of 63 fields refuses the file.
    QList<QByteArray> f63;
    for (int i = 1; i <= 63; ++i)
        f63 << "0";
    TVatRImport e;
    QStringList memo;
    e.OnMemo = [&](const QString& l) { memo << l; };
    e.WczytajPlik(WriteFile({f63.join(',')}));
    EXPECT_FALSE(e.SprawdzLiczbePol());
    EXPECT_EQ(memo.last(), "Zbyt mało pól w pliku VAT_R (powinno być 64)");

    // A later short line fails its own document with a clear message.
    const QByteArray good = VatRLine({{2, "S1"}, {3, "25/03/01"}, {4, "25/03/01"}, {6, "A/1"}, {19, "1234563218"},
                                      {38, "1"}, {39, "25/03/01"}},
                                     {"2,23.00,10.00,2.30"});
    QList<QByteArray> shortLine;
    for (int i = 1; i <= 60; ++i)
        shortLine << (i == 2 ? "S1" : i == 6 ? "A/2" : "0");
    memo.clear();
    e.SetLogin(login);
    e.WczytajPlik(WriteFile({good, shortLine.join(',')}));
    ASSERT_TRUE(e.SprawdzLiczbePol());
    EXPECT_EQ(e.Importuj("S1", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR())),
              TVatRImport::Wynik::Zakonczono);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument = 'A/1'"), 1);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument = 'A/2'"), 0);
    EXPECT_EQ(memo.filter("Nie udało się dodać zapisu do R.Vat \"A/2\". Opis: \"Zbyt mało pól w linii 2").size(), 1)
        << memo.join('\n').toStdString();
}

TEST_F(VatRImport, StopAfterTheFirstDocument)
{
    QList<QByteArray> lines;
    for (int i = 1; i <= 3; ++i)
        lines << VatRLine({{2, "S1"}, {3, "25/03/01"}, {4, "25/03/01"}, {6, "B/" + QByteArray::number(i)},
                           {19, "1234563218"}, {38, "1"}, {39, "25/03/01"}},
                          {"2,23.00,10.00,2.30"});
    TVatRImport e;
    QStringList memo;
    e.OnMemo = [&](const QString& l) { memo << l; };
    // "Przerwij" pressed while the first document was being saved: the run
    // reaches the second line with the flag set.
    e.OnProgress = [&](int pos, int) {
        if (pos == 1)
            e.STOPFLAGA = 1;
    };
    e.SetLogin(login);
    e.WczytajPlik(WriteFile(lines));
    EXPECT_EQ(e.Importuj("S1", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR())),
              TVatRImport::Wynik::Przerwano);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument like 'B/%'"), 1);
    EXPECT_EQ(memo.last(), "Przerwano przetwarzanie na żądanie użytkownika.");
}

TEST_F(VatRImport, TaxIdsFromTheFileNeverChooseAnotherContractor)
{
    // A contractor the file's author would like to pick, and tax ids that
    // are not tax ids: empty, and one written as a lookup condition.
    {
        auto s = login->CreateSession();
        auto knt = s->CreateObject("CDN.Kontrahenci")->AddNew();
        knt->Set("Akronim", "ADMIN");
        knt->Set("Nazwa1", "Nie ten");
        knt->Set("NipE", "9999999999");
        s->Save();
    }
    const QList<QByteArray> lines = {
        VatRLine({{2, "S1"}, {3, "25/03/01"}, {4, "25/03/01"}, {6, "E/1"}, {14, "Bez NIP"}, {19, ""}, {38, "1"},
                  {39, "25/03/01"}},
                 {"2,23.00,10.00,2.30"}),
        VatRLine({{2, "S1"}, {3, "25/03/01"}, {4, "25/03/01"}, {6, "E/2"}, {14, "Sprytny"},
                  {19, "\"1' and Knt_Kod='ADMIN\""}, {38, "1"}, {39, "25/03/01"}},
                 {"2,23.00,10.00,2.30"}),
    };
    TVatRImport e;
    QStringList memo;
    e.OnMemo = [&](const QString& l) { memo << l; };
    e.SetLogin(login);
    e.WczytajPlik(WriteFile(lines));
    ASSERT_EQ(e.Importuj("S1", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR())),
              TVatRImport::Wynik::Zakonczono);
    // No contractor "VAT" for the empty tax id: the entry has the one without data.
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Kod = 'VAT'"), 0);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID "
                    "where v.VaN_Dokument = 'E/1' and k.Knt_Kod = '!NIEOKREŚLONY!'"),
              1);
    // The condition-like tax id is one value: the entry is not ADMIN's.
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID "
                    "where v.VaN_Dokument = 'E/2' and k.Knt_Kod = 'ADMIN'"),
              0);
    // Nor does it make a contractor of its own: the document is refused naming it.
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument = 'E/2'"), 0);
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Nazwa1 = 'Sprytny'"), 0);
    EXPECT_EQ(memo.filter("Importowano dokument: ").size(), 1) << memo.join('\n').toStdString();
    ASSERT_EQ(e.Rozliczenie.ListaOdrzuconych().size(), 1);
    EXPECT_TRUE(e.Rozliczenie.ListaOdrzuconych()[0].Powod.contains("NIP kontrahenta \"1' and Knt_Kod='ADMIN"))
        << e.Rozliczenie.Linie().join('\n').toStdString();
}

TEST_F(VatRImport, DodajKntSavesTheSessionThatHoldsTheContractor)
{
    TVatRImport e;
    e.SetLogin(login);
    e.OdnowSesje();
    ASSERT_TRUE(e.DodajKnt(e.Kontrahenci, "NOWY1", "Nowy Kontrahent", "7010001454", "Długa", "1", "2", "00-950",
                           "Warszawa", "", "", ""));
    // Saved and committed at once: another session sees it, and a renewal
    // of the importer's session keeps it.
    e.OdnowSesje();
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Kod = 'NOWY1' and Knt_Miasto = 'Warszawa'"), 1);
    EXPECT_EQ(e.Podmiot("7010001454")->Get("Akronim").toString(), "NOWY1");
}

}  // namespace
