#include "platform/erp/sim/samples.h"
#include "platform/erp/sim/addonsettings.h"
#include "platform/erp/sim/samples_trade.h"

#include "core/codepages.h"
#include "core/qzerror.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <shapefil.h>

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

// The Kamsoft program's export of a purchase register: a dBASE IV table with
// its texts in CP852, written through shapelib.
void WriteKamsoftDbf(const QString& path)
{
    QFile::remove(path);
    DBFHandle h = DBFCreateEx(QFile::encodeName(path).constData(), "LDID/100");
    if (!h)
        return;
    const QList<QPair<const char*, int>> texts = {{"TYPD", 10}, {"NDOK", 20}, {"NDKR", 20}};
    for (const auto& [n, w] : texts)
        DBFAddField(h, n, FTString, w, 0);
    DBFAddNativeFieldType(h, "DTA2", 'D', 8, 0);
    DBFAddNativeFieldType(h, "DTA4", 'D', 8, 0);
    DBFAddField(h, "NIPK", FTString, 15, 0);
    DBFAddField(h, "NZWK", FTString, 40, 0);
    DBFAddField(h, "ADRK", FTString, 40, 0);
    DBFAddField(h, "KODP", FTString, 6, 0);
    const char* amounts[] = {"P51", "P61", "P52", "P62", "P53", "P63", "P12", "P13", "P11", "P04", "P09", "P05", "P10"};
    for (const char* n : amounts)
        DBFAddField(h, n, FTDouble, 12, 2);
    struct Rec {
        QString typ, ndok, ndkr, dta2, dta4, nip, nazwa, adres, kod;
        double p51, p61, p52, p62;
    };
    // An invoice of the demo's farmer, one of a supplier the import adds (the
    // farm the other samples sell to: one tax id, one name everywhere), a
    // correction of the first, and a receipt of another type that is passed over.
    const QList<Rec> recs = {
        {"FZV", "FZV/101/03/25", "", "20250303", "20250317", "812-123-45-67", QStringLiteral("Gospodarstwo Rolne Jabłoń"),
         QStringLiteral("Jabłoniowa 3"), "26-600", 1000.0, 230.0, 200.0, 16.0},
        {"FZV", "FZV/102/03/25", "", "20250305", "20250319", "631-010-00-04", QStringLiteral("Gospodarstwo Łąka Śląska"),
         QStringLiteral("Wiśniowa 12/3"), "44-100", 450.0, 103.5, 0, 0},
        {"KZV", "KZV/7/03/25", "FZV/101/03/25", "20250310", "20250324", "812-123-45-67",
         QStringLiteral("Gospodarstwo Rolne Jabłoń"), QStringLiteral("Jabłoniowa 3"), "26-600", -100.0, -23.0, 0, 0},
        {"PAR", "PAR/1/03/25", "", "20250311", "20250311", "", "", "", "", 10.0, 2.3, 0, 0},
    };
    for (int i = 0; i < recs.size(); ++i) {
        const Rec& r = recs[i];
        const QList<QString> t = {r.typ, r.ndok, r.ndkr, r.dta2, r.dta4, r.nip, r.nazwa, r.adres, r.kod};
        for (int f = 0; f < t.size(); ++f) {
            QByteArray b = EncodeCodePage(t[f], 2);
            if (f == 3 || f == 4)  // dates go in as their eight digits
                DBFWriteAttributeDirectly(h, i, f, b.data());
            else
                DBFWriteStringAttribute(h, i, f, b.constData());
        }
        const double v[] = {r.p51, r.p61, r.p52, r.p62, 0, 0, r.p51 + r.p52, r.p61 + r.p62, r.p51 + r.p52 + r.p61 + r.p62,
                            0, 0, 0, 0};
        for (int k = 0; k < 13; ++k)
            DBFWriteDoubleAttribute(h, i, 9 + k, v[k]);
    }
    DBFClose(h);
}

// The sample sheet of "Import VAT i DK", its dates in the seeded accounting
// year (the current one), as its postings go only into the year their dates
// lie in. The sheet holds them as texts of the year 2025, each kept once in
// its table of strings as plain 8-bit characters: the same number of bytes
// with another year leaves the sheet whole.
void WriteXls2VkSample(const QString& path)
{
    QFile::remove(path);
    QFile in(":/samples/vk_przyklad.xls");
    if (!in.open(QIODevice::ReadOnly))
        return;
    QByteArray b = in.readAll();
    b.replace("2025", QByteArray::number(QDate::currentDate().year()).rightJustified(4, '0'));
    QFile out(path);
    if (out.open(QIODevice::WriteOnly))
        out.write(b);
    out.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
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
             ";PRZELEW WYCHODZĄCY;Czynsz za lokal;Wspólnota Mieszkaniowa Słoneczna;'08109025900000000133445566';"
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

// An EDI++ header record of 61 fields; `fields` sets some (numbered from 1,
// text fields written with their quotes).
QString EppHeader(const QMap<int, QString>& fields)
{
    QStringList f;
    for (int i = 1; i <= 61; ++i)
        f << fields.value(i, "\"\"");
    return f.join(',');
}

// Sales of March 2025 exported by Subiekt GT (EDI++, Windows-1250): an
// invoice for the demo customer, one for a contractor the import adds, and a
// correction; the contractors' section ends the documents.
void WriteEppSample(const QString& path)
{
    QStringList info = {"\"1.05\"", "3", "1250", "\"Subiekt GT\"", "\"SGT\"", "\"MAG\"", "\"Hurtownia Demo\"",
                        "\"Hurtownia Demo Sp. z o.o.\"", "\"Radom\"", "\"26-600\"", "\"Słowackiego 2\"",
                        "\"7960003487\"", "\"MAG\"", "\"Magazyn\"", "\"Magazyn główny\"", "\"\"", "1",
                        "20250301000000", "20250331000000", "\"Anna Nowak\"", "20250401120000", "\"Polska\"",
                        "\"PL\"", "\"\""};
    auto doc = [](const QString& kind, const QString& number, const QString& corrected, const QString& name,
                  const QString& post, const QString& street, const QString& nip, const QString& day,
                  const QStringList& rates) {
        QStringList l = {"[NAGLOWEK]",
                         EppHeader({{1, "\"" + kind + "\""},
                                    {5, "\"" + number + "\""},
                                    {7, "\"" + number + "\""},
                                    {8, "\"" + corrected + "\""},
                                    {14, "\"" + name + "\""},
                                    {16, "\"" + post + "\""},
                                    {17, "\"" + street + "\""},
                                    {18, "\"" + nip + "\""},
                                    {22, "202503" + day + "000000"},
                                    {23, "202503" + day + "000000"},
                                    {35, "202503" + QString::number(day.toInt() + 14) + "000000"}}),
                         "", "[ZAWARTOSC]"};
        return l + rates + QStringList{""};
    };
    QStringList lines = {"[INFO]", info.join(','), ""};
    lines += doc("FS", "FS 11/03/2025", "", "Piekarnia Złoty Kłos", "26-600", "Żeromskiego 5", "796-000-34-87", "03",
                 {"\"23\",23.0000,800.00,184.00,984.00", "\"8\",8.0000,250.00,20.00,270.00"});
    lines += doc("FS", "FS 12/03/2025", "", "Zakład Stolarski Dąb", "97-300", "Leśna 8", "771-000-56-17", "06",
                 {"\"23\",23.0000,1500.00,345.00,1845.00"});
    lines += doc("KFS", "KFS 2/03/2025", "FS 11/03/2025", "Piekarnia Złoty Kłos", "26-600", "Żeromskiego 5",
                 "796-000-34-87", "12", {"\"23\",23.0000,-100.00,-23.00,-123.00"});
    lines += QStringList{"[NAGLOWEK]", "\"KONTRAHENCI\"", "", "[ZAWARTOSC]",
                         "0,\"PIEKARNIA\",\"Piekarnia Złoty Kłos\",\"Piekarnia Złoty Kłos\",\"Radom\",\"26-600\","
                         "\"Żeromskiego 5\",\"7960003487\"",
                         ""};
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += EncodeCodePage(l, 1) + "\r\n";
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// One line of an MC invoice file: 25 fields of fixed widths and "|".
QString McLine(const QString& ean, const QString& nr, const QString& netto, const QString& brutto,
               const QString& vat, const QString& stawka)
{
    auto pad = [](const QString& s, int w, bool right = false) {
        return right ? s.rightJustified(w, u' ') : s.leftJustified(w, u' ');
    };
    return pad(ean, 10) + "|" + pad(nr, 20) + "|" + pad("100", 6) + "|20250303|20250317|20250303|" +
           pad(netto, 20, true) + "|" + pad(brutto, 20, true) + "|00|" + pad(vat, 20, true) + "|210000      |" +
           pad(stawka, 2, true) + "|543";
}


// Files of the posting imports of the journal list, dated in the current
// month of the seeded accounting year: a Fidelio CLHF invoice file and its GL
// ledger file (folder "fidelio"), a production TXT file of RWS/PWP documents
// (folder "produkcja") and a Falcon production XML file with its zone file
// (folders "falcon/xml" and "falcon/csv"). The contractor code "10000001" is
// the hotel guest of the seeded postings; the accounts are the seeded ones.
void WriteDekretSamples(const QString& samples)
{
    const QDate d = QDate::currentDate();
    const QDate first(d.year(), d.month(), 1);
    auto write = [](const QString& path, const QStringList& lines) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QByteArray b;
        for (const QString& l : lines)
            b += EncodeCodePage(l, 1) + "\r\n";
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(b);
    };
    const QString ymd = first.toString("yyyyMMdd");
    auto clhf = [&](const QString& nr, const QDate& termin, const QString& kwota) {
        return QString("000001 ") + QString("10000001").leftJustified(8) + " " + nr.leftJustified(17) + " " + ymd +
               " " + ymd + " " + termin.toString("yyyyMMdd") + " " + kwota.rightJustified(15) + " 00 90 ";
    };
    const QString mies = first.toString("MM/yyyy");
    write(samples + "/fidelio/clhf" + ymd + ".txt",
          {clhf("H/1/" + mies, first.addDays(14), "615.00"), clhf("H/2/" + mies, first.addDays(14), "1230,50"),
           clhf("H/3/" + mies, first.addDays(7), "86.10")});
    auto gl = [&](const QString& konto, const QString& kwota, const QString& opis) {
        return konto.leftJustified(6) + " 000000 " + ymd + " " + kwota.rightJustified(16) + " " + opis.leftJustified(25);
    };
    write(samples + "/fidelio/gl" + ymd + ".txt",
          {gl("100", "1476.00", "Utarg recepcji"), gl("700-01", "-1000.00", "Noclegi"),
           gl("700-02", "-200.00", "Śniadania"), gl("221", "-276.00", "VAT należny")});
    const QString dzien = first.toString("yyyy-MM-dd");
    write(samples + "/produkcja/" + first.toString("yyMMdd") + "_ZAKL_dzien.txt",
          {"TYP_DOK,MAG,KWOTA,JM,OPIS,NR_DOK_CAIRO,DATA_DOKUMENTU,NR_ZLEC_CAIRO,TYP",
           "RWS,SUR,1250.40,kg,Mąka pszenna,RWS/1/" + mies + "," + dzien + ",ZL/1/" + mies + ",R",
           "RWS,SUR,310.00,kg,Cukier,RWS/2/" + mies + "," + dzien + ",ZL/1/" + mies + ",R",
           "PWP,GOT,2100.00,szt,Pieczywo,PWP/1/" + mies + "," + dzien + ",ZL/1/" + mies + ",P"});
    auto doc = [&](const QString& id, const QString& typ, const QString& grupa, const QString& kwota,
                   const QString& opis) {
        return "<Document><Id>" + id + "</Id><Type>" + typ + "</Type><Number>" + typ + "/" + id + "/" + mies +
               "</Number><CreateDate>" + dzien + "T06:30:00</CreateDate><Group>" + grupa + "</Group><FixedValue>" +
               kwota + "</FixedValue><Description>" + opis + "</Description></Document>";
    };
    const QString xml = "produkcja_" + ymd;
    write(samples + "/falcon/xml/" + xml + ".xml",
          {"<?xml version=\"1.0\" encoding=\"windows-1250\"?>",
           "<Documents>" + doc("101", "RW", "PRO", "840.00", "Surowce zmiany I") +
               doc("102", "RW", "PRO", "125.50", "Surowce - strefa") + doc("103", "PW", "PRO", "1500.00", "Wyroby zmiany I") +
               doc("104", "PW", "MAG", "99.00", "Przesunięcie magazynowe") + "</Documents>"});
    write(samples + "/falcon/csv/" + xml + ".csv", {"101,0", "102,1", "103,0", "104,0"});
}

// A shop till's daily report for the TXT till-report import of the receipt
// list: six lines (date, store 089, till, cash sales, card sales, cash
// withdrawn) in Windows-1250, of yesterday, so that its KW falls into a cash
// report the demo's store account "NR089" holds.
void WriteTillReportSample(const QString& folder)
{
    QDir().mkpath(folder);
    const QString d = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd");
    QFile f(folder + "/raport_089_" + QDate::currentDate().addDays(-1).toString("yyyyMMdd") + ".txt");
    if (f.open(QIODevice::WriteOnly))
        f.write(EncodeCodePage(d + "\r\n089\r\n1\r\n123,45\r\n60.00\r\n100,00\r\n", 1));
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

    // The purchases the payment tools of the purchase register work on.
    erp::AddDemoPurchases(company);
    // The suppliers of the sample PDF invoices, found by the bank account the
    // invoices print and checked against the tax id they print: one by its
    // own account, one by an account of its payment schedule, each sample
    // with its issuer's own account.
    struct Dostawca {
        const char *kod, *nazwa, *nip, *konto;
    };
    const QList<Dostawca> dostawcy = {
        {"TELEKOM", "Dostawca Usług Sp. z o.o.", "8990000000", "12 3456 7890 1234 5678 9012 3456"},  // Kmd
        {"WSPOLNOTA", "Wspólnota Mieszkaniowa ul. Różana 5", "8960000000", "03 1020 5561 0000 3702 0012 3456"},
        {"N3NET", "N3 Net Sp. z o.o.", "8992766777", "72 2490 0005 0000 4600 1234 5678"},
        {"PLAY", "P4 Sp. z o.o.", "9512120077", "86 1160 2202 0000 0000 9876 5432"},
    };
    for (const Dostawca& d : dostawcy) {
        try {
            kontrahenci->ItemWhere({{"Knt_Kod", d.kod}});
        } catch (const QzError&) {
            auto knt = kontrahenci->AddNew();
            knt->Set("Akronim", d.kod);
            knt->Set("Nazwa1", QString::fromUtf8(d.nazwa));
            knt->Set("NipE", d.nip);
            knt->Set("RachunekNr", d.konto);
            sesja->Save();
        }
    }
    try {
        kontrahenci->ItemWhere({{"Knt_Kod", "ENERGIA"}});
    } catch (const QzError&) {
        auto knt = kontrahenci->AddNew();
        knt->Set("Akronim", "ENERGIA");
        knt->Set("Nazwa1", QStringLiteral("GET EnTra Sp. z o.o."));
        knt->Set("NipE", "8971773008");
        sesja->Save();
        const qint64 id = knt->ID();
        sesja->Db().Exec("insert into CDN.SchematPlatnosci (SPL_PodmiotTyp, SPL_PodmiotID, SPL_LiczbaPorz,"
                         " SPL_RachunekNr, SPL_RachunekNr0) values (1, ?, 1, ?, ?)",
                         {id, "12 1020 5226 0000 6102 0417 7895", "12102052260000610204177895"});
    }
    // The housing community the sample bank statement pays the rent to, by
    // its own account.
    try {
        kontrahenci->ItemWhere({{"Knt_Kod", "SLONECZNA"}});
    } catch (const QzError&) {
        auto knt = kontrahenci->AddNew();
        knt->Set("Akronim", "SLONECZNA");
        knt->Set("Nazwa1", QStringLiteral("Wspólnota Mieszkaniowa Słoneczna"));
        knt->Set("RachunekNr", "08 1090 2590 0000 0001 3344 5566");
        sesja->Save();
    }
    // The stores the sample MC file sells to, known by their EAN.
    erp::SeedChainContractors(company.companyConnStr);

    const QString samples = erp::DemoSamplesDir(company.dir);
    QDir().mkpath(samples);
    // Supplier invoices in PDF of the layouts the PDF import knows, each with
    // its issuer's account (made by the tests' PDF writer, see the test
    // InvoiceFixtures.DemoSamplesCarryTheirIssuersOwnAccounts).
    for (const char* name : {"getentra.pdf", "wsmwroc.pdf", "n3net.pdf", "play.pdf", "kmd.pdf"}) {
        QFile src(QString(":/samples/faktura_") + name);
        QFile dst(samples + "/faktura_" + QString(name));
        if (src.open(QIODevice::ReadOnly) && dst.open(QIODevice::WriteOnly))
            dst.write(src.readAll());
    }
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
    WriteKamsoftDbf(samples + "/kamsoft.dbf");
    WriteXls2VkSample(samples + "/vk_przyklad.xls");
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
    WriteEppSample(samples + "/subiekt_gt.epp");

    // An MC invoice file for two stores of one chain (the demo company knows
    // them by their EAN): a sale at 23 % and 8 %, and a correction.
    const QStringList mc = {
        McLine("5900000001", "MC/1/2025", "1300.00", "1554.00", "254.00", "  "),
        McLine("5900000001", "MC/1/2025", "1000.00", "1230.00", "230.00", "5"),
        McLine("5900000001", "MC/1/2025", "300.00", "324.00", "24.00", "4"),
        McLine("5900000002", "MC/2/2025", "-50.00", "-61.50", "-11.50", "  "),
        McLine("5900000002", "MC/2/2025", "-50.00", "-61.50", "-11.50", "5"),
    };
    QByteArray mcBytes;
    for (const QString& l : mc)
        mcBytes += EncodeCodePage(l, 1) + "\r\n";
    QFile m(samples + "/inv0001.001");
    if (m.open(QIODevice::WriteOnly))
        m.write(mcBytes);

    // This month's bonuses of the demo employees for the allowance import
    // (UTF-8, a header line, then code, allowance, date from, amount).
    const QString od = QDate::currentDate().toString("yyyy-MM-") + "01";
    const QStringList dodatki = {
        "kod,dodatek,data_od,kwota",
        "P001,Premia uznaniowa," + od + ",450.00",
        "P002,Premia uznaniowa," + od + ",380.50",
        "P003,Premia uznaniowa," + od + ",512.25",
    };
    QFile csv(samples + "/dodatki.csv");
    if (csv.open(QIODevice::WriteOnly))
        csv.write((dodatki.join("\r\n") + "\r\n").toUtf8());
    WriteDekretSamples(samples);
    WriteVatXmlSamples(samples + "/vat_xml");
    WriteTillReportSample(DemoTillReportsDir(samples));
    WriteTradeSamples(samples);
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
