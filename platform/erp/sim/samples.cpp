#include "platform/erp/sim/samples.h"

#include "common/core/codepages.h"
#include "common/core/qzerror.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>

namespace {

// One VAT_R line: the fixed fields given (the rest "0"), then the rate groups.
QString VatRLine(const QMap<int, QString>& fields, const QStringList& groups)
{
    QStringList f;
    for (int i = 1; i <= 60; ++i)
        f << fields.value(i, "0");
    f += groups;
    return f.join(',');
}

// Statements of the demo bank account for the open report of the current
// month: an mBank MBiznes CSV (Windows-1250) and an ING MT940 file (CP852).
void WriteBankSamples(const QString& samples)
{
    const QDate d = QDate::currentDate();
    const QDate first(d.year(), d.month(), 1);
    const QDate last = first.addMonths(1).addDays(-1);
    auto day = [&](int n) { return first.addDays(qMin(n, int(first.daysTo(last)))); };
    QStringList l(37);
    l[0] = "mBank S.A. Bankowość Detaliczna;";
    l[12] = "#Za okres:;";
    l[13] = first.toString("dd.MM.yyyy") + ";" + last.toString("dd.MM.yyyy") + ";";
    l[16] = "#Waluta;";
    l[17] = "PLN;";
    l[18] = "#Numer rachunku;";
    l[19] = "12 1140 2004 0000 3102 7654 3210;";
    l[29] = "#Podsumowanie obrotów na rachunku;#Liczba operacji;#Wartość operacji";
    l[32] = "Łącznie;3;";
    l[36] = "#Data księgowania;#Data operacji;#Opis operacji;#Tytuł;#Nadawca/Odbiorca;#Numer konta;#Kwota;"
            "#Saldo po operacji;";
    const QString f = "yyyy-MM-dd";
    l << day(2).toString(f) + ";" + day(2).toString(f) +
             ";PRZELEW PRZYCHODZĄCY;Zapłata za FS/1/03/2025;Piekarnia Złoty Kłos;;1 476,00;1 476,00;"
      << day(4).toString(f) + ";" + day(4).toString(f) +
             ";PRZELEW WYCHODZĄCY;Czynsz za lokal;Wspólnota Mieszkaniowa Słoneczna;'29101010100165992223000000';"
             "-1 200,00;276,00;"
      << day(5).toString(f) + ";" + day(5).toString(f) + ";OPŁATA ZA KARTĘ;Opłata miesięczna;;;-7,00;269,00;";
    QFile csv(samples + "/mbank_mbiznes.csv");
    if (csv.open(QIODevice::WriteOnly))
        csv.write(EncodeCodePage(l.join("\r\n") + "\r\n", 1));

    auto yymmdd = [](const QDate& x) { return x.toString("yyMMdd"); };
    const QStringList mt = {
        ":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00001",
        ":60F:C" + yymmdd(first) + "PLN1000,00",
        ":61:" + yymmdd(day(2)) + day(2).toString("MMdd") + "C1476,00S034REF0001//",
        ":86:034~00SIMP~20Zapłata za FS/1/03/2025~32PIEKARNIA ZŁOTY KŁOS~38796000348700000000000000",
        ":61:" + yymmdd(day(6)) + day(6).toString("MMdd") + "D250,50S020REF0002",
        ":86:020~20Zakup materiałów biurowych~32BIURO-ŁÓDŹ SP. Z O.O.~3811111111111111111111111111",
        ":62F:C" + yymmdd(last) + "PLN2225,50"};
    QFile sta(samples + "/ing_mt940.sta");
    if (sta.open(QIODevice::WriteOnly))
        sta.write(ConvertPolishChars(EncodeCodePage(mt.join("\r\n") + "\r\n", 1), 1, 2));
}

}  // namespace

// Exports of other programs for the XML VAT register imports: the fuel-trade
// system's (windows-1250), the medical practice system's in its current and
// its older form (the older one with the unterminated CDATA it writes), and
// the sales and warehouse program's (day numbers as dates).
static void WriteVatXmlSamples(const QString& dir)
{
    QDir().mkpath(dir);
    auto write = [&dir](const QString& name, const QByteArray& bytes) {
        QFile f(dir + "/" + name);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    };
    write("petrax_03_2025.xml",
          EncodeCodePage(QStringLiteral(
                             "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<ROOT>\r\n"
                             "<DOKUMENT><NAGLOWEK><TYP_DOKUMENTU>Faktura</TYP_DOKUMENTU><DETAL>0</DETAL><PLATNIK>"
                             "<KOD>PIEKARNIA</KOD><NIP>796-000-34-87</NIP><NAZWA>Piekarnia Złoty Kłos</NAZWA></PLATNIK>"
                             "<DATA_WYSTAWIENIA>2025-03-03</DATA_WYSTAWIENIA><DATA_OPERACJI>2025-03-03</DATA_OPERACJI>"
                             "<PLATNOSC_DOKUMENTU><FORMA_PLATNOSCI>przelew</FORMA_PLATNOSCI><TERMIN_PLATNOSCI>14"
                             "</TERMIN_PLATNOSCI></PLATNOSC_DOKUMENTU><NUMER_PELNY>PX/1/03/2025</NUMER_PELNY>"
                             "<KWOTY><RAZEM_NETTO>1000.00</RAZEM_NETTO></KWOTY></NAGLOWEK>"
                             "<KONTA_SYMFONIA><POZYCJA><KWOTA>1000.00</KWOTA><KONTO>701-1</KONTO><OPIS>Paliwa"
                             "</OPIS></POZYCJA></KONTA_SYMFONIA><POZYCJE><POZYCJA><STAWKA_VAT><STAWKA>23</STAWKA>"
                             "<FLAGA>0</FLAGA></STAWKA_VAT><WARTOSC_NETTO>1000.00</WARTOSC_NETTO><WARTOSC_BRUTTO>"
                             "1230.00</WARTOSC_BRUTTO></POZYCJA></POZYCJE></DOKUMENT>\r\n"
                             "<DOKUMENT><NAGLOWEK><TYP_DOKUMENTU>Paragon</TYP_DOKUMENTU><PLATNIK><KOD>!NIEOKREŚLONY!"
                             "</KOD></PLATNIK><DATA_WYSTAWIENIA>2025-03-04</DATA_WYSTAWIENIA><DATA_OPERACJI/>"
                             "<PLATNOSC_DOKUMENTU><FORMA_PLATNOSCI>gotówka</FORMA_PLATNOSCI></PLATNOSC_DOKUMENTU>"
                             "<NUMER_PELNY>PAR/7/03/2025</NUMER_PELNY><KWOTY><RAZEM_NETTO>81.30</RAZEM_NETTO></KWOTY>"
                             "</NAGLOWEK><POZYCJE><POZYCJA><STAWKA_VAT><STAWKA>23</STAWKA><FLAGA>0</FLAGA>"
                             "</STAWKA_VAT><WARTOSC_NETTO>81.30</WARTOSC_NETTO><WARTOSC_BRUTTO>100.00"
                             "</WARTOSC_BRUTTO></POZYCJA></POZYCJE></DOKUMENT>\r\n</ROOT>\r\n"),
                         1));
    const QString zapis = QStringLiteral(
        "<ZAPIS><TYP>Faktura</TYP><PODMIOT>KLIENT</PODMIOT><DATA_WYSTAWIENIA>2025-03-05</DATA_WYSTAWIENIA>"
        "<DATA_SPRZEDAZY>2025-03-05</DATA_SPRZEDAZY><TERMIN>2025-03-19</TERMIN><FORMA_PLATNOSCI>przelew"
        "</FORMA_PLATNOSCI><NIP_KRAJ/><NIP>631-010-00-04</NIP><NAZWA1>Gospodarstwo Łąka Śląska</NAZWA1>"
        "<NUMER>SM/1/2025</NUMER><KRAJ>Polska</KRAJ><ULICA>Wiśniowa</ULICA><NR_DOMU>12</NR_DOMU><NR_LOKALU>3"
        "</NR_LOKALU><MIASTO>Gliwice</MIASTO><KOD_POCZTOWY>44-100</KOD_POCZTOWY><POCZTA>Gliwice</POCZTA>"
        "<KATEGORIA_POS>USLUGI</KATEGORIA_POS><OPIS>Badania okresowe</OPIS><POZYCJE><POZYCJA><STAWKA_VAT>0"
        "</STAWKA_VAT><STATUS_VAT>zwolniona</STATUS_VAT><RODZAJ_SPRZEDAZY>Usługi</RODZAJ_SPRZEDAZY><NETTO>450.00"
        "</NETTO><NETTO_SYS>450.00</NETTO_SYS><VAT>0.00</VAT><VAT_SYS>0.00</VAT_SYS></POZYCJA></POZYCJE></ZAPIS>");
    write("softmedica_03_2025.xml",
          (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<EKSPORT><REJESTR_SPRZEDAZY_VAT>"
                          "<REJESTR>SPRZEDAŻ</REJESTR><ZAPISY>") +
           zapis + "</ZAPISY></REJESTR_SPRZEDAZY_VAT></EKSPORT>\r\n")
              .toUtf8());
    write("softmedica_stary_03_2025.xml",
          EncodeCodePage(QStringLiteral("<EKSPORT>\r\n<KONTRAHENCI>\r\n<KONTRAHENT><NAZWA1><![CDATA[Kowalski & Syn]]"
                                        "</NAZWA1></KONTRAHENT>\r\n</KONTRAHENCI>\r\n<REJESTRY_SPRZEDAZY_VAT>\r\n"
                                        "<REJESTR_SPRZEDAZY_VAT>\r\n<REJESTR>SPRZEDAŻ</REJESTR>\r\n"
                                        "<DATA_WYSTAWIENIA>2025-03-06</DATA_WYSTAWIENIA>\r\n"
                                        "<DATA_SPRZEDAZY>2025-03-06</DATA_SPRZEDAZY>\r\n<TERMIN>2025-03-20</TERMIN>\r\n"
                                        "<FORMA_PLATNOSCI>gotówka</FORMA_PLATNOSCI>\r\n<NIP>521-300-37-00</NIP>\r\n"
                                        "<NAZWA1><![CDATA[Kowalski & Syn]]</NAZWA1>\r\n<NUMER>15/2025</NUMER>\r\n"
                                        "<MIASTO>Łódź</MIASTO>\r\n<POZYCJE><POZYCJA><KATEGORIA_POS>Badania"
                                        "</KATEGORIA_POS><STAWKA_VAT>0</STAWKA_VAT><STATUS_VAT>zwolniona</STATUS_VAT>"
                                        "<NETTO>80.00</NETTO><NETTO_SYS>80.00</NETTO_SYS><VAT>0</VAT><VAT_SYS>0</VAT_SYS>"
                                        "</POZYCJA></POZYCJE>\r\n</REJESTR_SPRZEDAZY_VAT>\r\n"
                                        "</REJESTRY_SPRZEDAZY_VAT>\r\n</EKSPORT>\r\n"),
                         1));
    write("wfmag_03_2025.xml",
          QStringLiteral(
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<MAGIK_EKSPORT><INFO_EKSPORTU><WERSJA_MAGIKA>3.1"
              "</WERSJA_MAGIKA><NAZWA_PROGRAMU>WF-MAG dla Windows</NAZWA_PROGRAMU><WERSJA_PROGRAMU>2025.1"
              "</WERSJA_PROGRAMU><DATA_EKSPORTU>2025-03-31</DATA_EKSPORTU><GODZINA_EKSPORTU>18:00</GODZINA_EKSPORTU>"
              "</INFO_EKSPORTU><KARTOTEKA_KONTRAHENTOW><KONTRAHENT><ID_KONTRAHENTA>2</ID_KONTRAHENTA><NAZWA>Piekarnia"
              "</NAZWA><NIP>796-000-34-87</NIP><KOD_POCZTOWY>26-600</KOD_POCZTOWY><MIEJSCOWOSC>Radom</MIEJSCOWOSC>"
              "<ULICA_LOKAL>Żeromskiego 5</ULICA_LOKAL><NAZWA_PELNA>Piekarnia Złoty Kłos</NAZWA_PELNA>"
              "<CZY_KONTRAHENT_UE>0</CZY_KONTRAHENT_UE></KONTRAHENT></KARTOTEKA_KONTRAHENTOW><KARTOTEKA_ARTYKULOW>"
              "<ARTYKUL><ID_ARTYKULU>10</ID_ARTYKULU><NAZWA_ARTYKULU>Olej napędowy</NAZWA_ARTYKULU><INDEKS_HANDLOWY>"
              "701-1</INDEKS_HANDLOWY></ARTYKUL></KARTOTEKA_ARTYKULOW><DOKUMENTY><DOKUMENT><NAGLOWEK_DOKUMENTU>"
              "<NUMER>FV/12/03/2025</NUMER><ID_PLATNIKA>2</ID_PLATNIKA><DATY><DATA_WYSTAWIENIA>81895"
              "</DATA_WYSTAWIENIA><DATA_SPRZEDAZY>81895</DATA_SPRZEDAZY><TERMIN_PLATNOSCI>81909</TERMIN_PLATNOSCI>"
              "</DATY><FORMA_PLATNOSCI>przelew</FORMA_PLATNOSCI><ZAKUP_SPRZEDAZ>S</ZAKUP_SPRZEDAZ>"
              "<CZY_DOKUMENT_KOREKTY>0</CZY_DOKUMENT_KOREKTY><WARTOSCI_NAGLOWKA><NETTO_SPRZEDAZY>500.00"
              "</NETTO_SPRZEDAZY><NETTO_ZAKUPU>0.00</NETTO_ZAKUPU></WARTOSCI_NAGLOWKA><OPIS>Paliwo do pieców</OPIS>"
              "<FA_Z_PARAGONU>tak</FA_Z_PARAGONU></NAGLOWEK_DOKUMENTU><POZYCJE_DOKUMENTU><POZYCJA><KOD_VAT>23"
              "</KOD_VAT><ID_ARTYKULU>10</ID_ARTYKULU><WARTOSCI_POZYCJI><WARTOSC_NETTO>500.00</WARTOSC_NETTO>"
              "<WARTOSC_BRUTTO>615.00</WARTOSC_BRUTTO></WARTOSCI_POZYCJI></POZYCJA></POZYCJE_DOKUMENTU></DOKUMENT>"
              "</DOKUMENTY></MAGIK_EKSPORT>\r\n")
              .toUtf8());
}

QString WriteDemoSamples(const erp::DemoCompany& company)
{
    // The customer the sample's first and third documents are for; the
    // second one's contractor is left for the import to add.
    auto login = erp::Login::Create(company.companyConnStr, company.operatorCode);
    auto sesja = login->CreateSession();
    auto kontrahenci = sesja->CreateObject("CDN.Kontrahenci");
    try {
        kontrahenci->ItemWhere({{"Knt_Kod", "PIEKARNIA"}});
    } catch (const QzError&) {
        auto knt = kontrahenci->AddNew();
        knt->Set("Akronim", "PIEKARNIA");
        knt->Set("Nazwa1", QStringLiteral("Piekarnia Złoty Kłos"));
        knt->Set("NipE", "7960003487");
        const QVariant adres = knt->Get("Adres");
        erp::SetProperty(adres, "Ulica", QStringLiteral("Żeromskiego"));
        erp::SetProperty(adres, "NrDomu", "5");
        erp::SetProperty(adres, "KodPocztowy", "26-600");
        erp::SetProperty(adres, "Miasto", "Radom");
        sesja->Save();
    }

    const QString samples = company.dir + "/samples";
    QDir().mkpath(samples);
    // Sales of March 2025 of a register "RS" in another program. The first
    // contractor is in the demo company; the second is not, so the import
    // adds it; the third document is a correction.
    const QStringList lines = {
        VatRLine({{1, "1"}, {2, "RS"}, {3, "25/03/03"}, {4, "25/03/03"}, {5, "1/25/RS"}, {6, "FS/1/03/2025"},
                  {9, "0"}, {13, "\"PIEKARNIA\""}, {14, "\"Piekarnia Złoty Kłos\""}, {16, "\"Żeromskiego 5\""},
                  {17, "26-600"}, {18, "\"Radom\""}, {19, "796-000-34-87"}, {38, "3"}, {39, "25/03/17"}},
                 {"2", "23.00", "1200.00", "276.00", "2", "8.00", "300.00", "24.00", "0", "0.00", "0.00", "0.00"}),
        VatRLine({{1, "2"}, {2, "RS"}, {3, "25/03/05"}, {4, "25/03/04"}, {5, "2/25/RS"}, {6, "FS/2/03/2025"},
                  {9, "0"}, {13, "\"ŁĄKA\""}, {14, "\"Gospodarstwo Łąka Śląska\""}, {16, "\"Wiśniowa 12/3\""},
                  {17, "44-100"}, {18, "\"Gliwice\""}, {19, "631-010-00-04"}, {38, "1"}, {39, "25/03/05"}},
                 {"2", "23.00", "450.00", "103.50", "0", "0.00", "0.00", "0.00"}),
        VatRLine({{1, "3"}, {2, "RS"}, {3, "25/03/10"}, {4, "25/03/10"}, {5, "3/25/RS"}, {6, "FSK/1/03/2025"},
                  {7, "FS/1/03/2025"}, {9, "1"}, {13, "\"PIEKARNIA\""}, {14, "\"Piekarnia Złoty Kłos\""},
                  {16, "\"Żeromskiego 5\""}, {17, "26-600"}, {18, "\"Radom\""}, {19, "796-000-34-87"}, {38, "3"},
                  {39, "25/03/24"}},
                 {"2", "23.00", "-100.00", "-23.00", "0", "0.00", "0.00", "0.00"}),
    };
    // VAT_R files come from DOS programs: Polish letters in the Mazovia code page.
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += EncodeCodePage(l, 4) + "\r\n";
    QFile f(samples + "/vat_r.txt");
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    WriteBankSamples(samples);

    // Documents for the XML document import (folder "xml": an ERP export in
    // windows-1250; its namespace goes into qz_host.ini as NamespaceOptima)
    // and for the Petrax goods-issue import (folder "petrax").
    QDir().mkpath(samples + "/xml");
    QFile x(samples + "/xml/fa_1_2025.xml");
    if (x.open(QIODevice::WriteOnly))
        x.write(EncodeCodePage(
            QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
                "<ROOT xmlns=\"http://www.cdn.com.pl/optima/dokument\"><DOKUMENT><NAGLOWEK>"
                "<GENERATOR>Comarch Opt!ma</GENERATOR><RODZAJ_DOKUMENTU>302000</RODZAJ_DOKUMENTU>"
                "<NUMER_PELNY>FA/1/2025</NUMER_PELNY><DATA_WYSTAWIENIA>2025-03-03</DATA_WYSTAWIENIA>"
                "<DATA_OPERACJI>2025-03-03</DATA_OPERACJI><TYP_NETTO_BRUTTO>1</TYP_NETTO_BRUTTO>"
                "<OPIS>Dostawa do piekarni</OPIS><PLATNIK><KOD>PIEKARNIA</KOD><NAZWA>Piekarnia Złoty Kłos</NAZWA>"
                "<NIP>796-000-34-87</NIP><ADRES><MIASTO>Radom</MIASTO><ULICA>Żeromskiego 5</ULICA></ADRES></PLATNIK>"
                "<WALUTA><SYMBOL>PLN</SYMBOL></WALUTA><PLATNOSC><FORMA>przelew</FORMA><TERMIN>2025-03-17</TERMIN>"
                "</PLATNOSC></NAGLOWEK><POZYCJE>"
                "<POZYCJA><TOWAR><KOD>KAWA250</KOD><NAZWA>Kawa mielona 250 g</NAZWA></TOWAR><STAWKA_VAT><STAWKA>23"
                "</STAWKA><FLAGA>2</FLAGA></STAWKA_VAT><CENY><PO_RABACIE_WAL_DOKUMENTU>12.50</PO_RABACIE_WAL_DOKUMENTU>"
                "</CENY><JM>szt.</JM><ILOSC>10.0000</ILOSC></POZYCJA>"
                "<POZYCJA><TOWAR><KOD></KOD><EAN>5900000000031</EAN><NAZWA>Cukier</NAZWA></TOWAR><STAWKA_VAT><STAWKA>8"
                "</STAWKA><FLAGA>2</FLAGA></STAWKA_VAT><CENY><PO_RABACIE_WAL_DOKUMENTU>3.20</PO_RABACIE_WAL_DOKUMENTU>"
                "</CENY><JM>szt.</JM><ILOSC>25.0000</ILOSC></POZYCJA>"
                "</POZYCJE></DOKUMENT></ROOT>\r\n"),
            1));
    QDir().mkpath(samples + "/petrax");
    QFile w(samples + "/petrax/wz_03_2025.xml");
    if (w.open(QIODevice::WriteOnly))
        w.write(QStringLiteral(
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DokumentyWz>"
                    "<DokumentWZ><Numer>WZ 1/03/2025</Numer><DataWystawienia>2025-03-04</DataWystawienia>"
                    "<DataWydania>2025-03-04</DataWydania><NipNabywcy>7960003487</NipNabywcy>"
                    "<FormaPlatnosciNaFakturze>gotówka</FormaPlatnosciNaFakturze><SymbolAsortymentu>CUKIER1"
                    "</SymbolAsortymentu><JednostkaMiary>szt.</JednostkaMiary><IloscNetto>40.000</IloscNetto>"
                    "<CenaNetto>128.00</CenaNetto><KosztTransportuTony>12,50</KosztTransportuTony></DokumentWZ>"
                    "<DokumentWZ><Numer>WZ 2/03/2025</Numer><DataWystawienia>2025-03-05</DataWystawienia>"
                    "<DataWydania>2025-03-05</DataWydania><FormaPlatnosciNaFakturze>przelew</FormaPlatnosciNaFakturze>"
                    "<SymbolAsortymentu>HERB100</SymbolAsortymentu><JednostkaMiary>szt.</JednostkaMiary>"
                    "<IloscNetto>12</IloscNetto><CenaNetto>96.00</CenaNetto></DokumentWZ></DokumentyWz>\r\n")
                    .toUtf8());
    WriteVatXmlSamples(samples + "/vat_xml");
    return samples;
}

void WriteDemoFilters(const QString& dir)
{
    QSettings s(dir + "/filtry.ini", QSettings::IniFormat);
    s.setValue("Filtry/20100", "VaN_Typ = 2 AND VaN_Rejestr = 'SPRZEDAŻ'");
    // The records list of the demo's open bank report.
    s.setValue("Filtry/23007", "(BZp_BRpID = 1 AND BZp_Bufor = 0)");
    s.sync();
}

QString DemoFilter(const QString& dir, int window)
{
    QSettings s(dir + "/filtry.ini", QSettings::IniFormat);
    return s.value("Filtry/" + QString::number(window)).toString();
}
