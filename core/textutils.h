#pragma once
// Text, number, date and check-digit routines shared by the importers. None of
// them touches a database, a file or a window.
#include "core/globals.h"
#include "core/qzerror.h"

#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>

// The standard conversion error: a text that is not a number or not a date.
class QzConvertError : public QzError {
public:
    explicit QzConvertError(const QString& message) : QzError(message, "EConvertError") {}
};

// Raised for a line index outside a list of lines.
class QzListIndexError : public QzError {
public:
    explicit QzListIndexError(const QString& message) : QzError(message, "EStringListError") {}
};

// ---------------------------------------------------------------------------
// Number and date formats with a fixed decimal separator. Only the decimal
// separator takes part in number conversions, so numbers never depend on the
// user's locale; the date and time formats are those of the user's locale.
struct TFormatSettings {
    QChar DecimalSeparator;
    QChar DateSeparator;
    QString ShortDateFormat;  // Qt date format string
    QString LongTimeFormat;   // Qt time format string
};

extern TFormatSettings FmtDot;    // decimal separator "."
extern TFormatSettings FmtComma;  // decimal separator ","

// Rebuilds FmtDot and FmtComma from the user's locale (done once at start-up).
void InitFormatSettings();

// Reads a floating-point number: optional blanks, sign, digits with at most one
// decimal separator of the given format, optional exponent. No thousands separator.
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& fs);
double StrToFloat(const QString& text, const TFormatSettings& fs);  // QzConvertError
double StrToFloatDef(const QString& text, double defaultValue, const TFormatSettings& fs);
// A number as a Polish file or spreadsheet writes it: decimal comma or dot,
// thousands grouped by blanks, no-break spaces, apostrophes or the other
// separator ("1 234,50", "1.234,50", "1\u00a0234,50", "1,234.50", "-12,5").
// Groups must be of three digits, so "1.5" is one and a half and "1.234" is
// read as 1.234 (one separator alone is always the decimal one). False for
// anything else, an empty text, or a value that is not finite.
bool TryStrToFloatPl(const QString& text, double& value);
double StrToFloatPl(const QString& text);  // QzConvertError naming the text
// A number already reduced to its plain form in bytes ("-1234.5"), read
// correctly rounded as QString::toDouble reads it; false unless the whole
// of it is a finite number.
bool PlainNumber(const char* text, qsizetype size, double& value);
// The shortest general form (15 significant digits), no thousands separator, "0" for zero.
QString FloatToStr(double value, const TFormatSettings& fs);
// A date in the format's short date form.
QString DateToStr(const QDate& date, const TFormatSettings& fs);
// The one form of a day and of an amount in every grid and preview a person
// reads, whatever the source wrote: "15.12.2026" (empty for an invalid day),
// and two decimals after a comma without grouping ("123,45", "60,00",
// "-0,50"; never "-0,00").
QString DzienDlaOsoby(const QDate& date);
QString KwotaDlaOsoby(double value);
// The one rule of a noun after a number in every text a person reads: the
// form after 1 (`jeden`: "dokument"), after 2-4 and 22-24, 32-34... but not
// 12-14 (`kilka`: "dokumenty") and after every other number, 0 and 5-21
// among them (`wiele`: "dokumentów"). The forms carry the case the sentence
// needs: after "z" or a negation they are "dokumentu", "dokumentów",
// "dokumentów". FormaPoLiczbie answers the form alone, LiczbaPoPolsku the
// number, a blank and the form ("22 dokumenty").
QString FormaPoLiczbie(qint64 n, const QString& jeden, const QString& kilka, const QString& wiele);
QString LiczbaPoPolsku(qint64 n, const QString& jeden, const QString& kilka, const QString& wiele);

// ---------------------------------------------------------------------------
// Splits a delimited line into slots 1, 2, ... of the buffer and returns the
// number of fields stored (0 to 255). Slots above the count keep what earlier
// splits left there. A field that begins with a double quote (trimmed: after
// its leading blanks) may hold the delimiter; double quotes never survive into a field; a delimiter at the end
// of the line adds no empty field; an empty delimiter makes the line one field.
// Fields beyond the 255th are not stored.
int SplitDelimited(const QString& line, const QString& delimiter, TSplitFields& fields, bool trim = true);

// The cell of line lineIndex (0-based) in the column whose header (line 0)
// equals name exactly; empty when no header matches. Throws QzListIndexError
// for a line index outside the lines. The shared buffers are not touched.
QString MemoCellByHeader(const QStringList& lines, const QString& delimiter, const QString& name, int lineIndex);

// How a lone CR (one not followed by LF) is read: most formats take it for a
// line end, as old DOS and Mac programs wrote it; a file the program writes
// itself ends its lines with LF or CR LF, and a CR inside such a line stays.
enum class SamotneCR { KoniecLinii, ZostajeWLinii };
// The lines of a text in one pass over it (no copy made per line end): CR LF
// and LF end a line, a lone CR as told. The line ends are not kept; an empty
// line between two line ends is kept; what follows the last line end is a
// line only when it is not empty, so a text with or without its final line
// end gives the same lines, and an empty text none.
QStringList LinieTekstu(QStringView text, SamotneCR cr = SamotneCR::KoniecLinii);
// The same lines one after another as views into the text, for a reader
// that keeps no copy of each line.
class TLinieTekstu {
public:
    explicit TLinieTekstu(QStringView text, SamotneCR cr = SamotneCR::KoniecLinii) : text_(text), cr_(cr) {}
    // The next line; false after the last. `zKoncem`: a line end followed it.
    bool Nastepna(QStringView& linia, bool* zKoncem = nullptr)
    {
        const QChar* const p = text_.data();
        const qsizetype n = text_.size();
        if (od_ >= n)
            return false;
        for (qsizetype i = od_; i < n; ++i) {
            const char16_t c = p[i].unicode();
            qsizetype dalej = 0;
            if (c == u'\n')
                dalej = i + 1;
            else if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n')
                dalej = i + 2;
            else if (c == u'\r' && cr_ == SamotneCR::KoniecLinii)
                dalej = i + 1;
            if (dalej) {
                linia = text_.sliced(od_, i - od_);
                od_ = dalej;
                if (zKoncem)
                    *zKoncem = true;
                return true;
            }
        }
        linia = text_.sliced(od_);
        od_ = n;
        if (zKoncem)
            *zKoncem = false;
        return true;
    }

private:
    QStringView text_;
    SamotneCR cr_;
    qsizetype od_ = 0;
};
// The text with every line end (CR LF, LF, a lone CR as told) written as
// `koniec`, in one pass.
QString UjednolicKonceLinii(QStringView text, QStringView koniec = u"\n", SamotneCR cr = SamotneCR::KoniecLinii);

QString DotToComma(const QString& text);
// A text between double quotes, as the logs name a value: "FV/1/2024".
QString Quoted(const QString& text);
// A text as a message box shows it: a control character (a NUL or another
// one read from a file, a C1 code) becomes its visible picture (U+2400 and
// on: "␀"), so no box shows a raw control code or is cut at it. Line ends
// and tabs stay: they lay the box's text out.
QString TekstDoOkna(const QString& text);
// An amount as a Polish file writes it ("1 234,50", "1.234,50", "12.5"),
// rounded to the four decimals of the ERP's amounts; throws QzConvertError
// naming the text for no number.
double StrToAmountPl(const QString& text);
QString CommaToDot(const QString& text);
QString IfThenStr(bool flag, const QString& whenTrue, const QString& whenFalse);

// dd.mm.yyyy / yyyy.mm.dd (separators ".", "-" or "/", anything after the
// tenth character dropped) -> yyyy-mm-dd; any other text is returned unchanged.
QString NormalizeDateStr(const QString& text);

// yymmdd (year 2000 + yy), yy?mm?dd, yyyymmdd. QzConvertError for a
// non-digit or an impossible date.
QDate DateFromYYMMDD(const QString& text);
QDate DateFromYY_MM_DD(const QString& text);
QDate DateFromYYYYMMDD(const QString& text);
// A date another program wrote: "yyyy-mm-dd" first (blanks around it and a
// time after it, behind a blank or "T", ignored), else the format's short
// date form (the user's regional one for FmtDot). QzConvertError otherwise.
QDate DateFromText(const QString& text, const TFormatSettings& fs = FmtDot);

// The expected tenth digit of a Polish tax id (NIP), or '@' when the cleaned
// text is not 9 or 10 characters long or the remainder is 10. QzConvertError
// for a non-digit among the first nine characters.
QChar NipCheckDigit(const QString& nip);
// A tax id in the one form every look-up compares: letters and digits only,
// upper case, and a Polish "PL" prefix before ten digits dropped, so that
// "PL 899-000-00-00", "899-000-00-00" and "8990000000" are the same id while a
// foreign VAT id ("DE123456789") keeps its country. Empty for an empty text.
QString NormalizujNip(const QString& nip);

// The GS1 check digit of a five-digit price or weight field; 0 for any other length.
int PriceWeightCheckDigit(const QString& digits);
// The GS1 modulo-10 check digit of a digit text (without its check digit); 0 for an empty text.
int Gs1CheckDigit(const QString& digits);

// Hexadecimal: two uppercase digits per byte, high nibble first. The decoders
// accept both cases and raise QzConvertError("No Hex-Number") for other characters.
QString StrToHex(const QByteArray& bytes);
int HexDigitValue(QChar c);
QByteArray HexToStr(const QString& hex);     // an odd last digit is ignored
QString HexToWideStr(const QString& hex);    // four digits per character; up to three trailing digits ignored

// The UTF-8 of a text, byte for byte as QString::toUtf8 gives it (a half of
// a surrogate pair alone as "?"), without a temporary array: written at
// `out`, which has room for three bytes per UTF-16 unit (the end written
// returned), or appended to a byte array.
char* Utf8Into(char* out, QStringView text);
void AppendUtf8(QByteArray& out, QStringView text);
