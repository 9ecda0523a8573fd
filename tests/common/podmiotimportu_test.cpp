// The one road by which every import finds and adds a record's party: the
// keys and their forms, the inactive contractor refused by name, the taken
// code refused by name, and an add that fails refused in Polish.
#include "common/podmiotimportu.h"

#include "core/qzerror.h"
#include "platform/db/adodataset.h"
#include "tests/common/dm_testdb.h"

namespace {

// The fixture's rows are as follows. PIEKARNIA is inactive and holds one NIP in two forms. KOWAL
// and KOWAL-B share a NIP, KOWAL-B with Knt_PodatekVat 0. MUELLER holds a DE tax id. STARY
// (inactive) and NOWY share an EAN. abc holds an account and Knt_Zezwolenie S/1. SCHEMAT's account
// exists only in a payment scheme. !NIEOKREŚLONY! is given a NIP. NOWY, STARY and !NIEOKREŚLONY!
// each get a KOD_DODATKOWY attribute valued K- plus their code.
class PodmiotImportu : public DemoCompanyTest {
protected:
    void SetUp() override
    {
        DemoCompanyTest::SetUp();
        Exec(R"(
            insert into CDN.Kontrahenci (Knt_Kod, Knt_Nip, Knt_NipE, Knt_Nieaktywny) values ('PIEKARNIA', '7960003487', '796-000-34-87', 1);
            insert into CDN.Kontrahenci (Knt_Kod, Knt_NipE) values ('KOWAL', '5213000002');
            insert into CDN.Kontrahenci (Knt_Kod, Knt_NipE, Knt_PodatekVat) values ('KOWAL-B', '5213000002', 0);
            insert into CDN.Kontrahenci (Knt_Kod, Knt_NipKraj, Knt_NipE) values ('MUELLER', 'DE', '123456789');
            insert into CDN.Kontrahenci (Knt_Kod, Knt_Ean, Knt_Nieaktywny) values ('STARY', '5900000000017', 1);
            insert into CDN.Kontrahenci (Knt_Kod, Knt_Ean) values ('NOWY', '5900000000017');
            insert into CDN.Kontrahenci (Knt_Kod, Knt_RachunekNr0, Knt_Zezwolenie) values ('abc', '55501', 'S/1');
            insert into CDN.Kontrahenci (Knt_Kod, Knt_Nip) values ('SCHEMAT', '1111111111');
            insert into CDN.SchematPlatnosci (SPL_PodmiotTyp, SPL_PodmiotID, SPL_RachunekNr0)
                values (1, (select Knt_KntId from CDN.Kontrahenci where Knt_Kod = 'SCHEMAT'), '77701');
            update CDN.Kontrahenci set Knt_Nip = '9999999999' where Knt_Kod = '!NIEOKREŚLONY!';
            insert into CDN.DefAtrybuty (DeA_Kod, DeA_Typ) values ('KOD_DODATKOWY', 2);
            insert into CDN.KntAtrybuty (KnA_DeAId, KnA_PodmiotId, KnA_WartoscTxt)
                select DeA_DeAId, Knt_KntId, 'K-' || Knt_Kod from CDN.DefAtrybuty, CDN.Kontrahenci
                 where DeA_Kod = 'KOD_DODATKOWY' and Knt_Kod in ('NOWY', 'STARY', '!NIEOKREŚLONY!');
        )");
    }
    // Each lookup reuses the data module's shared query.
    TAdoQuery& Q() { return DM->AQ; }
};

// Fills one key of the party data. An atrybut key also sets AtrybutKod to KOD_DODATKOWY, and any
// other unknown key falls to Kod. The conditional chain yields a reference to the chosen member,
// so a single assignment fills it.
TDanePodmiotu Dane(const char* klucz, const QString& wartosc)
{
    TDanePodmiotu d;
    const QString k = QLatin1String(klucz);
    if (k == "atrybut")
        d.AtrybutKod = QStringLiteral("KOD_DODATKOWY");
    (k == "simp"       ? d.Simp
     : k == "rachunek" ? d.Rachunek
     : k == "ean"      ? d.Ean
     : k == "atrybut"  ? d.Atrybut
     : k == "nip"      ? d.Nip
                       : d.Kod) = wartosc;
    return d;
}

TEST_F(PodmiotImportu, EachKeyInEveryFormFindsTheContractorTheCompanyHoldsNow)
{
    const struct {
        const char* klucz;
        QString wartosc;
        QString kod;     // the contractor found ("" for none)
        QString odmowa;  // a part of the refusal ("" for none)
    } przypadki[] = {
        {"nip", "5213000002", "KOWAL", ""},  // the VAT payer of two
        {"nip", "PL 521-300-00-02", "KOWAL", ""},
        {"nip", "pl5213000002", "KOWAL", ""},
        {"nip", "DE 123-456-789", "MUELLER", ""},
        {"nip", "123456789", "MUELLER", ""},
        {"nip", "796-000-34-87", "",
         "NIP 796-000-34-87 ma w Optimie tylko nieaktywny kontrahent \"PIEKARNIA\" (NIP 796-000-34-87)"},
        {"nip", "PL7960003487", "", "nieaktywny kontrahent \"PIEKARNIA\""},
        {"nip", "9999999999", "", ""},  // the contractor without data is nobody's
        {"nip", "5260250274", "", ""},
        {"ean", "5900000000017", "NOWY", ""},
        {"kod", "ABC", "abc", ""},
        {"kod", " abc ", "abc", ""},
        {"kod", "STARY", "", "kod STARY ma w Optimie tylko nieaktywny kontrahent \"STARY\""},
        {"kod", "!NIEOKREŚLONY!", "", ""},
        {"rachunek", "55501", "abc", ""},
        {"rachunek", "77701", "SCHEMAT", ""},
        {"simp", "S/1", "abc", ""},
        {"simp", "S/2", "", ""},
        {"atrybut", " K-NOWY ", "NOWY", ""},
        {"atrybut", "K-STARY", "", "atrybut KOD_DODATKOWY K-STARY ma w Optimie tylko nieaktywny kontrahent \"STARY\""},
        {"atrybut", "K-!NIEOKREŚLONY!", "", ""},
        {"atrybut", "K-INNY", "", ""},
    };
    // Expected outcomes include: pl5213000002 finds KOWAL, not KOWAL-B; " abc " and ABC find abc
    // despite the spaces and case; and the shared EAN goes to the active NOWY without refusing on
    // STARY.
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::string(p.klucz) + " " + p.wartosc.toStdString());
        const TPodmiotImportu wynik = SzukajPodmiotuImportu(Q(), Dane(p.klucz, p.wartosc));
        // When a refusal is expected the code is compared with itself, so only the not-found flag
        // and the refusal's text are checked.
        EXPECT_EQ(wynik.Kod, p.odmowa.isEmpty() ? p.kod : wynik.Kod);
        EXPECT_EQ(wynik.Znaleziony(), !p.kod.isEmpty());
        EXPECT_EQ(wynik.Odmowiony(), !p.odmowa.isEmpty()) << wynik.Odmowa.toStdString();
        EXPECT_TRUE(wynik.Odmowa.contains(p.odmowa)) << wynik.Odmowa.toStdString();
        // Every refusal here also reports a positive count in Nieaktywny.
        if (wynik.Odmowiony()) {
            EXPECT_GT(wynik.Nieaktywny, 0);
        }
    }
    // The first key the file gives that a contractor holds decides.
    TDanePodmiotu d = Dane("nip", "5213000002");
    // The tax id belongs to KOWAL and S/1 to abc; the result is abc, so the simp key is tried
    // ahead of the tax id.
    d.Simp = "S/1";
    EXPECT_EQ(SzukajPodmiotuImportu(Q(), d).Kod, "abc");
    // An account and a tax id that one contractor must hold both.
    TDanePodmiotu oba;
    // SCHEMAT holds account 77701 through its payment scheme and NIP 1111111111, so both keys
    // match it. With KOWAL's NIP instead, no single contractor holds both, and the result is
    // neither found nor refused.
    oba.RachunekINip = true;
    oba.Rachunek = "77701";
    oba.Nip = "111-111-11-11";
    EXPECT_EQ(SzukajPodmiotuImportu(Q(), oba).Kod, "SCHEMAT");
    oba.Nip = "5213000002";
    EXPECT_FALSE(SzukajPodmiotuImportu(Q(), oba).Znaleziony());
    EXPECT_FALSE(SzukajPodmiotuImportu(Q(), oba).Odmowiony());
}

TEST_F(PodmiotImportu, AContractorIsAddedOnlyForAFreeTaxIdAndCode)
{
    const struct {
        QString kod, nip, odmowa;
    } przypadki[] = {
        {"VAT1234563218", "1234563218", ""},
        {"VAT7960003487", "796-000-34-87", "tylko nieaktywny kontrahent \"PIEKARNIA\""},
        {"VAT5213000002", "PL5213000002", "NIP PL5213000002 ma już w Optimie kontrahent \"KOWAL\""},
        {"kowal", "1234563218",
         "kod \"kowal\" ma już w Optimie kontrahent \"KOWAL\" (NIP 5213000002) - kontrahent o NIP 1234563218 nie zostanie "
         "dodany"},
        {"!NIEOKREŚLONY!", "1234563218", "ma już w Optimie kontrahent \"!NIEOKREŚLONY!\""},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.kod.toStdString());
        // An empty result means the add may go ahead. The code "kowal" is taken by KOWAL
        // regardless of case, and the reason names both the holder and the tax id that will not be
        // added.
        const QString przeszkoda = PrzeszkodaNowegoKontrahenta(Q(), p.kod, p.nip);
        EXPECT_EQ(przeszkoda.isEmpty(), p.odmowa.isEmpty()) << przeszkoda.toStdString();
        EXPECT_TRUE(przeszkoda.contains(p.odmowa)) << przeszkoda.toStdString();
    }

    // Added, then found by the same rule; an add that fails is refused in
    // Polish, its database text kept out of the reason.
    int dodane = 0;
    // The add closure runs once, and the result is then looked up under the new code. The second
    // call finds that contractor by its NIP without running its own closure, so dodane stays 1.
    const TPodmiotImportu nowy = ZnajdzLubDodajKontrahenta(Q(), Dane("nip", "123-456-32-18"), "VAT1234563218", [&] {
        ++dodane;
        Exec("insert into CDN.Kontrahenci (Knt_Kod, Knt_NipE) values ('VAT1234563218', '1234563218')");
    });
    EXPECT_EQ(dodane, 1);
    EXPECT_EQ(nowy.Kod, "VAT1234563218");
    EXPECT_EQ(ZnajdzLubDodajKontrahenta(Q(), Dane("nip", "1234563218"), "X", [&] { ++dodane; }).Kod, "VAT1234563218");
    EXPECT_EQ(dodane, 1);
    // The closure throws, so the result is not found, and the refusal is a fixed Polish sentence
    // that leaves out the database message.
    const TPodmiotImportu nieudany = ZnajdzLubDodajKontrahenta(Q(), Dane("nip", "5260250274"), "VAT5260250274", [] {
        throw QzError("UNIQUE constraint failed: Kontrahenci.Knt_Kod");
    });
    EXPECT_FALSE(nieudany.Znaleziony());
    EXPECT_EQ(nieudany.Odmowa.toStdString(),
              "nie udało się dodać kontrahenta \"VAT5260250274\" (NIP 5260250274) - zapis odrzucono (szczegóły w logu "
              "programu)");
    // An inactive contractor's tax id is never added again.
    EXPECT_TRUE(ZnajdzLubDodajKontrahenta(Q(), Dane("nip", "7960003487"), "VAT7960003487", [&] { ++dodane; })
                    .Odmowiony());
    // The inactive contractor's tax id is refused before the closure, so dodane is still 1.
    EXPECT_EQ(dodane, 1);
}

}  // namespace
