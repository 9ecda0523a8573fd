#pragma once
// The text of the positions import: one line "<key>,<quantity>[,<price>[,<name
// or feature>]]" split into its fields, the numbers read, and a whole file
// decoded as the data field shows it.
#include "core/outsidefile.h"
#include "platform/erp/oledecimal.h"

#include <QByteArray>
#include <QString>

// One line of the positions text as the import reads it.
struct TLiniaPozycji {
    enum Rodzaj { Pusta, RwPw, Naglowek, Pozycja };
    Rodzaj rodzaj = Pusta;
    QString klucz;        // field 1: code, EAN, catalogue number, supplier's or contractor's code
    QString iloscTekst;   // field 2 as written
    double ilosc = 0;
    bool iloscOk = false; // field 2 is a number ("." separator)
    QString cenaTekst;    // field 3 as written
    TCurrency cena = 0;   // field 3 (0: missing or empty, the ERP's own price stays)
    // Field 3 reads (or is missing or empty); a price that is written and
    // does not read, or has more than four decimals, is no price: the line
    // is refused, never given the goods' own price in its place.
    bool cenaOk = true;
    QString tekst;        // field 4: the name on the position or the delivery feature value
};

// Splits one line (index: its place in the text; a first line whose first
// field is "ean" is a header). Fields are split on "," with blanks trimmed and
// double quotes removed.
TLiniaPozycji ParsujLiniePozycji(const QString& line, int index);
// A decimal number with "." as separator, no thousands separator, optional
// sign; false for anything else (an empty text, "1,5", "1e3", "nan").
bool CzytajLiczbePozycji(const QString& text, double& value);
// The same rounded to four decimals; false also past the Currency range.
bool CzytajKwotePozycji(const QString& text, TCurrency& value);

// A position's price: true with 0 for an empty text (the goods' own price
// stays), true with the price for one that reads exactly; false for one
// that does not read or has more than the four decimals a price keeps.
bool CzytajCenePozycji(const QString& text, TCurrency& value);

// The text of a whole file as the positions field shows it: at most `limit`
// bytes (QzError with a Polish message past it or when the file cannot be
// read), decoded by DecodeTextAuto (a byte-order mark, else valid UTF-8 with
// letters beyond ASCII, else Windows-1250).
constexpr qint64 LimitPlikuPozycji = OutsideFiles::Positions.maxBytes;
QString WczytajTekstPozycji(const QString& path, qint64 limit = LimitPlikuPozycji);
QString DekodujTekstPozycji(const QByteArray& bytes);

