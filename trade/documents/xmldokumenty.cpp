/*
 * Reads incoming XML documents into two in-memory datasets: clds1_ holds header rows and clds2_
 * holds position rows, both laid out by UtworzTabele. For the three single-document formats a
 * caller runs WczytajNaglowek, which picks the format from the root element name and its default
 * namespace, and then WczytajPozycje. WczytajPozycje can reuse the parsed tree when the header
 * call was asked to keep it. The multi-document WZ format has its own pair: WczytajNaglowkiPetrax
 * appends one header per document with its index, and WczytajPozycjePetrax finds one document
 * again by that index and its number. doc_ is released when each reader returns, except when the
 * header step keeps it for the positions.
 */
#include "trade/documents/xmldokumenty.h"

#include "core/globals.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "trade/documents/utworzdok.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// Header column names in the order they become clds1_ fields, built once on first use as a
// function-local static.
const QStringList& PolaNaglowka()
{
    static const QStringList p = {
        "NUMER_PELNY", "DATA_WYSTAWIENIA", "KOD",     "NIP",       "NAZWA",          "MIASTO",          "ULICA",
        "OKOD",        "ONIP",             "ONAZWA",  "OMIASTO",   "OULICA",         "SNIP",            "SNAZWA",
        "SMIASTO",     "SULICA",           "SNRKONTA", "PLIK",     "TYP_NB",         "WALUTA",          "KURS",
        "TYPKURSU",    "DATAKURSU",        "OPIS_DOK", "DATA_OPERACJI", "PLATNOSC_FORMA", "PLATNOSC_TERMIN",
        "MAGAZYN_ZRODLOWY", "MAGAZYN_DOCELOWY", "ATRYBUT_DOK", "TYP_XML", "ZAM_NUM"};
    return p;
}

}  // namespace

// Drops a fraction made only of zeros: "5.000" gives "5", while "5.10" and "5," stay as they are.
QString BezZerUlamka(const QString& ilosc)
{
    // Static so the pattern is compiled once; the greedy group stops at the last point, so only
    // the final all-zero fraction is cut.
    static const QRegularExpression re(R"(^(.*)\.0+$)");
    const auto m = re.match(ilosc);
    return m.hasMatch() ? m.captured(1) : ilosc;
}

// Rebuilds both datasets from scratch and drops any rows they held; petrax adds NR_W_PLIKU so each
// header remembers its document's index in a multi-document file.
void TCzytnikDokumentowXml::UtworzTabele(bool petrax)
{
    clds1_.Close();
    clds1_.ClearFieldDefs();
    for (const QString& f : PolaNaglowka())
        clds1_.AddFieldDef(f);
    if (petrax)
        clds1_.AddFieldDef("NR_W_PLIKU");
    clds1_.CreateDataSet();

    clds2_.Close();
    clds2_.ClearFieldDefs();
    // The code column takes its name from the profile, or KodTowaru when the profile gives none.
    clds2_.AddFieldDef(cfg_.Str_f_KodTowaru.isEmpty() ? QStringLiteral("KodTowaru") : cfg_.Str_f_KodTowaru);
    for (const char* f : {"NAZWA", "OPIS", "EAN", "NUMER_KATALOGOWY", "CENA_NETTO", "CENA_BRUTTO", "STAWKA_VAT",
                          "STAWKA_VAT_FLAGA", "JM", "ILOSC", "WARTOSC_NETTO", "WARTOSC_BRUTTO"})
        clds2_.AddFieldDef(f);
    if (!cfg_.Str_f_TENATRYBUT_KOD.isEmpty()) {
        // The attribute's column is named by the profile; a name that is
        // already a field reads that field.
        bool jest = false;
        // The comparison ignores case, so a profile name that differs from an existing field only
        // in case reuses that field and adds no duplicate.
        for (const auto& d : clds2_.FieldDefs())
            jest = jest || d.name.compare(cfg_.Str_f_TENATRYBUT_KOD, Qt::CaseInsensitive) == 0;
        if (!jest)
            clds2_.AddFieldDef(cfg_.Str_f_TENATRYBUT_KOD);
    }
    clds2_.CreateDataSet();
}

void TCzytnikDokumentowXml::UstawPola(const QList<QPair<QString, QString>>& wartosci)
{
    // Each value is cut to its first 255 characters before it is stored on the current header row.
    for (const auto& [pole, wartosc] : wartosci)
        clds1_.SetValue(pole, wartosc.left(255));
}

// Returns the kind from the format reader, or -1 for an empty path, an unknown root, a namespace
// setting that is empty or differs from the file's, or a reader that cannot tell the kind.
// Odrzucenie is cleared first and set again only by a reader that refuses the file.
int TCzytnikDokumentowXml::WczytajNaglowek(const QString& plik, bool zachowaj)
{
    Odrzucenie.clear();
    zachowany_.clear();
    if (plik.isEmpty())
        return -1;
    doc_.LoadFile(plik);
    // Releases doc_ on every exit, exceptions included, unless keep is set below.
    struct Release {
        TXmlDoc& d;
        bool keep = false;
        ~Release()
        {
            if (!keep)
                d.Release();
        }
    } release{doc_};
    const TXmlNode root = doc_.Root();
    const QString nazwa = root.Name();
    const QString ns = root.DefaultNamespace();
    int kind = -1;
    // A known root is read only when its namespace setting is non-empty and equals the file's
    // default namespace; otherwise ZlaPrzestrzenNazw logs which setting decides it.
    if (nazwa == "ROOT") {
        if (!Ustawienia.NsOptima.isEmpty() && ns == Ustawienia.NsOptima)
            kind = WczytajNaglowekOptima(root, plik);
        else
            ZlaPrzestrzenNazw(plik, ns, "NamespaceOptima", Ustawienia.NsOptima, "eksportu dokumentów Optimy");
    } else if (nazwa == "Invoice") {
        if (!Ustawienia.NsInvoice.isEmpty() && ns == Ustawienia.NsInvoice)
            kind = WczytajNaglowekInvoice(root, plik);
        else
            ZlaPrzestrzenNazw(plik, ns, "NamespaceInvoice", Ustawienia.NsInvoice, "faktur B2B");
    } else if (nazwa == "Order") {
        if (!Ustawienia.NsOrder.isEmpty() && ns == Ustawienia.NsOrder)
            kind = WczytajNaglowekOrder(root, plik);
        else
            ZlaPrzestrzenNazw(plik, ns, "NamespaceOrder", Ustawienia.NsOrder, "zamówień B2B");
    }
    // Any -1 result, an unknown root included, is also logged with the root name and the file.
    if (kind == -1)
        WriteLog("Root:" + Quoted(nazwa) + ", plik:" + Quoted(plik));
    // The tree is kept for WczytajPozycje only when asked and when clds1_ has rows; zachowany_
    // records which file it belongs to.
    if (zachowaj && clds1_.RecordCount() > 0) {
        release.keep = true;
        zachowany_ = plik;
    }
    return kind;
}

void TCzytnikDokumentowXml::ZlaPrzestrzenNazw(const QString& plik, const QString& ns, const QString& klucz,
                                              const QString& ustawiona, const QString& format)
{
    // A known format that is passed over only for a setting: the person is
    // told which setting, where, and what the file declares.
    const QString gdzie = "pliku " + Quoted(DataDir + "/qz_host.ini") + ", sekcja [Dokumenty], klucz " + klucz;
    // An empty setting gets a message saying it is unset, and a set one gets a message showing
    // both namespaces side by side.
    if (ustawiona.isEmpty())
        WriteLog("Nie ustawiono przestrzeni nazw " + format + " (" + gdzie + "; plik deklaruje " + Quoted(ns) +
                 ") - plik " + Quoted(plik) + " pominięto.");
    else
        WriteLog("Przestrzeń nazw pliku " + Quoted(plik) + " (" + Quoted(ns) + ") różni się od ustawionej dla " +
                 format + " (" + Quoted(ustawiona) + " w " + gdzie + ") - plik pominięto.");
}

// Appends one header row from the first DOKUMENT's NAGLOWEK and returns RODZAJ_DOKUMENTU as the
// kind, or -1 when that text is not an integer.
int TCzytnikDokumentowXml::WczytajNaglowekOptima(const TXmlNode& root, const QString& plik)
{
    if (!root.HasChildren()) {
        WriteLog("Brak wymaganych elementów w gałęzi DOKUMENT");
        return -1;
    }
    const TXmlNode dok = root.Child("DOKUMENT");
    const TXmlNode n = dok.Child("NAGLOWEK");
    // One file is one document here (its positions, its move to Imported or
    // Errors): a file of several is refused whole rather than cut to its first.
    int dokumentow = 0;
    // Only DOKUMENT children are counted. A second one sets Odrzucenie, but the header row is
    // still appended below, so the refusal is carried by Odrzucenie alone.
    for (const TXmlNode& c : root.Children())
        dokumentow += c.Name() == "DOKUMENT" ? 1 : 0;
    if (dokumentow > 1) {
        Odrzucenie = "Plik " + Quoted(plik) +
                     " zawiera więcej niż jeden dokument (elementów DOKUMENT: " + QString::number(dokumentow) +
                     "), a import przyjmuje jeden dokument z pliku - plik NIE zostanie zaimportowany.";
        WriteLog(Odrzucenie);
    }
    clds1_.Append();
    // TYP_XML is "optima" only when GENERATOR equals the fixed generator text exactly; any other
    // generator leaves it empty.
    clds1_.SetValue("TYP_XML", n.PathText("GENERATOR") == "Comarch Opt!ma" ? "optima" : "");
    bool ok = false;
    int kind = n.PathText("RODZAJ_DOKUMENTU").trimmed().toInt(&ok);
    if (!ok)
        kind = -1;
    const QString numer = n.PathText("NUMER_PELNY");
    UstawPola({{"DATA_WYSTAWIENIA", n.PathText("DATA_WYSTAWIENIA")},
               {"DATA_OPERACJI", n.PathText("DATA_OPERACJI")},
               {"NUMER_PELNY", numer}});
    WriteLog("Optima: " + numer);
    // A missing or non-numeric TYP_NETTO_BRUTTO gives 1.
    int nb = n.PathText("TYP_NETTO_BRUTTO").trimmed().toInt(&ok);
    if (!ok)
        nb = 1;
    clds1_.SetValue("TYP_NB", nb);
    UstawPola({{"MAGAZYN_ZRODLOWY", n.PathText("MAGAZYN_ZRODLOWY")},
               {"MAGAZYN_DOCELOWY", n.PathText("MAGAZYN_DOCELOWY")},
               {"OPIS_DOK", n.PathText("OPIS")},
               {"KOD", n.PathText("PLATNIK/KOD")},
               {"NAZWA", n.PathText("PLATNIK/NAZWA")},
               {"NIP", n.PathText("PLATNIK/NIP")},
               {"MIASTO", n.PathText("PLATNIK/ADRES/MIASTO")},
               {"ULICA", n.PathText("PLATNIK/ADRES/ULICA")},
               {"OKOD", n.PathText("ODBIORCA/KOD")},
               {"ONAZWA", n.PathText("ODBIORCA/NAZWA")},
               {"ONIP", n.PathText("ODBIORCA/NIP")},
               {"OMIASTO", n.PathText("ODBIORCA/ADRES/MIASTO")},
               {"OULICA", n.PathText("ODBIORCA/ADRES/ULICA")}});
    // Seller fields are written only when SPRZEDAWCA exists; without it they stay unset in the new
    // row.
    if (const TXmlNode s = n.Child("SPRZEDAWCA")) {
        UstawPola({{"SNRKONTA", s.PathText("NUMER_KONTA_BANKOWEGO")},
                   {"SNAZWA", s.PathText("NAZWA")},
                   {"SNIP", s.PathText("NIP")},
                   {"SMIASTO", s.PathText("ADRES/MIASTO")},
                   {"SULICA", s.PathText("ADRES/ULICA")}});
    }
    UstawPola({{"WALUTA", n.PathText("WALUTA/SYMBOL")},
               {"KURS", n.PathText("WALUTA/KURS_L")},
               {"TYPKURSU", n.PathText("WALUTA/KURS_NUMER")},
               {"DATAKURSU", n.PathText("WALUTA/KURS_DATA")},
               {"PLATNOSC_FORMA", n.PathText("PLATNOSC/FORMA")},
               {"PLATNOSC_TERMIN", n.PathText("PLATNOSC/TERMIN")}});
    QString atr;
    // The document attribute is read only when the profile flag is on; with the flag off, or with
    // no attribute of that code, ATRYBUT_DOK is written empty.
    if (Flaga(cfg_.Str_doklejaj_ATRYBUTDOK_do_dokumentu)) {
        for (const TXmlNode& a : dok.Child("ATRYBUTY").Children())
            if (a.PathText("KOD") == cfg_.Str_f_ATRYBUTDOK_KOD)
                atr = a.PathText("WARTOSC");  // the last one of that code wins
    }
    // This format writes no order number.
    UstawPola({{"ATRYBUT_DOK", atr}, {"ZAM_NUM", ""}, {"PLIK", plik}});
    clds1_.Post();
    return kind;
}

// Accepts only the DocType INVOICEDATA. When DocName is not the VAT invoice text, a header row is
// still appended, but the kind returned is -1.
int TCzytnikDokumentowXml::WczytajNaglowekInvoice(const TXmlNode& root, const QString& plik)
{
    if (!root.HasChildren()) {
        WriteLog("Brak wymaganych elementów w gałęzi Invoice");
        return -1;
    }
    // A wrong DocType returns -1 before any row is appended.
    if (root.PathText("DocumentInfo/DocType") != "INVOICEDATA")
        return -1;
    const TXmlNode h = root.Child("Header");
    const int kind = h.PathText("DocName") == "Faktura VAT" ? 302000 : -1;
    clds1_.Append();
    clds1_.SetValue("TYP_XML", "AbcInv");
    // Dates are cut to "yyyy-mm-dd"; the document number is kept whole.
    const QString numer = h.PathText("InvoiceId");
    UstawPola({{"DATA_WYSTAWIENIA", Pierwsze10(h.PathText("InvoiceDate"))},
               {"DATA_OPERACJI", Pierwsze10(h.PathText("SaleDate"))},
               {"NUMER_PELNY", numer}});
    WriteLog("AbcInv: " + numer);
    QString opis = h.PathText("Notices");
    const QString klienta = h.PathText("ClientOrderId");
    // The client's order id leads the description, joined with "|": "Z1" and "note" give
    // "Z1|note", and either one alone stands by itself.
    if (!klienta.isEmpty())
        opis = opis.isEmpty() ? klienta : klienta + "|" + opis;
    UstawPola({{"ZAM_NUM", h.PathText("OrderId")}, {"OPIS_DOK", opis}, {"SNRKONTA", h.PathText("BankAccountNumberToPay")}});
    if (const TXmlNode s = h.Child("Seller"))
        UstawPola({{"SNAZWA", s.PathText("Name")},
                   {"SULICA", s.PathText("Address")},
                   {"SNIP", s.PathText("TaxId")},
                   {"SMIASTO", s.PathText("City")}});
    UstawPola({{"KOD", h.PathText("ClientId")},
               {"NAZWA", h.PathText("BillTo/Name")},
               {"NIP", h.PathText("BillTo/TaxId")},
               {"MIASTO", h.PathText("BillTo/City")},
               {"ULICA", h.PathText("BillTo/Address")},
               {"OKOD", h.PathText("ShipTo/DeliveryPointId")},
               {"ONAZWA", h.PathText("ShipTo/Name")},
               {"ONIP", h.PathText("ShipTo/TaxId")},
               {"OMIASTO", h.PathText("ShipTo/City")},
               {"OULICA", h.PathText("ShipTo/Address")},
               {"WALUTA", h.PathText("Currency")},
               {"PLATNOSC_FORMA", h.PathText("PaymentMethod")},
               {"PLATNOSC_TERMIN", Pierwsze10(h.PathText("DueDate"))},
               {"PLIK", plik}});
    // TYP_NB is fixed to 1, the same value the ERP-format reader uses when its file gives none.
    clds1_.SetValue("TYP_NB", 1);
    clds1_.Post();
    return kind;
}

// Accepts only the DocType ORDER; the kind is 309000 when SourcePipe is ORD, and otherwise -1,
// with the row still appended.
int TCzytnikDokumentowXml::WczytajNaglowekOrder(const TXmlNode& root, const QString& plik)
{
    if (!root.HasChildren()) {
        WriteLog("Brak wymaganych elementów w gałęzi Invoice");
        return -1;
    }
    if (root.PathText("DocumentInfo/DocType") != "ORDER")
        return -1;
    const TXmlNode h = root.Child("Header");
    const int kind = h.PathText("SourcePipe") == "ORD" ? 309000 : -1;
    clds1_.Append();
    clds1_.SetValue("TYP_XML", "AbcOrd");
    // The order date, cut to ten characters, fills the issue, operation and payment-term dates
    // alike.
    const QString data = Pierwsze10(h.PathText("OrderDate"));
    const QString numer = h.PathText("OrderId");
    UstawPola({{"DATA_WYSTAWIENIA", data}, {"DATA_OPERACJI", data}, {"PLATNOSC_TERMIN", data}, {"NUMER_PELNY", numer}});
    WriteLog("AbcOrd: " + numer);
    const QString ref = h.PathText("RefOrderId");
    QString opis = h.PathText("Notices");
    if (!ref.isEmpty())
        opis = opis.isEmpty() ? ref : ref + "|" + opis;
    QString platnosc = h.PathText("PaymentMethod");
    // Only BankTransfer is translated; any other method passes through as the file gives it.
    if (platnosc == "BankTransfer")
        platnosc = "przelew";
    // Buyer code and NIP come from the configured company NIP, and the seller comes from fixed and
    // configured distributor data, not from the file.
    UstawPola({{"ZAM_NUM", ref},
               {"OPIS_DOK", opis},
               {"KOD", Ustawienia.NipFirmy},
               {"NIP", Ustawienia.NipFirmy},
               {"SNAZWA", "ABC DATA S.A."},
               {"SULICA", Ustawienia.DystrybutorUlica},
               {"SNIP", Ustawienia.DystrybutorNip},
               {"SMIASTO", Ustawienia.DystrybutorMiasto},
               {"WALUTA", h.PathText("Currency")},
               {"PLATNOSC_FORMA", platnosc},
               {"PLIK", plik}});
    clds1_.SetValue("TYP_NB", 1);
    clds1_.Post();
    return kind;
}

// Reads positions only when clds1_ has header rows. The tree kept by WczytajNaglowek is reused
// only when it was kept for this same file and is still active; otherwise the file is loaded
// again. zachowany_ is cleared in every case, so a kept tree serves one call, and doc_ is released
// at the end.
void TCzytnikDokumentowXml::WczytajPozycje(const QString& plik)
{
    if (clds1_.RecordCount() == 0) {
        zachowany_.clear();
        return;
    }
    try {
        const bool zachowany = zachowany_ == plik && doc_.Active();
        zachowany_.clear();
        if (!zachowany)
            doc_.LoadFile(plik);
        struct Release {
            TXmlDoc& d;
            ~Release() { d.Release(); }
        } release{doc_};
        const TXmlNode root = doc_.Root();
        const QString nazwa = root.Name();
        const QString ns = root.DefaultNamespace();
        // Chooses the format with the same root-and-namespace tests as WczytajNaglowek; a file
        // that matches none adds no positions.
        if (nazwa == "ROOT" && !Ustawienia.NsOptima.isEmpty() && ns == Ustawienia.NsOptima)
            WczytajPozycjeOptima(root);
        else if ((nazwa == "Invoice" && !Ustawienia.NsInvoice.isEmpty() && ns == Ustawienia.NsInvoice) ||
                 (nazwa == "Order" && !Ustawienia.NsOrder.isEmpty() && ns == Ustawienia.NsOrder))
            WczytajPozycjeB2B(root);
    } catch (const QzError& e) {
        // A QzError in the middle of a position cancels the half-filled row; positions already
        // posted stay, and the error is only logged.
        if (clds2_.Appending())
            clds2_.Cancel();
        WriteLog("Błąd pobierania pozycji dokumentu: " + e.Message());
    }
    // Leaves the cursor on the first position for the caller.
    clds2_.First();
}

void TCzytnikDokumentowXml::WczytajPozycjeOptima(const TXmlNode& root)
{
    TXmlNode p = root.Path("DOKUMENT/POZYCJE").Child("POZYCJA");
    // An absent element reads as empty text: a document without positions
    // gives one empty position, which the import then refuses.
    do {
        clds2_.Append();
        // Written under the profile's code column name.
        clds2_.SetValue(cfg_.Str_f_KodTowaru, p.PathText("TOWAR/KOD"));
        clds2_.SetValue("NAZWA", p.PathText("TOWAR/NAZWA"));
        clds2_.SetValue("OPIS", p.PathText("TOWAR/OPIS"));
        clds2_.SetValue("EAN", p.PathText("TOWAR/EAN"));
        clds2_.SetValue("NUMER_KATALOGOWY", p.PathText("TOWAR/NUMER_KATALOGOWY"));
        clds2_.SetValue("STAWKA_VAT", p.PathText("STAWKA_VAT/STAWKA"));
        clds2_.SetValue("STAWKA_VAT_FLAGA", p.PathText("STAWKA_VAT/FLAGA"));
        clds2_.SetValue("CENA_NETTO", p.PathText("CENY/PO_RABACIE_WAL_DOKUMENTU"));
        clds2_.SetValue("JM", p.PathText("JM").trimmed());
        // The quantity is trimmed and loses an all-zero fraction: "3.0000" is stored as "3".
        clds2_.SetValue("ILOSC", BezZerUlamka(p.PathText("ILOSC").trimmed()));
        if (!cfg_.Str_f_TENATRYBUT_KOD.isEmpty()) {
            // The per-position attribute comes from the goods description when the profile flag
            // says so, otherwise from the first ATRYBUT's WARTOSC.
            const QString atr = Flaga(cfg_.Str_pobieraj_wartosc_TENATRYBUT_z_opisu_towaru)
                                    ? p.PathText("TOWAR/OPIS")
                                    : p.Child("ATRYBUTY").Child("ATRYBUT").PathText("WARTOSC");
            clds2_.SetValue(cfg_.Str_f_TENATRYBUT_KOD, atr.left(255));
        }
        clds2_.Post();
        // NextSibling is followed without checking its name; the loop ends when no sibling is
        // left.
        p = p.NextSibling();
    } while (p);
}

void TCzytnikDokumentowXml::WczytajPozycjeB2B(const TXmlNode& root)
{
    // The current header row decides between invoice and order: only an invoice carries VatCode
    // and notices, and an order gets the rate 23 and no description.
    const bool faktura = clds1_.AsString("TYP_XML") == "AbcInv";
    TXmlNode l = root.Child("Lines").Child("Line");
    do {
        clds2_.Append();
        clds2_.SetValue(cfg_.Str_f_KodTowaru, l.PathText("ProductId"));
        clds2_.SetValue("NAZWA", l.PathText("ProductName"));
        clds2_.SetValue("NUMER_KATALOGOWY", l.PathText("PartNumber"));
        clds2_.SetValue("STAWKA_VAT", faktura ? l.PathText("VatCode") : QStringLiteral("23"));
        // The flag "2" and the unit "szt." are fixed for both formats, and EAN is always written
        // empty.
        clds2_.SetValue("STAWKA_VAT_FLAGA", "2");
        clds2_.SetValue("CENA_NETTO", l.PathText("Price"));
        clds2_.SetValue("JM", "szt.");
        clds2_.SetValue("ILOSC", l.PathText("Qty").trimmed());
        clds2_.SetValue("OPIS", faktura ? l.PathText("Notices/Notice") : QString());
        clds2_.SetValue("EAN", "");
        clds2_.Post();
        l = l.NextSibling();
    } while (l);
}

// Appends one header row for each child of a DokumentyWz root. NR_W_PLIKU numbers them 0, 1, 2 so
// that WczytajPozycjePetrax can find each one again. zachowany_ is cleared and the tree is
// released on return, so WczytajPozycje never reuses it.
void TCzytnikDokumentowXml::WczytajNaglowkiPetrax(const QString& plik)
{
    zachowany_.clear();
    doc_.LoadFile(plik);
    struct Release {
        TXmlDoc& d;
        ~Release() { d.Release(); }
    } release{doc_};
    const TXmlNode root = doc_.Root();
    const bool petrax = root.Name() == "DokumentyWz";
    // A DokumentyWz root whose first child is not DokumentWZ is logged but still read, with
    // TYP_XML left empty.
    if (!petrax || !root.HasChildren() || root.FirstChild().Name() != "DokumentWZ")
        WriteLog("Unknown Root:" + Quoted(root.Name()) + ", plik:" + Quoted(plik));
    if (!petrax)
        return;
    if (!root.HasChildren()) {
        WriteLog("Brak wymaganych elementów w gałęzi DokumentyWz");
        return;
    }
    const QString typ = root.FirstChild().Name() == "DokumentWZ" ? QStringLiteral("petraxwz") : QString();
    int miejsce = 0;
    // Every child counts, whatever its name, so NR_W_PLIKU is the index among all children, as
    // WczytajPozycjePetrax indexes them.
    for (const TXmlNode& d : root.Children()) {
        clds1_.Append();
        const QString numer = d.PathText("Numer");
        UstawPola({{"NUMER_PELNY", numer}});
        WriteLog("PetraxWZ: " + numer);
        UstawPola({{"DATA_WYSTAWIENIA", d.PathText("DataWystawienia")},
                   {"DATA_OPERACJI", d.PathText("DataWydania")},
                   {"NIP", d.PathText("NipNabywcy")},
                   {"PLATNOSC_FORMA", d.PathText("FormaPlatnosciNaFakturze")},
                   {"PLATNOSC_TERMIN", d.PathText("DataPlatnosciNaFakturze")},
                   {"WALUTA", "PLN"},
                   {"TYP_XML", typ},
                   {"PLIK", plik},
                   {"NR_W_PLIKU", QString::number(miejsce++)}});
        // TYP_NB is 1 for every document of this format.
        clds1_.SetValue("TYP_NB", 1);
        clds1_.Post();
    }
}

// Reloads the file and takes the child at index miejsce. The child is used only when its Numer
// equals the header's number, so a file changed between the two calls is not read as another
// document. One position row is appended for that document.
void TCzytnikDokumentowXml::WczytajPozycjePetrax(const QString& plik, int miejsce, const QString& numer)
{
    zachowany_.clear();
    doc_.LoadFile(plik);
    struct Release {
        TXmlDoc& d;
        ~Release() { d.Release(); }
    } release{doc_};
    const TXmlNode root = doc_.Root();
    if (root.Name() != "DokumentyWz")
        return;
    const QList<TXmlNode> dok = root.Children();
    // A negative or too large index, or a number that differs, throws instead of reading a
    // neighbouring document.
    if (miejsce < 0 || miejsce >= dok.size() || dok[miejsce].PathText("Numer") != numer)
        throw QzError("Nie znaleziono dokumentu w pliku", "EOleException");
    const TXmlNode d = dok[miejsce];
    // The goods issue's net value (to the grosz) and its quantity (four
    // decimals), read exactly: no rounding books another number than the file's.
    auto kwota = [](const QString& s, const char* pole, int miejsc) {
        double v = 0;
        QString blad;
        if (!LiczbaDokladna(s, miejsc, v, blad))
            throw QzError(blad + " (" + pole + ")", "EConvertError");
        return v;
    };
    // A row left in append state by an earlier failed call is cancelled before the new one starts.
    if (clds2_.Appending())
        clds2_.Cancel();
    const QString ilosc = BezZerUlamka(d.PathText("IloscNetto").trimmed());
    const double netto = kwota(d.PathText("CenaNetto"), "CenaNetto", 2);
    const double il = kwota(ilosc, "IloscNetto", 4);
    // A zero quantity would divide by zero in the price below, so it is refused.
    if (il == 0)
        throw QzError("Dzielenie przez zero (ilość 0)", "EZeroDivide");
    // Unit price is the net value divided by the quantity and rounded to four decimals: 100.00
    // over 3 gives "33.3333", and 100.00 over 8 gives "12.5000".
    QString cena = QString::number(std::round(netto / il * 10000.0) / 10000.0, 'f', 4);
    // A whole result loses its fraction here, so 100.00 over 4 gives "25.0000" and then "25". The
    // loop below trims the remaining trailing zeros only when a point is left, so "12.5000"
    // becomes "12.5".
    cena = BezZerUlamka(cena);
    if (cena.contains('.'))
        while (cena.endsWith('0'))
            cena.chop(1);
    clds2_.Append();
    clds2_.SetValue(cfg_.Str_f_KodTowaru, d.PathText("SymbolAsortymentu"));
    clds2_.SetValue("EAN", d.PathText("SymbolFkAsortymentu"));
    clds2_.SetValue("STAWKA_VAT", d.PathText("SymbolStawkiVat"));
    clds2_.SetValue("STAWKA_VAT_FLAGA", "2");
    // WARTOSC_NETTO keeps the file's own text, unparsed.
    clds2_.SetValue("WARTOSC_NETTO", d.PathText("CenaNetto"));
    clds2_.SetValue("JM", d.PathText("JednostkaMiary").trimmed());
    clds2_.SetValue("ILOSC", ilosc);
    clds2_.SetValue("CENA_NETTO", cena);
    // With the description flag on, the attribute is written empty; otherwise it takes
    // KosztTransportuTony with a comma turned into a point.
    if (!cfg_.Str_f_TENATRYBUT_KOD.isEmpty())
        clds2_.SetValue(cfg_.Str_f_TENATRYBUT_KOD, Flaga(cfg_.Str_pobieraj_wartosc_TENATRYBUT_z_opisu_towaru)
                                                       ? QString()
                                                       : d.PathText("KosztTransportuTony").replace(',', '.'));
    clds2_.Post();
    // Leaves clds2_ on its first row, as WczytajPozycje does.
    clds2_.First();
}
