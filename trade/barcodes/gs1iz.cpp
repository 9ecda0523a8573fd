/*
 * Keeps a table of GS1 application identifiers (key, short code, format, captions, description)
 * and splits a scanned element string into its elements against that table. MasterIZList builds
 * the table once from the head rows, the measure keys, the tail rows and the internal keys 90..99,
 * and Lookup searches it linearly. ParseStr walks the input, finds each AI by trying 4-, 3- and
 * 2-character prefixes against the master, takes the AI and data lengths from the format through
 * Gs1AiLength and Gs1DataLength, cuts the value at a group separator and appends the element to
 * its own list.
 */
#include "trade/barcodes/gs1iz.h"

#include <QRegularExpression>

void TIZList::Add(const QString& aIZ, const QString& aKod, const QString& aNazwa, const QString& aFormat, int aFNC1_REQ,
                  const QString& aPRINT_PL, const QString& aPRINT_EN)
{
    // Appends without checking for a key already present; Lookup then finds only the first of
    // equal keys.
    Items.push_back(TIZ{aIZ, aKod, aNazwa, aFormat, aFNC1_REQ, aPRINT_PL, aPRINT_EN});
}

int TIZList::Lookup(const QString& iz) const
{
    // Linear search for an exact key; the index of the first match, or -1, which callers must test
    // before indexing Items.
    for (int i = 0; i < Items.size(); ++i)
        if (Items[i].IZ == iz)
            return i;
    return -1;
}

namespace {
// The number at the start of text (after skipping nothing); -1 when none.
int LeadingNumber(QStringView t)
{
    int n = 0, digits = 0;
    // Reads at most six digits, so the result stays below one million and cannot overflow: "18"
    // gives 18, while "..8" and an empty view give -1.
    while (digits < t.size() && t[digits].isDigit() && digits < 6)
        n = n * 10 + t[digits++].digitValue();
    return digits ? n : -1;
}
}  // namespace

// The AI length is the number between the first character of the format and the first '+': "n4+n6"
// gives 4, "n2+n18" gives 2; no '+', fewer than two characters or no digits there gives 99, which
// ParseStr reads as unknown.
int Gs1AiLength(const QString& format)
{
    const int plus = format.indexOf('+');
    if (format.size() < 2 || plus < 0)
        return 99;
    const int n = LeadingNumber(QStringView(format).mid(1, plus - 1));
    return n < 0 ? 99 : n;
}

// Fixed components count their exact length and variable ones their maximum: "n2+n18" gives 18,
// "n3+n13+an..17" gives 30, "n4+n..15" gives 15; 99 when there is no '+' or any component cannot
// be read.
int Gs1DataLength(const QString& format)
{
    // Every data component of the element counts ("n4+n14+an..16" is 14
    // digits and up to 16 characters): an element cut after its first
    // component would leave the rest to be read as elements it is not.
    const int plus = format.indexOf('+');
    if (plus < 0)
        return 99;
    const QList<QStringView> parts = QStringView(format).mid(plus + 1).split(u'+');
    int total = 0;
    for (QStringView data : parts) {
        int n = -1;
        // The forms are tested from the longest prefix down, so "n..8" reads as a variable n of 8;
        // testing "n" first would leave "..8", which LeadingNumber rejects, and the whole format
        // would give 99.
        if (data.startsWith(u"n.."))
            n = LeadingNumber(data.mid(3));
        else if (data.startsWith(u"an.."))
            n = LeadingNumber(data.mid(4));
        else if (data.startsWith(u"an"))
            n = LeadingNumber(data.mid(2));
        else if (data.startsWith(u"n"))
            n = LeadingNumber(data.mid(1));
        if (n < 0)
            return 99;
        total += n;
    }
    return total;
}

// Appends the elements found in aStr to this list and uses master only for lookup; existing
// entries are kept, so parsing into the same list again adds the elements a second time.
void TIZList::ParseStr(const TIZList& master, const QString& aStr)
{
    // A scanner delivers FNC1 as the group separator GS: it ends a
    // variable-length element and is no part of any value.
    const QChar gs(0x1D);
    // Drops a whole run of separators at the front, so input starting with FNC1 or holding two
    // adjacent separators still parses.
    auto skipGs = [&](QString& t) {
        qsizetype k = 0;
        while (k < t.size() && t[k] == gs)
            ++k;
        t.remove(0, k);
    };
    QString rest = aStr;
    skipGs(rest);
    // found stays false for a pass in which no prefix matched; the loop then ends and any
    // unmatched remainder is dropped without report.
    bool found = true;
    // Every match consumes at least the AI, so the passes end.
    while (found && !rest.isEmpty()) {
        found = false;
        // Longest key first, so a four-character key wins over a shorter key starting the same
        // text. The for loop is not restarted after a match: the remaining lengths are tried on
        // the new rest, and the while loop then starts another pass.
        for (int n : {4, 3, 2}) {
            // A text shorter than n cannot hold a key of that length.
            if (rest.size() < n)
                continue;
            const int row = master.Lookup(rest.left(n));
            if (row < 0)
                continue;
            const TIZ& m = master.Items[row];
            // The key found may be shorter than the AI its format declares: "310" is in the table
            // with "n4+n6", so "3102001250" gives AI "3102" and value "001250". A declared length
            // below the matched prefix, or the unknown 99, falls back to the prefix length.
            int aiLen = Gs1AiLength(m.Format);
            if (aiLen < n || aiLen == 99)
                aiLen = n;
            const QString ai = rest.left(aiLen);
            // Takes at most the declared data length; near the end of the input mid gives what
            // remains, so a short value is accepted as it is. A variable element ends earlier at a
            // separator: "10ABC", GS, "17..." gives value "ABC".
            QString value = rest.mid(aiLen, Gs1DataLength(m.Format));
            const qsizetype end = value.indexOf(gs);
            if (end >= 0)
                value.truncate(end);
            // The element keeps the AI as read (e.g. "3102", not the table key "310") with the
            // master entry's name, format, FNC1 flag and captions.
            Add(ai, value, m.Nazwa, m.Format, m.FNC1_REQ, m.PRINT_PL, m.PRINT_EN);
            // Skips AI and value; a separator that ended a truncated value stays in front and
            // skipGs removes it.
            rest = rest.mid(aiLen + value.size());
            skipGs(rest);
            // Caps what is left at 199 characters after each element.
            rest = rest.left(199);
            found = true;
            // Leaves the length loop once the input is used up; the while condition then ends the
            // parse.
            if (rest.isEmpty())
                break;
        }
    }
}

namespace {

// One row of kHead or kTail as UTF-8 literals, fields in the order key, code, format, Polish
// caption, English caption, description, which differs from the argument order of TIZList::Add.
struct Row {
    const char* iz;
    const char* kod;
    const char* format;
    const char* pl;
    const char* en;
    const char* nazwa;
};

// Measures 310..369: the fourth digit (decimal places) belongs to the element.
struct Measure {
    int iz;
    const char* kod;
    const char* pl;
    const char* en;
    const char* nazwa;
};

// Each entry becomes a key with format "n4+n6": four AI characters (the three listed plus the
// decimal-places digit) and six data digits. The list covers 310..316, 320..337, 340..357 and
// 360..369.
const Measure kMeasures[] = {
    {310, "MASA_NETTO_KG", "MASA NETTO", "NET WEIGHT (kg)", "Masa netto, kilogramy (Produkty handlowe o zmiennej masie)"},
    {311, "DLUGOSC_M", "DŁUGOŚĆ (m)", "LENGTH (m)", "Długość lub pierwszy wymiar, metry"},
    {312, "WYSOKOSC_M", "SZEROKOŚĆ (m)", "WIDTH (m)", "Szerokość, średnica lub drugi wymiar, metry"},
    {313, "GLEBOKOSC_M", "GŁĘBOKOŚĆ (m)", "HEIGHT (m)", "Głębokość, grubość, wysokość lub trzeci wymiar, metry"},
    {314, "POWIERZCHNIA_M2", "POWIERZCHNIA (m2)", "AREA (m2)", "Powierzchnia, metry kwadratowe"},
    {315, "OBJETOSC_L", "OBJĘTOŚĆ NETTO (l)", "NET VOLUME (l)", "Objętość netto, litry"},
    {316, "OBJETOSC_M3", "OBJĘTOŚĆ NETTO (m3)", "NET VOLUME (m3)", "Objętość netto, metry sześcienne"},
    {320, "", "MASA NETTO (lb)", "NET WEIGHT (lb)", "Masa netto, funty"},
    {321, "", "DŁUGOŚĆ (in)", "LENGTH (i)", "Długość lub pierwszy wymiar, cale"},
    {322, "", "DŁUGOŚĆ (ft)", "LENGTH (f)", "Długość lub pierwszy wymiar, stopy"},
    {323, "", "DŁUGOŚĆ (yd)", "LENGTH (y)", "Długość lub pierwszy wymiar, jardy"},
    {324, "", "SZEROKOŚĆ (in)", "WIDTH (i)", "Szerokość, średnica lub drugi wymiar, cale"},
    {325, "", "SZEROKOŚĆ (ft)", "WIDTH (f)", "Szerokość, średnica lub drugi wymiar, stopy"},
    {326, "", "SZEROKOŚĆ (yd)", "WIDTH (y)", "Szerokość, średnica lub drugi wymiar, jardy"},
    {327, "", "GŁĘBOKOŚĆ (in)", "HEIGHT (i)", "Głębokość, grubość lub trzeci wymiar, cale"},
    {328, "", "GŁĘBOKOŚĆ (ft)", "HEIGHT (f)", "Głębokość, grubość lub trzeci wymiar, stopy"},
    {329, "", "GŁĘBOKOŚĆ (yd)", "HEIGHT (y)", "Głębokość, grubość lub trzeci wymiar, jardy"},
    {330, "", "MASA BRUTTO (kg)", "GROSS WEIGHT (kg)", "Masa brutto jednostki logistycznej, kilogramy"},
    {331, "", "DŁUGOŚĆ (m), log", "LENGTH (m), log", "Długość jednostki logistycznej, metry"},
    {332, "", "SZEROKOŚĆ (m), log", "WIDTH (m), log", "Szerokość jednostki logistycznej, metry"},
    {333, "", "GŁĘBOKOŚĆ (m), log", "HEIGHT (m), log", "Głębokość jednostki logistycznej, metry"},
    {334, "", "POWIERZCHNIA (m2), log", "AREA (m2), log", "Powierzchnia jednostki logistycznej, metry kwadratowe"},
    {335, "", "OBJĘTOŚĆ (l), log", "VOLUME (l), log", "Objętość brutto jednostki logistycznej, litry"},
    {336, "", "OBJĘTOŚĆ (m3), log", "VOLUME (m3), log", "Objętość brutto jednostki logistycznej, metry sześcienne"},
    {337, "", "KG NA m2", "KG PER m2", "Kilogramy na metr kwadratowy"},
    {340, "", "MASA BRUTTO (lb)", "GROSS WEIGHT (lb)", "Masa brutto jednostki logistycznej, funty"},
    {341, "", "DŁUGOŚĆ (in), log", "LENGTH (i), log", "Długość jednostki logistycznej, cale"},
    {342, "", "DŁUGOŚĆ (ft), log", "LENGTH (f), log", "Długość jednostki logistycznej, stopy"},
    {343, "", "DŁUGOŚĆ (yd), log", "LENGTH (y), log", "Długość jednostki logistycznej, jardy"},
    {344, "", "SZEROKOŚĆ (in), log", "WIDTH (i), log", "Szerokość jednostki logistycznej, cale"},
    {345, "", "SZEROKOŚĆ (ft), log", "WIDTH (f), log", "Szerokość jednostki logistycznej, stopy"},
    {346, "", "SZEROKOŚĆ (yd), log", "WIDTH (y), log", "Szerokość jednostki logistycznej, jardy"},
    {347, "", "GŁĘBOKOŚĆ (in), log", "HEIGHT (i), log", "Głębokość jednostki logistycznej, cale"},
    {348, "", "GŁĘBOKOŚĆ (ft), log", "HEIGHT (f), log", "Głębokość jednostki logistycznej, stopy"},
    {349, "", "GŁĘBOKOŚĆ (yd), log", "HEIGHT (y), log", "Głębokość jednostki logistycznej, jardy"},
    {350, "", "POWIERZCHNIA (in2)", "AREA (i2)", "Powierzchnia, cale kwadratowe"},
    {351, "", "POWIERZCHNIA (ft2)", "AREA (f2)", "Powierzchnia, stopy kwadratowe"},
    {352, "", "POWIERZCHNIA (yd2)", "AREA (y2)", "Powierzchnia, jardy kwadratowe"},
    {353, "", "POWIERZCHNIA (in2), log", "AREA (i2), log", "Powierzchnia jednostki logistycznej, cale kwadratowe"},
    {354, "", "POWIERZCHNIA (ft2), log", "AREA (f2), log", "Powierzchnia jednostki logistycznej, stopy kwadratowe"},
    {355, "", "POWIERZCHNIA (yd2), log", "AREA (y2), log", "Powierzchnia jednostki logistycznej, jardy kwadratowe"},
    {356, "", "MASA NETTO (t)", "NET WEIGHT (t)", "Masa netto, uncje trojańskie"},
    {357, "", "OBJĘTOŚĆ NETTO (oz)", "NET VOLUME (oz)", "Masa lub objętość netto, uncje"},
    {360, "", "OBJĘTOŚĆ NETTO (q)", "NET VOLUME (q)", "Objętość netto, kwarty"},
    {361, "", "OBJĘTOŚĆ NETTO (g)", "NET VOLUME (g)", "Objętość netto, galony amerykańskie"},
    {362, "", "OBJĘTOŚĆ (q), log", "VOLUME (q), log", "Objętość brutto jednostki logistycznej, kwarty"},
    {363, "", "OBJĘTOŚĆ (g), log", "VOLUME (g), log", "Objętość brutto jednostki logistycznej, galony amerykańskie"},
    {364, "", "OBJĘTOŚĆ NETTO (in3)", "VOLUME (i3)", "Objętość netto, cale sześcienne"},
    {365, "", "OBJĘTOŚĆ NETTO (ft3)", "VOLUME (f3)", "Objętość netto, stopy sześcienne"},
    {366, "", "OBJĘTOŚĆ NETTO (yd3)", "VOLUME (y3)", "Objętość netto, jardy sześcienne"},
    {367, "", "OBJĘTOŚĆ (in3), log", "VOLUME (i3), log", "Objętość brutto jednostki logistycznej, cale sześcienne"},
    {368, "", "OBJĘTOŚĆ (ft3), log", "VOLUME (f3), log", "Objętość brutto jednostki logistycznej, stopy sześcienne"},
    {369, "", "OBJĘTOŚĆ (yd3), log", "VOLUME (y3), log", "Objętość brutto jednostki logistycznej, jardy sześcienne"},
};

// Keys below the measures in ascending order, each with the format that fixes its AI and data
// lengths, e.g. "00" with "n2+n18" reads 2 + 18 characters.
const Row kHead[] = {
    {"00", "SSCC", "n2+n18", "SSCC", "SSCC", "Seryjny Numer Jednostki Wysyłkowej SSCC"},
    {"01", "GTIN", "n2+n14", "GTIN", "GTIN", "Globalny Numer Jednostki Handlowej GTIN"},
    {"02", "GTIN_LOG", "n2+n14", "ZAWARTOŚĆ", "CONTENT", "Numer GTIN towarów zawartych w innej jednostce"},
    {"10", "SERIA", "n2+an..20", "SERIA", "BATCH/LOT", "Numer serii lub partii produkcyjnej"},
    {"11", "DATA_PROD", "n2+n6", "DATA PROD.", "PROD DATE", "Data produkcji (RRMMDD)"},
    {"12", "DATA_PLAT", "n2+n6", "TERMIN PŁATNOŚCI", "DUE DATE", "Termin płatności (RRMMDD)"},
    {"13", "DATA_PAK", "n2+n6", "DATA PAK.", "PACK DATE", "Data pakowania (RRMMDD)"},
    {"15", "NAJLEPSZE_DO", "n2+n6", "NAJLEPSZE DO lub SPRZEDAĆ DO", "BEST BEFORE or SELL BY", "Minimalna data trwałości (RRMMDD)"},
    {"17", "SPOZYC_DO", "n2+n6", "SPOŻYĆ DO ZUŻYĆ DO", "USE BY OR EXPIRY", "Maksymalna data trwałości (RRMMDD)"},
    {"20", "WARIANT_PROD", "n2+n2", "WARIANT", "VARIANT", "Wariant produktu"},
    {"21", "NR_SERYJNY", "n2+an..20", "NUMER SERYJNY", "SERIAL", "Numer seryjny"},
    {"22", "ILOSC_MED", "n2+an..29", "CPV", "CPV", "Wariant produktu konsumenckiego (produkty medyczne)"},
    {"240", "", "n3+an..30", "DODATKOWY ID", "ADDITIONAL ID", "Dodatkowa identyfikacja produktu nadana przez producenta"},
    {"241", "NUMER_CZESCI", "n3+an..30", "NUMER CZĘŚCI", "CUST. PART NO.", "Numer części klienta"},
    {"242", "", "n3+n..6", "WARIANT NA ZAMÓWIENIE", "MTO VARIANT", "Numer wariantu produktu wykonanego na zamówienie"},
    {"243", "", "n3+an..20", "KOMPONENT OPAKOWANIA", "PCN", "Numer komponentu opakowania"},
    {"250", "", "n3+an..30", "DRUGI NUMER SERYJNY", "SECONDARY SERIAL", "Drugi numer seryjny"},
    {"251", "REF_ZRODLOWA", "n3+an..30", "REF. DO ŹRÓDŁA", "REF. TO SOURCE", "Odniesienie do jednostki źródłowej"},
    {"253", "GDTI", "n3+n13+an..17", "GDTI", "GDTI", "Globalny Identyfikator Typu Dokumentu GDTI"},
    {"254", "", "n3+an..20", "ROZSZERZENIE GLN", "GLN EXTENSION COMPONENT", "Rozszerzenie numeru lokalizacyjnego GLN"},
    {"255", "", "n3+n13+n..12", "GCN", "GCN", "Globalny Numer Kuponu GCN"},
    {"30", "ZMIENNA_LICZBA", "n2+n..8", "LICZBA", "VAR. COUNT", "Zmienna liczba sztuk"},
};

// Keys after the measures; entries such as "390" or "703" declare a four-character AI, so ParseStr
// reads their fourth digit as part of the AI, while the keys from "7001" on that have four
// characters match on the first try.
const Row kTail[] = {
    {"37", "", "n2+n..8", "LICZBA", "COUNT", "Liczba jednostek handlowych zawartych w jednostce logistycznej"},
    {"390", "", "n4+n..15", "KWOTA", "AMOUNT", "Kwota do zapłaty, jedna waluta"},
    {"391", "", "n4+n3+n..15", "KWOTA", "AMOUNT", "Kwota do zapłaty z kodem waluty ISO"},
    {"392", "", "n4+n..15", "CENA", "PRICE", "Kwota do zapłaty za jednostkę o zmiennej ilości, jedna waluta"},
    {"393", "", "n4+n3+n..15", "CENA", "PRICE", "Kwota do zapłaty za jednostkę o zmiennej ilości z kodem waluty ISO"},
    {"400", "", "n3+an..30", "NUMER ZAMÓWIENIA", "ORDER NUMBER", "Numer zamówienia klienta"},
    {"401", "", "n3+an..30", "GINC", "GINC", "Globalny Numer Identyfikacyjny Przesyłki GINC"},
    {"402", "", "n3+n17", "GSIN", "GSIN", "Globalny Numer Identyfikacyjny Wysyłki GSIN"},
    {"403", "", "n3+an..30", "KOD TRASY", "ROUTE", "Kod trasy"},
    {"410", "GLN_WYSLAC_DO", "n3+n13", "WYSŁAĆ DO", "SHIP TO LOC", "Globalny Numer Lokalizacyjny GS1 „Wysłać do”"},
    {"411", "GLN_FAKTURA_DLA", "n3+n13", "FAKTURA DLA", "BILL TO", "Globalny Numer Lokalizacyjny GS1 „Faktura dla”"},
    {"412", "GLN_KUPIONO_OD", "n3+n13", "KUPIONO OD", "PURCHASE FROM", "Globalny Numer Lokalizacyjny GS1 „Zakupiono od”"},
    {"413", "GLN_WYSLAC_DO_LOK", "n3+n13", "WYSŁAĆ DO (MIEJSCE)", "SHIP FOR LOC", "Globalny Numer Lokalizacyjny GS1 „Wysłać do – przekazać do”"},
    {"414", "GLN_NR_LOKALIZACJI", "n3+n13", "LOKALIZACJA", "LOC No", "Globalny Numer Lokalizacyjny GS1 lokalizacji fizycznej"},
    {"415", "GLN_PLATNE_DLA", "n3+n13", "PŁATNE DLA", "PAY TO", "Globalny Numer Lokalizacyjny GS1 strony wystawiającej fakturę"},
    {"420", "", "n3+an..20", "KOD POCZTOWY DOSTAWY", "SHIP TO POST", "Kod pocztowy „Wysłać do” (jeden urząd pocztowy)"},
    {"421", "", "n3+n3+an..9", "KOD POCZTOWY DOSTAWY", "SHIP TO POST", "Kod pocztowy „Wysłać do” z kodem kraju ISO"},
    {"422", "", "n3+n3", "KRAJ POCHODZENIA", "ORIGIN", "Kraj pochodzenia jednostki handlowej"},
    {"423", "", "n3+n3+n..12", "KRAJ - PIERWSZE PRZETW.", "COUNTRY - INITIAL PROCESS.", "Kraj pierwszego przetworzenia"},
    {"424", "", "n3+n3", "KRAJ - PRZETWORZENIE", "COUNTRY - PROCESS.", "Kraj przetworzenia"},
    {"425", "", "n3+n3", "KRAJ - DEMONTAŻ", "COUNTRY - DISASSEMBLY", "Kraj demontażu"},
    {"426", "", "n3+n3", "KRAJ - CAŁY PROCES", "COUNTRY - FULL PROCESS", "Kraj całego procesu przetwarzania"},
    {"427", "", "n3+an..3", "PODZIAŁ KRAJU POCHODZENIA", "ORIGIN SUBDIVISION", "Podział administracyjny kraju pochodzenia"},
    {"7001", "NSN", "n4+n13", "NSN", "NSN", "Numer zapasów NATO (NSN)"},
    {"7002", "", "n4+an..30", "KLASYFIKACJA MIĘSA", "MEAT CUT", "Klasyfikacja tusz i elementów mięsnych UN/ECE"},
    {"7003", "", "n4+n10", "DATA WAŻNOŚCI GODZ.", "EXPIRY TIME", "Data i godzina ważności"},
    {"7004", "", "n4+n..4", "AKTYWNA POTENCJA", "ACTIVE POTENCY", "Aktywna potencja"},
    {"703", "", "n4+n3+an..27", "PRZETWÓRCA", "PROCESSOR # s", "Numer zatwierdzenia przetwórcy z kodem kraju ISO"},
    {"710", "", "n3+an..20", "NHRN PZN", "NHRN PZN", "Krajowy numer refundacyjny: Niemcy PZN"},
    {"711", "", "n3+an..20", "NHRN CIP", "NHRN CIP", "Krajowy numer refundacyjny: Francja CIP"},
    {"712", "", "n3+an..20", "NHRN CN", "NHRN CN", "Krajowy numer refundacyjny: Hiszpania CN"},
    {"8001", "", "n4+n14", "WYMIARY ROLKI", "DIMENSIONS", "Produkty w rolkach: szerokość, długość, średnica wewnętrzna, kierunek, łączenia"},
    {"8002", "CMT", "n4+an..20", "CMT NR", "CMT No", "Elektroniczny numer seryjny telefonu komórkowego"},
    {"8003", "", "n4+n14+an..16", "GRAI", "GRAI", "Globalny Identyfikator Zasobów Zwrotnych GRAI"},
    {"8004", "", "n4+an..30", "GIAI", "GIAI", "Globalny Identyfikator Zasobów Indywidualnych GIAI"},
    {"8005", "", "n4+n6", "CENA ZA JEDNOSTKĘ", "PRICE PER UNIT", "Cena za jednostkę miary"},
    {"8006", "", "n4+n14+n2+n2", "GCTIN", "ITIP", "Identyfikacja komponentów jednostki handlowej"},
    {"8007", "IBAN", "n4+an..30", "IBAN", "IBAN", "Międzynarodowy numer rachunku bankowego IBAN"},
    {"8008", "", "n4+n8+n..4", "DATA I CZAS PROD.", "PROD TIME", "Data i godzina produkcji"},
    {"8017", "", "n4+n18", "GSRN - DOSTAWCA", "GSRN - PROVIDER", "Globalny Numer Relacji Usługowej GSRN dostawcy usługi"},
    {"8018", "", "n4+n18", "GSRN - ODBIORCA", "GSRN - RECIPIENT", "Globalny Numer Relacji Usługowej GSRN odbiorcy usługi"},
    {"8019", "", "n4+an..10", "SRIN", "SRIN", "Numer instancji relacji usługowej SRIN"},
    {"8020", "", "n4+an..25", "NR REF. PŁATNOŚCI", "REF No", "Numer referencyjny odcinka płatności"},
    {"8100", "", "n4+n6", "", "-", "Rozszerzony kod kuponu GS1-128: NSC + kod oferty"},
    {"8101", "", "n4+n1+n5+n4", "", "-", "Rozszerzony kod kuponu GS1-128: NSC + kod oferty + koniec oferty"},
    {"8102", "", "n4+n1+n1", "", "-", "Rozszerzony kod kuponu GS1-128: NSC"},
    {"8110", "", "n4+an..70", "", "-", "Dane kuponu dla Ameryki Północnej"},
    {"8200", "URL", "n4+an..70", "URL PRODUKTU", "PRODUCT URL", "Rozszerzone opakowanie: adres URL"},
};

// True for keys of predefined fixed element length: the listed two-digit keys, every key starting
// 310..369 (so "3103" too) and the three-character keys 410..415.
bool FixedLength(const QString& iz)
{
    static const QStringList fixed = {"00", "01", "02", "11", "12", "13", "15", "17", "20"};
    if (fixed.contains(iz))
        return true;
    // toInt gives 0 for non-digit text and the two-digit value for two-character keys (e.g. "30"
    // gives 30), neither of which falls in the ranges.
    const int n = iz.left(3).toInt();
    return (iz.size() >= 3 && n >= 310 && n <= 369) || (iz.size() == 3 && n >= 410 && n <= 415);
}

// Fills the table in ascending key order: head rows, measure keys with "3103" right after "310",
// tail rows, then 90..99.
TIZList BuildMaster()
{
    TIZList l;
    // Reorders Row's field order into Add's and sets FNC1_REQ to 0 for keys FixedLength accepts
    // and 1 for the rest, following the GS1 rule that only elements not of predefined length need
    // an FNC1 separator when another element follows.
    const auto add = [&](const QString& iz, const QString& kod, const QString& fmt, const QString& pl,
                         const QString& en, const QString& nazwa) {
        l.Add(iz, kod, nazwa, fmt, FixedLength(iz) ? 0 : 1, pl, en);
    };
    for (const Row& r : kHead)
        add(QString::fromUtf8(r.iz), QString::fromUtf8(r.kod), QString::fromUtf8(r.format), QString::fromUtf8(r.pl),
            QString::fromUtf8(r.en), QString::fromUtf8(r.nazwa));
    // Every measure key gets the same format "n4+n6".
    for (const Measure& m : kMeasures) {
        add(QString::number(m.iz), QString::fromUtf8(m.kod), "n4+n6", QString::fromUtf8(m.pl),
            QString::fromUtf8(m.en), QString::fromUtf8(m.nazwa));
        if (m.iz == 310)  // net weight with three decimals, under its full key
            add("3103", QString::fromUtf8(m.kod), "n4+n6", QString::fromUtf8(m.pl), QString::fromUtf8(m.en),
                QString::fromUtf8(m.nazwa));
    }
    for (const Row& r : kTail)
        add(QString::fromUtf8(r.iz), QString::fromUtf8(r.kod), QString::fromUtf8(r.format), QString::fromUtf8(r.pl),
            QString::fromUtf8(r.en), QString::fromUtf8(r.nazwa));
    // The internal keys 90..99 take up to 30 characters of any kind; only 90 gets the description
    // of information agreed between trading partners.
    for (int i = 90; i <= 99; ++i)
        add(QString::number(i), "WEWNETRZNY" + QString::number(i), "n2+an..30",
            i == 90 ? QStringLiteral("WEWNĘTRZNY") : QStringLiteral("WEWNĘTRZNY"), "INTERNAL",
            i == 90 ? QStringLiteral("Informacje obustronnie uzgodnione pomiędzy partnerami handlowymi")
                    : QStringLiteral("Informacje wewnętrzne przedsiębiorstwa"));
    return l;
}

}  // namespace

const TIZList& MasterIZList()
{
    // A function-local static, built on the first call and shared afterwards; C++ initialises it
    // once even when several threads call at the same time.
    static const TIZList master = BuildMaster();
    return master;
}
