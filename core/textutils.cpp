#include "core/textutils.h"

#include <QLocale>
#include <QStringBuilder>
#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>

// ---------------------------------------------------------------------------
// Number and date formats

namespace {

TFormatSettings MakeFormatSettings(QChar decimalSeparator)
{
    const QLocale loc = QLocale::system();
    TFormatSettings fs;
    fs.DecimalSeparator = decimalSeparator;
    fs.ShortDateFormat = loc.dateFormat(QLocale::ShortFormat);
    // The C locale (no language set, as under a service manager) writes month
    // names in English ("1 Dec 2026"): a Polish user reads dd.MM.yyyy.
    if (fs.ShortDateFormat.contains(QLatin1String("MMM")))
        fs.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    fs.LongTimeFormat = loc.timeFormat(QLocale::LongFormat);
    fs.DateSeparator = u'-';
    for (QChar c : fs.ShortDateFormat) {
        if (!c.isLetter() && c != u'\'') {
            fs.DateSeparator = c;
            break;
        }
    }
    return fs;
}

QString IntConvertMessage(QStringView text)
{
    return QString("'%1' nie jest poprawną liczbą całkowitą").arg(text.toString());
}

}  // namespace

TFormatSettings FmtDot = MakeFormatSettings(u'.');
TFormatSettings FmtComma = MakeFormatSettings(u',');

void InitFormatSettings()
{
    FmtDot = MakeFormatSettings(u'.');
    FmtComma = MakeFormatSettings(u',');
}

bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& fs)
{
    // The number's plain form ("-1234.5e3") is gathered as bytes and read by
    // std::from_chars, correctly rounded as QString::toDouble reads it (every
    // amount of a bank statement comes here: a QString and Qt's reader cost
    // more than the rest of the amount's reading). A text the fast reader
    // refuses (out of range) is read the general way.
    const QStringView t = QStringView(text).trimmed();
    QVarLengthArray<char, 64> plain;
    qsizetype i = 0;
    const qsizetype n = t.size();
    auto isDigit = [&](qsizetype k) { return k < n && t[k] >= u'0' && t[k] <= u'9'; };
    auto take = [&] { plain.append(char(t[i++].unicode())); };
    if (i < n && (t[i] == u'+' || t[i] == u'-')) {
        if (t[i] == u'-')
            plain.append('-');
        ++i;  // from_chars takes no plus sign
    }
    qsizetype digits = 0;
    while (isDigit(i)) {
        take();
        ++digits;
    }
    if (i < n && t[i] == fs.DecimalSeparator) {
        plain.append('.');
        ++i;
        while (isDigit(i)) {
            take();
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        plain.append('e');
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            take();
        if (!isDigit(i))
            return false;
        while (isDigit(i))
            take();
    }
    if (i != n)
        return false;
    double v = 0;
    const auto r = std::from_chars(plain.constData(), plain.constData() + plain.size(), v);
    if (r.ec != std::errc() || r.ptr != plain.constData() + plain.size()) {
        bool ok = false;
        v = QString::fromLatin1(plain.constData(), plain.size()).toDouble(&ok);
        if (!ok)
            return false;
    }
    if (!std::isfinite(v))
        return false;
    value = v;
    return true;
}

double StrToFloat(const QString& text, const TFormatSettings& fs)
{
    double v = 0;
    if (!TryStrToFloat(text, v, fs))
        throw QzConvertError(QString("'%1' nie jest poprawną liczbą").arg(text));
    return v;
}

double StrToFloatDef(const QString& text, double defaultValue, const TFormatSettings& fs)
{
    double v = 0;
    return TryStrToFloat(text, v, fs) ? v : defaultValue;
}

namespace {

bool IsGroupBlank(QChar c)
{
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009) || c == u'\'';
}

// Digits of an integer part: one run of digits, or groups split by marks
// whose first has one to three digits and every later one exactly three.
bool GroupedDigits(QStringView text, QString& digits)
{
    QList<qsizetype> groups{0};
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            digits += c;
            ++groups.back();
        } else {
            groups.append(0);
        }
    }
    if (groups.size() == 1)
        return groups.front() > 0;
    if (groups.front() < 1 || groups.front() > 3)
        return false;
    for (qsizetype i = 1; i < groups.size(); ++i)
        if (groups[i] != 3)
            return false;
    return true;
}

}  // namespace

bool PlainNumber(const char* text, qsizetype size, double& value)
{
    double v = 0;
    const auto r = std::from_chars(text, text + size, v);
    if (r.ec != std::errc() || r.ptr != text + size || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool TryStrToFloatPl(const QString& text, double& value)
{
    QStringView t = QStringView(text).trimmed();
    if (t.isEmpty())
        return false;
    QString sign;
    if (t.front() == u'-' || t.front() == u'+') {
        if (t.front() == u'-')
            sign = QStringLiteral("-");
        t = t.mid(1).trimmed();
    }
    {
        // The common form - digits with at most one decimal comma or dot -
        // read at once (every sheet cell with a number comes here): the same
        // value as the general way below, which builds the number's text first.
        char buf[72];
        int n = 0;
        if (!sign.isEmpty())
            buf[n++] = '-';
        qsizetype separators = 0, fracDigits = 0;
        bool plain = t.size() <= 64;
        for (qsizetype i = 0; plain && i < t.size(); ++i) {
            const char16_t c = t[i].unicode();
            if (c >= u'0' && c <= u'9') {
                buf[n++] = char(c);
                if (separators)
                    ++fracDigits;
            } else if ((c == u',' || c == u'.') && ++separators == 1) {
                buf[n++] = '.';
            } else {
                plain = false;
            }
        }
        if (plain && (separators == 0 || fracDigits > 0))
            return PlainNumber(buf, n, value);
    }
    const qsizetype lastComma = t.lastIndexOf(u',');
    const qsizetype lastDot = t.lastIndexOf(u'.');
    const qsizetype commas = t.count(u',');
    const qsizetype dots = t.count(u'.');
    qsizetype decimalAt = -1;
    if (commas && dots)
        decimalAt = std::max(lastComma, lastDot);
    else if (commas == 1)
        decimalAt = lastComma;
    else if (dots == 1)
        decimalAt = lastDot;
    QStringView whole = decimalAt < 0 ? t : t.left(decimalAt);
    const QStringView frac = decimalAt < 0 ? QStringView() : t.mid(decimalAt + 1);
    if (decimalAt >= 0 && frac.isEmpty())
        return false;
    for (QChar c : frac)
        if (c < u'0' || c > u'9')
            return false;
    // The marks left in the whole part must all be of one kind: blanks, or the
    // separator that is not the decimal one.
    QString marks;
    for (QChar c : whole)
        if (!(c >= u'0' && c <= u'9'))
            marks += IsGroupBlank(c) ? QChar(u' ') : c;
    for (QChar c : marks)
        if (c != marks.front() || (decimalAt >= 0 && c == t[decimalAt]))
            return false;
    QString digits;
    if (whole.isEmpty()) {
        if (frac.isEmpty())
            return false;
        digits = QStringLiteral("0");
    } else if (!GroupedDigits(whole, digits)) {
        return false;
    }
    QString plain = sign + digits;
    if (!frac.isEmpty())
        plain += u'.' + frac.toString();
    bool ok = false;
    const double v = QLocale::c().toDouble(plain, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

double StrToFloatPl(const QString& text)
{
    double v = 0;
    if (!TryStrToFloatPl(text, v))
        throw QzConvertError("'" + text + "' nie jest poprawną wartością liczbową");
    return v;
}

double StrToAmountPl(const QString& text)
{
    return std::round(StrToFloatPl(text) * 10000.0) / 10000.0;
}

namespace {

// A value of at most four decimals and ten whole digits (amounts, prices,
// quantities) written as its fifteen significant digits would be: those
// digits are its own, so they are written from the whole number of
// ten-thousandths, without the general conversion (which takes thousands
// of instructions for a value with no short binary form, such as 0.1).
// False for any other value.
bool KrotkiZapis(double value, QChar separator, QString& out)
{
    if (!(std::fabs(value) < 1e10))
        return false;  // also NaN
    const double scaled = value * 10000.0;
    const qint64 n = qint64(std::llround(scaled));
    if (double(n) / 10000.0 != value)
        return false;
    const quint64 a = quint64(n < 0 ? -n : n);
    char buf[32];
    int len = 0;
    if (n < 0)
        buf[len++] = '-';
    len = int(std::to_chars(buf + len, buf + sizeof buf, a / 10000).ptr - buf);
    if (const int frac = int(a % 10000)) {
        // Four places, the trailing zeros left out.
        buf[len++] = '.';
        for (int d = 1000; d; d /= 10)
            buf[len++] = char('0' + frac / d % 10);
        while (buf[len - 1] == '0')
            --len;
    }
    out = QString::fromLatin1(buf, len);
    if (separator != u'.')
        out.replace(u'.', separator);
    return true;
}

}  // namespace

QString FloatToStr(double value, const TFormatSettings& fs)
{
    if (value == 0)
        return "0";
    if (QString krotki; KrotkiZapis(value, fs.DecimalSeparator, krotki))
        return krotki;
    QString s = QString::number(value, 'g', 15);
    const qsizetype e = s.indexOf(u'e');
    if (e >= 0) {
        // 1e+20 -> 1E20, 1.5e-07 -> 1.5E-7
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        QString sign;
        if (exp.startsWith(u'+') || exp.startsWith(u'-')) {
            if (exp[0] == u'-')
                sign = "-";
            exp.remove(0, 1);
        }
        while (exp.size() > 1 && exp[0] == u'0')
            exp.remove(0, 1);
        s = mant + "E" + sign + exp;
    }
    if (fs.DecimalSeparator != u'.')
        s.replace(u'.', fs.DecimalSeparator);
    return s;
}

QString DateToStr(const QDate& date, const TFormatSettings& fs)
{
    return date.toString(fs.ShortDateFormat);
}

QString DzienDlaOsoby(const QDate& date)
{
    if (!date.isValid())
        return QString();
    const auto dwie = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    return dwie(date.day()) % u'.' % dwie(date.month()) % u'.' % QString::number(date.year()).rightJustified(4, u'0');
}

QString FormaPoLiczbie(qint64 n, const QString& jeden, const QString& kilka, const QString& wiele)
{
    const quint64 a = n < 0 ? quint64(0) - quint64(n) : quint64(n);
    if (a == 1)
        return jeden;
    const quint64 dziesiatki = a % 100;
    if (a % 10 >= 2 && a % 10 <= 4 && (dziesiatki < 12 || dziesiatki > 14))
        return kilka;
    return wiele;
}

QString LiczbaPoPolsku(qint64 n, const QString& jeden, const QString& kilka, const QString& wiele)
{
    return QString::number(n) + ' ' + FormaPoLiczbie(n, jeden, kilka, wiele);
}

QString KwotaDlaOsoby(double value)
{
    const double r = std::round(value * 100.0) / 100.0;
    return QString::number(r == 0 ? 0.0 : r, 'f', 2).replace(u'.', u',');
}

// ---------------------------------------------------------------------------
// Field splitting

namespace {

inline bool IsBlankOrControl(QChar c) { return c.unicode() <= 0x20; }

QStringView TrimBlanks(QStringView v)
{
    qsizetype b = 0, e = v.size();
    while (b < e && IsBlankOrControl(v[b]))
        ++b;
    while (e > b && IsBlankOrControl(v[e - 1]))
        --e;
    return v.sliced(b, e - b);
}

// Writes the field without its double quotes into the slot, reusing the
// slot's own storage, so that a split of a line allocates nothing once the
// slots have grown to the line's field widths.
void StoreField(QString& slot, QStringView v)
{
    qsizetype n = 0;
    for (QChar c : v)
        if (c != u'"')
            ++n;
    if (n == 0) {
        slot.resize(0);
        return;
    }
    // A slot that holds this text already (a column that repeats row after
    // row) is left alone: a copy taken of it keeps sharing it, instead of
    // the slot taking memory of its own for the same text.
    if (slot.size() == n) {
        const QChar* s = slot.constData();
        bool same = true;
        for (QChar c : v)
            if (c != u'"' && *s++ != c) {
                same = false;
                break;
            }
        if (same)
            return;
    }
    slot.resize(n);
    if (n == 0)
        return;
    QChar* out = slot.data();
    for (QChar c : v)
        if (c != u'"')
            *out++ = c;
}

}  // namespace

int SplitDelimited(const QString& line, const QString& delimiter, TSplitFields& fields, bool trim)
{
    QStringView rest(line);
    const QStringView delim(delimiter);
    const qsizetype dl = delim.size();
    // A delimiter of one character (a tab, a semicolon) is searched for as
    // that character: the search for a text of one character went the long
    // way round for each of a line's many fields.
    const auto find = [&delim, dl](QStringView in, qsizetype from) -> qsizetype {
        if (dl != 1)
            return in.indexOf(delim, from);
        const char16_t c = delim.front().unicode();
        const char16_t* const d = in.utf16();
        for (qsizetype k = from; k < in.size(); ++k)
            if (d[k] == c)
                return k;
        return -1;
    };
    int count = 0;
    while (!rest.isEmpty() && count < TSplitFields::Count) {
        // A trimmed field whose text begins with a double quote after blanks
        // (an export that writes ", " between fields) is quoted as one
        // without them: the delimiter inside its quotes is its text. Read
        // from the blank on, it was cut there and every later field of the
        // line moved by one.
        if (trim && dl > 0) {
            qsizetype b = 0;
            while (b < rest.size() && (rest[b] == u' ' || rest[b] == u'\t') && !rest.sliced(b).startsWith(delim))
                ++b;
            if (b > 0 && b < rest.size() && rest[b] == u'"')
                rest = rest.sliced(b);
        }
        qsizetype p = dl == 0 ? -1 : find(rest, 0);
        const bool found = p >= 0;
        if (!found)
            p = rest.size();
        qsizetype next = found ? p + dl : rest.size();
        QStringView field;
        if (rest.front() == u'"') {
            if (p >= 2 && rest[p - 1] == u'"') {
                field = rest.sliced(1, p - 2);  // between the opening and the closing quote
            } else if (found) {
                // The delimiter lies inside the quotes: the field runs to the
                // delimiter that follows the next double quote.
                const qsizetype q = rest.indexOf(u'"', p + dl);
                if (q < 0) {
                    // A quote that is never closed: the field ends at the first delimiter.
                    field = rest.first(p);
                } else {
                    const qsizetype d = find(rest, q + 1);
                    if (d < 0) {
                        field = rest.sliced(1);  // closing quote at the end of the line
                        next = rest.size();
                    } else {
                        field = rest.sliced(1, d - 2);
                        next = d + dl;
                    }
                }
            } else {
                field = rest.sliced(1);
            }
        } else {
            field = rest.first(p);
        }
        if (trim)
            field = TrimBlanks(field);
        ++count;
        StoreField(fields[count], field);
        rest = rest.sliced(next);
    }
    return count;
}

QString MemoCellByHeader(const QStringList& lines, const QString& delimiter, const QString& name, int lineIndex)
{
    if (lineIndex < 0 || lineIndex >= lines.size())
        throw QzListIndexError(QString("Indeks listy poza zakresem (%1)").arg(lineIndex));
    TSplitFields header;
    SplitDelimited(lines[0], delimiter, header, true);
    int column = 0;
    for (int i = 1; i <= TSplitFields::Count; ++i) {
        if (header[i] == name) {
            column = i;
            break;
        }
    }
    if (column == 0)
        return QString();
    TSplitFields row;
    SplitDelimited(lines[lineIndex], delimiter, row, true);
    return row[column];
}

QStringList LinieTekstu(QStringView text, SamotneCR cr)
{
    QStringList out;
    TLinieTekstu linie(text, cr);
    for (QStringView l; linie.Nastepna(l);)
        out.append(l.toString());
    return out;
}

QString UjednolicKonceLinii(QStringView text, QStringView koniec, SamotneCR cr)
{
    QString out;
    out.reserve(text.size());
    TLinieTekstu linie(text, cr);
    bool zKoncem = false;
    for (QStringView l; linie.Nastepna(l, &zKoncem);) {
        out.append(l);
        if (zKoncem)
            out.append(koniec);
    }
    return out;
}

QString DotToComma(const QString& text)
{
    QString s = text;
    return s.replace(u'.', u',');
}

QString Quoted(const QString& text)
{
    // In one piece: most log lines quote a name or two.
    return QString(u'"' % text % u'"');
}

QString CommaToDot(const QString& text)
{
    QString s = text;
    return s.replace(u',', u'.');
}

QString IfThenStr(bool flag, const QString& whenTrue, const QString& whenFalse)
{
    return flag ? whenTrue : whenFalse;
}

// ---------------------------------------------------------------------------
// Dates

namespace {

inline bool IsDateSep(QChar c) { return c == u'.' || c == u'-' || c == u'/'; }

// The number written in characters [pos, pos+len) (0-based); every one must be a digit.
int DigitsAt(const QString& s, qsizetype pos, qsizetype len)
{
    const QStringView part = QStringView(s).mid(pos, len);
    if (part.size() != len)
        throw QzConvertError(IntConvertMessage(part));
    int v = 0;
    for (QChar c : part) {
        if (c < u'0' || c > u'9')
            throw QzConvertError(IntConvertMessage(part));
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

QDate MakeDate(int y, int m, int d, const QString& text)
{
    const QDate date(y, m, d);
    if (y < 1 || !date.isValid())
        throw QzConvertError(QString("'%1' nie jest poprawną datą").arg(text));
    return date;
}

}  // namespace

QString NormalizeDateStr(const QString& s)
{
    if (s.size() <= 9)
        return s;
    if (IsDateSep(s[2]) && IsDateSep(s[5]))
        return s.mid(6, 4) + u'-' + s.mid(3, 2) + u'-' + s.mid(0, 2);
    if (IsDateSep(s[4]) && IsDateSep(s[7])) {
        QString r = s.left(10);
        r[4] = u'-';
        r[7] = u'-';
        return r;
    }
    return s;
}

QDate DateFromYYMMDD(const QString& text)
{
    const int y = 2000 + DigitsAt(text, 0, 2);
    const int m = DigitsAt(text, 2, 2);
    const int d = DigitsAt(text, 4, 2);
    return MakeDate(y, m, d, text);
}

QDate DateFromYY_MM_DD(const QString& text)
{
    const int y = 2000 + DigitsAt(text, 0, 2);
    const int m = DigitsAt(text, 3, 2);
    const int d = DigitsAt(text, 6, 2);
    return MakeDate(y, m, d, text);
}

QDate DateFromYYYYMMDD(const QString& text)
{
    const int y = DigitsAt(text, 0, 4);
    const int m = DigitsAt(text, 4, 2);
    const int d = DigitsAt(text, 6, 2);
    return MakeDate(y, m, d, text);
}

QDate DateFromText(const QString& text, const TFormatSettings& fs)
{
    const QString t = text.trimmed();
    if (t.size() >= 10 && t[4] == u'-' && t[7] == u'-' && (t.size() == 10 || t[10] == u' ' || t[10] == u'T')) {
        bool digits = true;
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
            digits = digits && t[i] >= u'0' && t[i] <= u'9';
        if (digits)
            return MakeDate(DigitsAt(t, 0, 4), DigitsAt(t, 5, 2), DigitsAt(t, 8, 2), text);
    }
    if (!t.isEmpty() && !fs.ShortDateFormat.isEmpty()) {
        QDate d = QDate::fromString(t, fs.ShortDateFormat);
        // A two-digit year of the short form counts from 2000, not 1900.
        if (d.isValid() && !fs.ShortDateFormat.contains(QLatin1String("yyyy")) && d.year() < 1950)
            d = d.addYears(100);
        if (d.isValid())
            return d;
    }
    throw QzConvertError(QString("'%1' nie jest poprawną datą").arg(text));
}

// ---------------------------------------------------------------------------
// Check digits

QChar NipCheckDigit(const QString& nip)
{
    QString s;
    s.reserve(nip.size());
    for (QChar c : nip)
        if (c != u'-' && c != u' ')
            s += c;
    if (s.size() != 9 && s.size() != 10)
        return u'@';
    static constexpr int weights[9] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += DigitsAt(s, i, 1) * weights[i];
    const int r = sum % 11;
    return r <= 9 ? QChar(u'0' + r) : QChar(u'@');
}

QString NormalizujNip(const QString& nip)
{
    QString s;
    s.reserve(nip.size());
    for (QChar c : nip)
        if (c.isLetterOrNumber() && c.unicode() < 128)
            s += c.toUpper();
    if (s.size() == 12 && s.startsWith(QLatin1String("PL"))) {
        bool digits = true;
        for (int i = 2; i < 12 && digits; ++i)
            digits = s[i].isDigit();
        if (digits)
            s.remove(0, 2);
    }
    return s;
}

int PriceWeightCheckDigit(const QString& digits)
{
    if (digits.size() != 5)
        return 0;
    static constexpr int plus5[10] = {0, 5, 1, 6, 2, 7, 3, 8, 4, 9};
    static constexpr int minus2[10] = {0, 2, 4, 6, 8, 9, 1, 3, 5, 7};
    static constexpr int minus5[10] = {0, 5, 9, 4, 8, 3, 7, 2, 6, 1};
    static constexpr const int* tables[5] = {plus5, minus2, minus5, plus5, minus2};
    static constexpr int check[10] = {0, 2, 4, 6, 8, 1, 3, 5, 7, 9};
    int sum = 0;
    for (int i = 0; i < 5; ++i)
        sum += tables[i][DigitsAt(digits, i, 1)];
    return check[sum % 10];
}

int Gs1CheckDigit(const QString& digits)
{
    int sum = 0;
    int weight = 3;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        sum += DigitsAt(digits, i, 1) * weight;
        weight = 4 - weight;
    }
    return (10 - sum % 10) % 10;
}

// ---------------------------------------------------------------------------
// Hexadecimal

QString StrToHex(const QByteArray& bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    QString s(bytes.size() * 2, Qt::Uninitialized);
    QChar* out = s.data();
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *out++ = QLatin1Char(digits[b >> 4]);
        *out++ = QLatin1Char(digits[b & 15]);
    }
    return s;
}

int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    throw QzConvertError("No Hex-Number");
}

QByteArray HexToStr(const QString& hex)
{
    const qsizetype n = hex.size() / 2;
    QByteArray out(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        out[i] = static_cast<char>(HexDigitValue(hex[2 * i]) * 16 + HexDigitValue(hex[2 * i + 1]));
    return out;
}

QString HexToWideStr(const QString& hex)
{
    const qsizetype n = hex.size() / 4;
    QString out(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i) {
        int v = 0;
        for (int k = 0; k < 4; ++k)
            v = v * 16 + HexDigitValue(hex[4 * i + k]);
        out[i] = QChar(static_cast<char16_t>(v));
    }
    return out;
}

char* Utf8Into(char* out, QStringView text)
{
    const char16_t* p = text.utf16();
    const char16_t* const e = p + text.size();
    while (p < e) {
        char32_t c = *p++;
        if (c < 0x80) {
            *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (!QChar::isSurrogate(c)) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && p < e && QChar::isLowSurrogate(*p)) {
            c = QChar::surrogateToUcs4(char16_t(c), *p++);
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            *out++ = '?';
        }
    }
    return out;
}

void AppendUtf8(QByteArray& out, QStringView text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size() * 3);
    out.resize(Utf8Into(out.data() + start, text) - out.constData());
}

QString TekstDoOkna(const QString& text)
{
    auto sterujacy = [](char16_t c) {
        return (c < 0x20 && c != u'\n' && c != u'\t') || c == 0x7f || (c >= 0x80 && c <= 0x9f);
    };
    if (std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return sterujacy(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (!sterujacy(c))
            out += ch;
        else  // U+2400 to U+241F picture C0, U+2421 DEL; a C1 code has no picture of its own.
            out += QChar(c < 0x20 ? char16_t(0x2400 + c) : c == 0x7f ? char16_t(0x2421) : char16_t(0xfffd));
    }
    return out;
}
