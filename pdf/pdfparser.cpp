// The parser interface's factory, the recognisers, the issuer constants and
// the amount reader shared by the parsers.
#include "pdf/pdfparser.h"
#include "pdf/pdfparser_p.h"

#include "core/textutils.h"

#include <cmath>

using namespace pdfparse;

// Builds a new set on every call. It seeds the shared set, gives the starting values that
// PdfIssuerConstantsFromLines overrides, and gives the values that PdfIssuerMissingLines writes
// out.
TPdfIssuerConstants PdfIssuerDefaults()
{
    // The values as the issuers print them on their invoices.
    return TPdfIssuerConstants{
        QStringLiteral("NIP 897-17-73-008"),
        QStringLiteral("NIP: 899-27-66-777"),
        QStringLiteral("ul. Taśmowa 7"),
        QStringLiteral("02-677 Warszawa"),
        QStringLiteral("NIP: 951-21-20-077"),
        QStringLiteral("NIP: 676-23-08-209"),
    };
}

namespace {

// The set is a function-local static, so it is built from the defaults on first use.
// PdfIssuerConstants hands out a reference to it and SetPdfIssuerConstants overwrites it in place,
// so a reference taken earlier sees later changes.
TPdfIssuerConstants& Biezace()
{
    static TPdfIssuerConstants k = PdfIssuerDefaults();
    return k;
}

struct TKlucz {
    const char* nazwa;
    QString TPdfIssuerConstants::*pole;
};
// Each key name is tied to a member pointer of TPdfIssuerConstants, so reading lines and listing
// missing ones walk the same table. A key absent from this table is neither read nor reported.
constexpr TKlucz kKlucze[] = {
    {"GetEntra.NIP", &TPdfIssuerConstants::getEntraNipLine},
    {"N3Net.NIP", &TPdfIssuerConstants::n3NetNipLine},
    {"Play.Ulica", &TPdfIssuerConstants::playStreet},
    {"Play.KodMiasto", &TPdfIssuerConstants::playPostcodeCity},
    {"Play.NIP", &TPdfIssuerConstants::playNipLine},
    {"Tauron.NIP", &TPdfIssuerConstants::tauronNipLine},
};

// The value of a "key=value" line for that key; false when the line is another.
bool WartoscKlucza(const QString& linia, const char* klucz, QString& wartosc)
{
    // Splits at the first '=', so the value may itself contain '='. Only the key is trimmed; the
    // value keeps its spaces and loses only carriage returns, e.g. "a.b = x=y\r" matches key "a.b"
    // with value " x=y".
    const qsizetype eq = linia.indexOf(u'=');
    if (eq < 0 || linia.left(eq).trimmed() != QLatin1String(klucz))
        return false;
    wartosc = linia.mid(eq + 1);
    wartosc.remove(u'\r');
    return true;
}

}  // namespace

const TPdfIssuerConstants& PdfIssuerConstants()
{
    return Biezace();
}

void SetPdfIssuerConstants(const TPdfIssuerConstants& k)
{
    Biezace() = k;
}

TPdfIssuerConstants PdfIssuerConstantsFromLines(const QStringList& lines)
{
    TPdfIssuerConstants k = PdfIssuerDefaults();
    // Every line is tried against every key. When a key appears on several lines the last one
    // wins, and keys found on no line keep their defaults.
    for (const QString& l : lines)
        for (const TKlucz& kl : kKlucze) {
            QString v;
            if (WartoscKlucza(l, kl.nazwa, v))
                k.*(kl.pole) = v;
        }
    return k;
}

QStringList PdfIssuerMissingLines(const QStringList& lines)
{
    const TPdfIssuerConstants d = PdfIssuerDefaults();
    QStringList out;
    for (const TKlucz& kl : kKlucze) {
        bool jest = false;
        QString v;
        for (const QString& l : lines)
            jest = jest || WartoscKlucza(l, kl.nazwa, v);
        if (!jest)
            out << QLatin1String(kl.nazwa) + u'=' + d.*(kl.pole);
    }
    return out;
}

bool ReadInvoiceAmount(const QString& text, double& value)
{
    QString t = text;
    // Plain, no-break and narrow no-break spaces are all removed, so "1 234,56" reaches
    // TryStrToFloat as "1234,56". Text made only of such spaces gives false without parsing.
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    t.remove(QChar(0x202F)); // narrow no-break space
    return !t.isEmpty() && TryStrToFloat(t, value, FmtComma);
}

QString pdfparse::CurrencyText(double v)
{
    // Rounds to four decimal places before formatting, e.g. 12.345678 becomes 12.3457.
    return FloatToStr(std::round(v * 10000.0) / 10000.0, FmtComma);
}

namespace {

// Gives nullptr both when the file has no pages and when page 1 has no content, so each recogniser
// then answers false.
const TPDFel* FirstPage(TPDFimp& imp) { return imp.PagesCount > 0 ? imp.PageContent(1) : nullptr; }

} // namespace

bool IsGetEntraDocument(TPDFimp& imp)
{
    const TPDFel* p = FirstPage(imp);
    if (!p)
        return false;
    // Compares runs at the fixed indices 0, 4, 10, 16 and 22, so any change in the order the
    // reader emits runs makes this check fail.
    return GetTextItem(p, 0).s == QStringLiteral("data wystawienia:") && GetTextItem(p, 4).s == QStringLiteral("Nabywca:")
           && GetTextItem(p, 10).s == QStringLiteral("FAKTURA VAT Nr")
           && GetTextItem(p, 16).s == QStringLiteral("GET EnTra Sp. z o.o.")
           && GetTextItem(p, 22).s == PdfIssuerConstants().getEntraNipLine;
}

bool IsWsMWrocDocument(TPDFimp& imp)
{
    const TPDFel* p = FirstPage(imp);
    if (!p)
        return false;
    // Only the run found by prefix has a fixed neighbour ("NIP: " two runs later); the other two
    // phrases may be anywhere on the page.
    const TTextItem w = FindTextItemPrefix(p, QStringLiteral("Wspólnota Mieszkaniowa"));
    return w.idx >= 0 && GetTextItem(p, w.idx + 2).s == QStringLiteral("NIP: ")
           && FindTextItem(p, QStringLiteral("Prosimy o zgodne zaksięgowanie")).idx >= 0
           && FindTextItem(p, QStringLiteral("NOTA KSIĘGOWA NR")).idx >= 0;
}

bool IsN3NetDocument(TPDFimp& imp)
{
    const TPDFel* p = FirstPage(imp);
    // The exact text-field count is checked first, which rejects other layouts before any search.
    if (!p || GetTextFieldCount(p) != 103)
        return false;
    const TTextItem s = FindTextItem(p, QStringLiteral("Sprzedawca:"));
    return s.idx >= 0 && GetTextItem(p, s.idx + 1).s == QStringLiteral("N3NET Spółka z ograniczoną odpowiedzialnością")
           && GetTextItem(p, 10).s == PdfIssuerConstants().n3NetNipLine;
}

bool IsPlayDocument(TPDFimp& imp)
{
    const TPDFel* p = FirstPage(imp);
    if (!p || GetTextFieldCount(p) != 14)
        return false;
    const TPdfIssuerConstants& k = PdfIssuerConstants();
    // The seller field is compared with the "|"-joined runs of one text block, built from the
    // configurable constants, so editing those constants changes which files are recognised.
    return FindTextFieldPrefix(p, QStringLiteral("NABYWCA")).idx == 9
           && FindTextFieldPrefix(p, QStringLiteral("SPRZEDAWCA")).s
                  == "SPRZEDAWCA|P4 Sp. z o.o.|" + k.playStreet + "|" + k.playPostcodeCity + "|" + k.playNipLine;
}

bool IsKmdDocument(TPDFimp& imp)
{
    const TPDFel* p = FirstPage(imp);
    if (!p || GetTextFieldCount(p) != 47)
        return false;
    const TTextItem w = FindTextFieldPrefix(p, QStringLiteral("Wystawca/ Issuer:"));
    return w.idx == 8 && imp.getSubField(w.s, 1) == QStringLiteral("KMD Poland sp. z o.o. ")
           && imp.getSubField(GetTextField(p, 1).s, 0) == QStringLiteral("FAKTURA VAT NR / VAT INVOICE NO");
}

bool IsTauronMultiDocument(TPDFimp& imp)
{
    const TPDFel* p = FirstPage(imp);
    if (!p || GetTextFieldCount(p) != 59)
        return false;
    const QString f1 = GetTextField(p, 1).s;
    if (imp.getSubField(f1, 0) != QStringLiteral("Sprzedawca:")
        || imp.getSubField(f1, 1) != QStringLiteral("TAURON Sprzedaż sp. z o.o.")
        || imp.getSubField(f1, 3) != PdfIssuerConstants().tauronNipLine)
        return false;
    bool ok = false;
    // Reads the fourth "|"-part of field 0 as an integer; a part that is not a number counts as 0,
    // and the check passes only above 10.
    int n = imp.getSubField(GetTextField(p, 0).s, 3).toInt(&ok);
    if (!ok)
        n = 0;
    return n > 10;
}

PPDFParser TPDFParserFactory::IdentyfyAndCreatePDFParser(TPDFimp& imp) const
{
    // The recognisers run in this order and the first match picks the parser, so a file matching
    // two layouts gets the earlier one. Each recogniser fetches page 1 again, and the unknown
    // parser is the fallback.
    if (IsGetEntraDocument(imp))
        return Create_GetEntra_Parser();
    if (IsWsMWrocDocument(imp))
        return Create_WsMWroc_Parser();
    if (IsN3NetDocument(imp))
        return Create_n3Net_Parser();
    if (IsPlayDocument(imp))
        return Create_Play_Parser();
    if (IsKmdDocument(imp))
        return Create_Kmd_Parser();
    if (IsTauronMultiDocument(imp))
        return Create_TauronMulti_Parser();
    return Create_Unknown_Parser();
}

PPDFParser TPDFParserFactory::Create_Unknown_Parser() const { return std::make_shared<TPDFParserUnknown>(); }
PPDFParser TPDFParserFactory::Create_GetEntra_Parser() const { return std::make_shared<TPDFParserGetEntra>(); }
PPDFParser TPDFParserFactory::Create_WsMWroc_Parser() const { return std::make_shared<TPDFParserWsMWroc>(); }
PPDFParser TPDFParserFactory::Create_n3Net_Parser() const { return std::make_shared<TPDFParserN3Net>(); }
PPDFParser TPDFParserFactory::Create_Play_Parser() const { return std::make_shared<TPDFParserPlay>(); }
PPDFParser TPDFParserFactory::Create_Kmd_Parser() const { return std::make_shared<TPDFParserKmd>(); }
PPDFParser TPDFParserFactory::Create_TauronMulti_Parser() const { return std::make_shared<TPDFParserTauronMulti>(); }
