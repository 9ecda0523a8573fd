#pragma once
// Invoice parsers: one per supported issuer, all behind IPDFParser, and the
// factory that picks one by testing page 1 of a file read by TPDFimp.
//
//     TPDFimp imp;
//     imp.Import(path);
//     TPDFParserFactory factory;
//     PPDFParser parser = factory.IdentyfyAndCreatePDFParser(imp);
//     if (parser->GetType() != "Unknown")
//         TTextDocument doc = parser->GetDocument(imp, 1);
//
// Parsers have no state, no widgets and no database; they never raise on
// unexpected text: a missing anchor gives empty texts (see each parser).
// A row has 8 cells (10 for TauronMulti): number, description, quantity,
// net unit price, net value, VAT rate as printed ("-2": not subject to VAT),
// VAT, gross; TauronMulti adds the supply point number and its address.
#include "pdf/pdfimp.h"
#include "pdf/pdftypes.h"

#include <QString>
#include <memory>

class IPDFParser {
public:
    virtual ~IPDFParser() = default;
    // The parser's tag: "Unknown", "GetEntra", "WsMWroc", "N3Net", "Play", "Kmd", "TauronMulti".
    virtual QString GetType() const = 0;
    // The document read from page pageNo (from 1); empty when the file has no
    // such page or the page has no content.
    virtual TTextDocument GetDocument(TPDFimp& imp, int pageNo) const = 0;
};
using PPDFParser = std::shared_ptr<IPDFParser>;

// What the recognisers compare that only the issuers' printed invoices give:
// one table, read by the recognisers and by the tests that lay out invoices.
struct TPdfIssuerConstants {
    QString getEntraNipLine;  // GetEntra: run 22, "NIP " and the NIP as printed
    QString n3NetNipLine;     // N3Net: run 10, "NIP: " and the NIP as printed
    QString playStreet;       // Play: the seller block's street,
    QString playPostcodeCity; //   its postcode and city,
    QString playNipLine;      //   and its tax-number line ("NIP: " and the NIP)
    QString tauronNipLine;    // TauronMulti: part 3 of field 1 ("NIP: " and the NIP)
};
// The texts in use: the settings' values once the window applied them, else
// the defaults.
const TPdfIssuerConstants& PdfIssuerConstants();
// The texts as the issuers printed them when this program was written.
TPdfIssuerConstants PdfIssuerDefaults();
void SetPdfIssuerConstants(const TPdfIssuerConstants& k);
// The texts are configuration: lines "key=value" of the window's settings
// file ("GetEntra.NIP", "N3Net.NIP", "Play.Ulica", "Play.KodMiasto",
// "Play.NIP", "Tauron.NIP"); a key the lines lack keeps its default, the
// value is taken as written after "=" (blanks included).
TPdfIssuerConstants PdfIssuerConstantsFromLines(const QStringList& lines);
// The lines of the keys that `lines` lacks, with the default values, so the
// settings show every text that can be changed.
QStringList PdfIssuerMissingLines(const QStringList& lines);

// Recognisers, each on page 1 of the file.
bool IsGetEntraDocument(TPDFimp& imp);
bool IsWsMWrocDocument(TPDFimp& imp);
bool IsN3NetDocument(TPDFimp& imp);
bool IsPlayDocument(TPDFimp& imp);
bool IsKmdDocument(TPDFimp& imp);
bool IsTauronMultiDocument(TPDFimp& imp);

class TPDFParserUnknown : public IPDFParser {
public:
    QString GetType() const override { return QStringLiteral("Unknown"); }
    TTextDocument GetDocument(TPDFimp&, int) const override { return {}; }
};
class TPDFParserGetEntra : public IPDFParser {
public:
    QString GetType() const override { return QStringLiteral("GetEntra"); }
    TTextDocument GetDocument(TPDFimp& imp, int pageNo) const override;
};
class TPDFParserWsMWroc : public IPDFParser {
public:
    QString GetType() const override { return QStringLiteral("WsMWroc"); }
    TTextDocument GetDocument(TPDFimp& imp, int pageNo) const override;
};
class TPDFParserN3Net : public IPDFParser {
public:
    QString GetType() const override { return QStringLiteral("N3Net"); }
    TTextDocument GetDocument(TPDFimp& imp, int pageNo) const override;
};
class TPDFParserPlay : public IPDFParser {
public:
    QString GetType() const override { return QStringLiteral("Play"); }
    TTextDocument GetDocument(TPDFimp& imp, int pageNo) const override;
};
class TPDFParserKmd : public IPDFParser {
public:
    QString GetType() const override { return QStringLiteral("Kmd"); }
    TTextDocument GetDocument(TPDFimp& imp, int pageNo) const override;
};
// Page 1: the header and the table; pages 2 on (the annex): a "zał" row per
// supply point (cells 8 and 9) followed by that page's table rows.
class TPDFParserTauronMulti : public IPDFParser {
public:
    QString GetType() const override { return QStringLiteral("TauronMulti"); }
    TTextDocument GetDocument(TPDFimp& imp, int pageNo) const override;
};

class TPDFParserFactory {
public:
    // The parser of the first recogniser that accepts page 1, in the order
    // GetEntra, WsMWroc, N3Net, Play, Kmd, TauronMulti; else Unknown.
    PPDFParser IdentyfyAndCreatePDFParser(TPDFimp& imp) const;
    PPDFParser Create_Unknown_Parser() const;
    PPDFParser Create_GetEntra_Parser() const;
    PPDFParser Create_WsMWroc_Parser() const;
    PPDFParser Create_n3Net_Parser() const;
    PPDFParser Create_Play_Parser() const;
    PPDFParser Create_Kmd_Parser() const;
    PPDFParser Create_TauronMulti_Parser() const;
};

// An amount as the invoices print it: blanks and no-break spaces dropped
// (thousands groups), then read with "," as the decimal separator. False when
// the text is still not a number.
bool ReadInvoiceAmount(const QString& text, double& value);
