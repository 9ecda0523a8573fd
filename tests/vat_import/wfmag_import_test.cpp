// The WF-Mag XML import on a real SQLite company: contractor and goods lists
// of the file, contractors created on request, JPK_V7 codes on the entries.
#include "core/qzerror.h"
#include "tests/vat_import/xmlvat_fixture.h"
#include "vat_import/wfmxml2vat.h"

namespace {

// Builds one KONTRAHENT element with a fixed postcode, town and street. The test expects the full
// name "nazwa + Sp. z o.o." to reach Knt_Nazwa1, as it does for 'Nowa Sp. z o.o.'. The
// CZY_KONTRAHENT_UE value defaults to "0", and the first test passes "x" for the foreign
// contractor.
QString Knt(const QString& id, const QString& nip, const QString& nazwa, const QString& ue = "0")
{
    return "<KONTRAHENT><ID_KONTRAHENTA>" + id + "</ID_KONTRAHENTA><NAZWA>" + nazwa + "</NAZWA><NIP>" + nip +
           "</NIP><KOD_POCZTOWY>90-001</KOD_POCZTOWY><MIEJSCOWOSC>Łódź</MIEJSCOWOSC><ULICA_LOKAL>Długa 5</ULICA_LOKAL>"
           "<NAZWA_PELNA>" + nazwa + " Sp. z o.o.</NAZWA_PELNA><CZY_KONTRAHENT_UE>" + ue +
           "</CZY_KONTRAHENT_UE></KONTRAHENT>";
}

// Builds one ARTYKUL element named "Towar <id>". Its INDEKS_HANDLOWY is what the test later finds
// as a category's Kat_KodSzczegol ('701-1') or reports as not found ("NIEMA").
QString Art(const QString& id, const QString& indeks)
{
    return "<ARTYKUL><ID_ARTYKULU>" + id + "</ID_ARTYKULU><NAZWA_ARTYKULU>Towar " + id +
           "</NAZWA_ARTYKULU><INDEKS_HANDLOWY>" + indeks + "</INDEKS_HANDLOWY></ARTYKUL>";
}

// Builds one POZYCJA with its rate code, article id and net and gross values. An empty article id
// links the line to no article, and an empty gross is the failing case of FV/7.
QString Poz(const QString& kod, const QString& art, const QString& netto, const QString& brutto)
{
    return "<POZYCJA><KOD_VAT>" + kod + "</KOD_VAT><ID_ARTYKULU>" + art +
           "</ID_ARTYKULU><WARTOSCI_POZYCJI><WARTOSC_NETTO>" + netto + "</WARTOSC_NETTO><WARTOSC_BRUTTO>" + brutto +
           "</WARTOSC_BRUTTO></WARTOSCI_POZYCJI></POZYCJA>";
}

// Builds one DOKUMENT whose dates are fixed day numbers: issue 80000, sale 79999, term 80014. The
// first test reads them back as 2020-01-09, 2020-01-08 and 2020-01-23. The nag text goes inside
// the header after the header values, so a test can add OPIS, RODZAJ_TRANSAKCJI_HANDLOWEJ or
// FA_Z_PARAGONU.
QString Dok(const QString& numer, const QString& platnik, const QString& zs, const QString& nag, const QString& poz)
{
    return "<DOKUMENT><NAGLOWEK_DOKUMENTU><NUMER>" + numer + "</NUMER><ID_PLATNIKA>" + platnik +
           "</ID_PLATNIKA><DATY><DATA_WYSTAWIENIA>80000</DATA_WYSTAWIENIA><DATA_SPRZEDAZY>79999</DATA_SPRZEDAZY>"
           "<TERMIN_PLATNOSCI>80014</TERMIN_PLATNOSCI></DATY><FORMA_PLATNOSCI>gotówka</FORMA_PLATNOSCI>"
           "<ZAKUP_SPRZEDAZ>" + zs + "</ZAKUP_SPRZEDAZ><WARTOSCI_NAGLOWKA><NETTO_SPRZEDAZY>100.00</NETTO_SPRZEDAZY>"
           "<NETTO_ZAKUPU>0</NETTO_ZAKUPU></WARTOSCI_NAGLOWKA>" + nag + "</NAGLOWEK_DOKUMENTU><POZYCJE_DOKUMENTU>" +
           poz + "</POZYCJE_DOKUMENTU></DOKUMENT>";
}

// Wraps the three lists in one MAGIK_EKSPORT file encoded as UTF-8. Empty arguments give empty
// lists, which the second test uses for files with no contractors, no goods or no documents.
QByteArray Plik(const QString& knt, const QString& art, const QString& docs)
{
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MAGIK_EKSPORT><INFO_EKSPORTU><WERSJA_MAGIKA>3.1</WERSJA_MAGIKA>"
            "<NAZWA_PROGRAMU>WF-MAG</NAZWA_PROGRAMU></INFO_EKSPORTU><KARTOTEKA_KONTRAHENTOW>" + knt +
            "</KARTOTEKA_KONTRAHENTOW><KARTOTEKA_ARTYKULOW>" + art + "</KARTOTEKA_ARTYKULOW><DOKUMENTY>" + docs +
            "</DOKUMENTY></MAGIK_EKSPORT>")
        .toUtf8();
}

class WfMagImport : public XmlVatTest {
protected:
    // Runs one import and returns every memo line in order. The settings are taken by value and
    // always pointed at the test company, so callers set only the registers and flags.
    QStringList Run(const QString& file, TWfmUstawienia u)
    {
        TWfMagImport e;
        QStringList memo;
        // Captures memo by reference, which stays valid because the importer e lives only until
        // Run returns.
        e.OnMemo = [&](const QString& l) { memo << l; };
        e.SetLogin(login);
        u.ConnStr = company.companyConnStr;
        e.Importuj(file, u);
        return memo;
    }
    // Sets the sales register to "SPRZEDAŻ" and the purchase register to "ZAKUP", and passes both
    // flags straight through. With both flags false, categories are looked up and new contractors
    // may be created.
    static TWfmUstawienia Both(bool bezKat, bool bezKnt)
    {
        TWfmUstawienia u;
        u.RejestrSprzedazy = "SPRZEDAŻ";
        u.RejestrZakupu = "ZAKUP";
        u.BezKategorii = bezKat;
        u.BezKontrahentow = bezKnt;
        return u;
    }
};

}  // namespace

TEST(WfmData, DayNumbers)
{
    // Shows the day-number scale with worked values. Day 36161 is 1899-12-30, and 80000 lies 43839
    // days after it, on 2020-01-09. Spaces around the number are trimmed, while ISO text and an
    // empty string throw QzError.
    EXPECT_EQ(WfmData("80000"), QDate(2020, 1, 9));
    EXPECT_EQ(WfmData(" 36161 "), QDate(1899, 12, 30));
    EXPECT_THROW(WfmData("2020-01-09"), QzError);
    EXPECT_THROW(WfmData(""), QzError);
}

TEST_F(WfMagImport, ListsContractorsCategoriesAndJpkCodes)
{
    // Contractor 2 has a valid NIP written with dashes, 3 has a foreign NIP with "x" as its EU
    // flag, 4 has a wrong check digit. Contractor 5 is expected to resolve to the company's
    // existing contractor coded ABC.
    const QString knt = Knt("2", "521-300-37-00", "Nowa") + Knt("3", "DE123456789", "Obca", "x") +
                        Knt("4", "1234563219", "Zła") + Knt("5", "123-456-32-18", "Znana");
    // Article 10 has a category and 11 has none; article 99, used in FV/1, is missing from the
    // list.
    const QString art = Art("10", "701-1") + Art("11", "NIEMA");
    const QString docs =
        // A new contractor with a valid NIP; FP and a transaction kind; categories of the goods.
        Dok("FV/1", "2", "s", "<OPIS>" + QString(60, 'o') + "</OPIS><RODZAJ_TRANSAKCJI_HANDLOWEJ>MPP</RODZAJ_TRANSAKCJI_HANDLOWEJ>"
            "<FA_Z_PARAGONU>TAK</FA_Z_PARAGONU>",
            Poz("23", "10", "100.00", "123.00") + Poz("zw", "11", "10.00", "10.00") + Poz("8", "99", "1.00", "1.08")) +
        // The buyer without data: nothing created, no codes.
        Dok("FZ/2", "1", "Z", "<FA_Z_PARAGONU>NIE</FA_Z_PARAGONU>", Poz("23", "10", "50.00", "61.50")) +
        // After the buyer without data the next payer is looked up again.
        Dok("FV/3", "5", "S", "", Poz("23", "", "10.00", "12.30")) +
        // A foreign NIP and a wrong check digit are not created.
        Dok("FV/4", "3", "S", "", Poz("23", "", "10.00", "12.30")) +
        Dok("FV/5", "4", "S", "", Poz("23", "", "10.00", "12.30")) +
        // A payer missing from the list; an empty gross fails the document.
        Dok("FV/6", "77", "S", "", Poz("23", "", "10.00", "12.30")) + Dok("FV/7", "5", "S", "", Poz("23", "", "10.00", ""));
    const QString file = WriteFile("wfm.xml", Plik(knt, art, docs));
    // The counts are taken before the run so that only the rows the import adds are compared.
    const int before = Count("select count(*) from CDN.VatNag");
    const int katBefore = Count("select count(*) from CDN.Kategorie");

    const QStringList memo = Run(file, Both(false, false));

    // Six of the seven documents are imported, with only FV/7 failing. The full memo is printed
    // when this check fails.
    EXPECT_EQ(memo.filter("    Importowano zapis: ").size(), 6) << memo.join('\n').toStdString();
    EXPECT_EQ(Count("select count(*) from CDN.VatNag"), before + 6);
    EXPECT_TRUE(memo.contains("Brak pola \"CZY_KONTRAHENT_UE\""));
    EXPECT_TRUE(memo.contains("Pierwszy DOKUMENT FV/1"));
    // The dashed NIP 521-300-37-00 becomes 5213003700, and the new contractor's code is that NIP
    // prefixed with VAT.
    EXPECT_TRUE(memo.contains("  Dodano kontrahenta  (nip: 5213003700 kod: VAT5213003700)"));
    // FV/1: the new contractor on the entry, sales register, dates from day numbers.
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID"
                    " where v.VaN_Dokument = 'FV/1' and k.Knt_Kod = 'VAT5213003700' and k.Knt_Nazwa1 = 'Nowa Sp. z o.o.'"
                    " and v.VaN_Typ = 2 and v.VaN_Rejestr = 'SPRZEDAŻ' and v.VaN_ImportAppId = 'qzptx'"
                    " and date(v.VaN_DataWys) = '2020-01-09' and date(v.VaN_DataOpe) = '2020-01-08'"
                    " and date(v.VaN_Termin) = '2020-01-23' and length(v.VaN_KategoriaOpis) = 40"),
              1);
    // The 23 % line of net 100.00 carries the category 701-1 and a VAT of 23.
    EXPECT_EQ(Count("select count(*) from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID"
                    " join CDN.Kategorie c on c.Kat_KatID = t.VaT_KatID where v.VaN_Dokument = 'FV/1'"
                    " and c.Kat_KodSzczegol = '701-1' and t.VaT_VAT = 23"),
              1);
    // "zw" is exempt; the article of the list without a category, and the one missing from it, get none.
    EXPECT_EQ(Count("select count(*) from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID"
                    " where v.VaN_Dokument = 'FV/1' and t.VaT_Flaga = 1 and t.VaT_Stawka = 0 and t.VaT_KatID is null"),
              1);
    EXPECT_TRUE(memo.contains("   Nie znaleziono w systemie kategorii \"NIEMA\" typ=2"));
    EXPECT_TRUE(memo.contains("   Nie odnaleziono twaru w lookup'ie!"));
    // JPK_V7: the transaction kind and FP, status 0.
    const int vanId = Count("select VaN_VaNID from CDN.VatNag where VaN_Dokument = 'FV/1'");
    // FV/1 gets FP from FA_Z_PARAGONU=TAK and MPP from its transaction kind. FZ/2, with NIE, gets
    // no code.
    EXPECT_EQ(Count("select count(*) from CDN.DokKodyJPKV7 d join CDN.KodyJPKV7 k on k.KV7_KV7ID = d.DKV7_KV7ID"
                    " where d.DKV7_ParentID = :p0 and d.DKV7_ParentTyp = 2 and d.DKV7_Status = 0"
                    " and k.KV7_Kod in ('FP', 'MPP')",
                    {vanId}),
              2);
    EXPECT_EQ(Count("select count(*) from CDN.DokKodyJPKV7 d join CDN.KodyJPKV7 k on k.KV7_KV7ID = d.DKV7_KV7ID"
                    " where d.DKV7_ParentID = :p0 and k.KV7_Kod = 'FP' and k.KV7_Rodzaj = 3",
                    {vanId}),
              1);
    // Exactly two additions in the whole run, so no other document received a code.
    EXPECT_EQ(memo.filter("    JPKV7 dodano!").size(), 2);
    // FZ/2: purchase register, the buyer without data.
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID"
                    " where v.VaN_Dokument = 'FZ/2' and v.VaN_Typ = 1 and v.VaN_Rejestr = 'ZAKUP'"
                    " and k.Knt_Kod = '!NIEOKREŚLONY!'"),
              1);
    // FV/3 comes after the buyer without data and still resolves to its real contractor ABC.
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID"
                    " where v.VaN_Dokument = 'FV/3' and k.Knt_Kod = 'ABC'"),
              1);
    EXPECT_TRUE(memo.contains("  Błędny NIP: \"DE123456789\" Kontrahent nie zostanie dodany"));
    EXPECT_TRUE(memo.contains("  Błędny NIP: \"1234563219\" Kontrahent nie zostanie dodany"));
    // FV/4 and FV/5 have refused NIPs and FV/6 has a payer missing from the list, so all three
    // fall back to the undefined contractor.
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID"
                    " where v.VaN_Dokument in ('FV/4', 'FV/5', 'FV/6') and k.Knt_Kod = '!NIEOKREŚLONY!'"),
              3);
    EXPECT_EQ(memo.filter("  Nie udało się dodać zapisu do R.Vat \"FV/7\". Opis: \"").size(), 1);
    // No category is created, not even for the missing "NIEMA".
    EXPECT_EQ(Count("select count(*) from CDN.Kategorie"), katBefore);
    EXPECT_EQ(memo.last(), "Przetwarzanie zakończone.");

    // An independent reading: the imported nets sum as the file says.
    const double xmlNet = XPath(file, "sum(//DOKUMENT[NAGLOWEK_DOKUMENTU/NUMER!='FV/7']//WARTOSC_NETTO)").toDouble();
    EXPECT_DOUBLE_EQ(xmlNet, Value("select sum(VaT_Netto) from CDN.VatTab t join CDN.VatNag v on"
                                   " v.VaN_VaNID = t.VaT_VaNID where v.VaN_ImportAppId = 'qzptx'")
                                 .toDouble());
}

TEST_F(WfMagImport, RegistersNotChosenAndBrokenLists)
{
    const QString docs = Dok("S/1", "1", "S", "", Poz("23", "", "1.00", "1.23")) +
                         Dok("Z/1", "1", "Z", "", Poz("23", "", "1.00", "1.23"));
    const QString file = WriteFile("w.xml", Plik("", "", docs));
    const int before = Count("select count(*) from CDN.VatNag");
    // With only the purchase register cleared, S/1 is still imported and Z/1 alone fails, naming
    // the missing purchase register.
    TWfmUstawienia u = Both(true, true);
    u.RejestrZakupu.clear();
    QStringList memo = Run(file, u);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument = 'S/1'"), 1);
    EXPECT_EQ(memo.filter("  Nie udało się dodać zapisu do R.Vat \"Z/1\". Opis: \"Nie wybrano rejestru zakupu VAT\"").size(),
              1);
    // Neither register: no run.
    u.RejestrSprzedazy.clear();
    // With both registers cleared, the run is refused as a whole and nothing is added beyond S/1.
    memo = Run(file, u);
    EXPECT_EQ(memo.last(), "Nie ustawiono rejestru VAT. Import nie został rozpoczęty.");
    EXPECT_EQ(Count("select count(*) from CDN.VatNag"), before + 1);

    // An id that is not a whole number ends the run before anything is written.
    for (const QByteArray& bad : {Plik(Knt("x1", "1234563218", "A"), "", docs), Plik("", Art("1.5", "701-1"), docs)}) {
        memo = Run(WriteFile("bad.xml", bad), Both(true, true));
        EXPECT_TRUE(memo.last().contains("Koniec przetwarzania.")) << memo.last().toStdString();
        EXPECT_EQ(Count("select count(*) from CDN.VatNag"), before + 1);
    }
    // A malformed file and an empty document list.
    memo = Run(WriteFile("bad.xml", "<MAGIK_EKSPORT><DOKUMENTY>", false), Both(true, true));
    EXPECT_TRUE(memo.last().startsWith("Błąd pliku XML:"));
    memo = Run(WriteFile("bad.xml", Plik("", "", "")), Both(true, true));
    EXPECT_TRUE(memo.last().startsWith("Brak dokumentów w pliku XML"));
    EXPECT_EQ(Count("select count(*) from CDN.VatNag"), before + 1);
}

TEST_F(WfMagImport, RateCodesAreReadByTheSharedReader)
{
    const QString knt = Knt("5", "123-456-32-18", "Znana");
    const QString docs =
        // "np" is not subject (not 0 % taxed); "23%" and " 8 " are those rates.
        Dok("R/1", "5", "S", "",
            Poz("np", "", "10.00", "10.00") + Poz("23%", "", "100.00", "123.00") + Poz(" 8 ", "", "50.00", "54.00")) +
        // A code no reader knows fails its document, naming the code.
        Dok("R/2", "5", "S", "", Poz("23", "", "10.00", "12.30") + Poz("x5", "", "10.00", "10.50"));
    const QString file = WriteFile("wfm.xml", Plik(knt, QString(), docs));
    const QStringList memo = Run(file, Both(true, true));

    // A short name for Count, used in the checks that follow.
    auto linie = [this](const QString& sql) { return Count(sql); };
    // "np" is stored with flag 4 and rate 0, which keeps it apart from a line taxed at 0 %.
    EXPECT_EQ(linie("select count(*) from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID"
                    " where v.VaN_Dokument = 'R/1' and t.VaT_Flaga = 4 and t.VaT_Stawka = 0 and t.VaT_Netto = 10"),
              1);
    // "23%" is read as rate 23, giving a VAT of 23 on the net of 100.
    EXPECT_EQ(linie("select count(*) from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID"
                    " where v.VaN_Dokument = 'R/1' and t.VaT_Flaga = 2 and t.VaT_Stawka = 23 and t.VaT_VAT = 23"),
              1);
    // " 8 " is trimmed to rate 8, giving a VAT of 4 on the net of 50.
    EXPECT_EQ(linie("select count(*) from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID"
                    " where v.VaN_Dokument = 'R/1' and t.VaT_Flaga = 2 and t.VaT_Stawka = 8 and t.VaT_VAT = 4"),
              1);
    // R/2 also holds a valid 23 line, yet none of it is written: the unknown "x5" fails the whole
    // document.
    EXPECT_EQ(linie("select count(*) from CDN.VatNag where VaN_Dokument = 'R/2'"), 0);
    EXPECT_EQ(memo.filter("Nie udało się dodać zapisu do R.Vat \"R/2\". Opis: \"Błąd: nieznana stawka VAT \"x5\"").size(),
              1)
        << memo.join('\n').toStdString();
}
