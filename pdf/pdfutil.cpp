/*
 * Converts text to and from the Windows-1250 code page through a reverse table built on first use.
 * It also decodes hexadecimal text and PDF number syntax, rounds and formats reals, checks 64-bit
 * arithmetic for overflow and unpacks zlib streams under a size cap. The code-page functions share
 * one 65536-entry table built from the shared upper-half table. The hex decoders share HexVal, and
 * the throwing variant is used where a bad digit must abort. PdfNumToCentiValue chains PdfToReal
 * and PdfRound.
 */
#include "pdf/pdfutil.h"

#include "core/codepages.h"
#include "core/qzerror.h"

#include <vector>
#include <cmath>
#include <cstring>
#include <zlib.h>

namespace {

// Windows-1250, bytes 0x80 to 0xFF (the shared code-page table).
const char16_t* const kCp1250High = CodePageUpperHalf(RowWindows1250);

// UTF-16 unit -> Windows-1250 byte, "?" where the code page lacks the character.
const char* ReverseTable()
{
    // Built once, on the first call, by a C++ static initialiser; with 65536 entries, any char16_t
    // indexes it without a range check.
    static const std::vector<char> table = [] {
        std::vector<char> t(65536, '?');
        for (int i = 0; i < 128; ++i)
            t[size_t(i)] = char(i);
        // The upper half is written after ASCII, so each unit listed in the code-page table
        // overrides the '?' default. For example, the unit at kCp1250High[0x1A] maps back to byte
        // 0x9A.
        for (int i = 0; i < 128; ++i)
            t[kCp1250High[i]] = char(0x80 + i);
        return t;
    }();
    return table.data();
}

// Returns the value 0..15 of a hex digit in either case and -1 for anything else; PdfIsHexDigit
// and PdfHexToU16 use it without throwing.
int HexVal(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
            return ch - 'a' + 10;
    return -1;
}

// The decoders use this throwing form, so one bad digit aborts the whole conversion instead of
// yielding a partial result.
int HexDigitValue(char ch)
{
    const int v = HexVal(ch);
    if (v < 0)
        throw QzError("No Hex-Number", "EConvertError");
    return v;
}

} // namespace

QByteArray PdfCharToCp1250(char16_t ch) { return QByteArray(1, ReverseTable()[ch]); }

char PdfUnitToCp1250(char16_t ch) { return ReverseTable()[ch]; }

// Writes one byte per UTF-16 unit, so the output length equals s.size(); the buffer is left
// uninitialised because every byte is then written.
QByteArray PdfToCp1250(const QString& s)
{
    QByteArray out(s.size(), Qt::Uninitialized);
    const char* rev = ReverseTable();
    char* d = out.data();
    const QChar* src = s.constData();
    for (qsizetype i = 0; i < s.size(); ++i)
        d[i] = rev[src[i].unicode()];
    return out;
}

QString PdfFromCp1250(const QByteArray& b)
{
    QString s(b.size(), Qt::Uninitialized);
    QChar* d = s.data();
    for (qsizetype i = 0; i < b.size(); ++i) {
        // The cast comes first because, with a signed char, bytes from 0x80 would be negative and
        // index below the table; byte 0xA0, for example, reads kCp1250High[0x20].
        const unsigned char u = static_cast<unsigned char>(b[i]);
        d[i] = QChar(u < 0x80 ? char16_t(u) : kCp1250High[u - 0x80]);
    }
    return s;
}

bool PdfIsHexDigit(char ch) { return HexVal(ch) >= 0; }

// Gives two upper-case digits per byte; bytes 0x0A 0xFF become "0AFF".
QByteArray PdfStrToHex(const QByteArray& bytes) { return bytes.toHex().toUpper(); }

QByteArray PdfHexToStr(const QByteArray& hex)
{
    QByteArray out;
    out.reserve(hex.size() / 2);
    // Reads pairs only while both digits exist, so "ABC" yields the one byte 0xAB and the trailing
    // C is dropped.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        out.append(char(HexDigitValue(hex[i]) * 16 + HexDigitValue(hex[i + 1])));
    return out;
}

QString PdfHexToWideStr(const QByteArray& hex)
{
    QString out;
    // Reads four digits per UTF-16 unit, most significant first; "00410042" gives "AB".
    for (qsizetype i = 0; i + 3 < hex.size(); i += 4) {
        int v = 0;
        for (int k = 0; k < 4; ++k)
            v = v * 16 + HexDigitValue(hex[i + k]);
        out.append(QChar(char16_t(v)));
    }
    return out;
}

bool PdfHexToU16(const QByteArray& hex, quint16& v)
{
    if (hex.isEmpty())
        return false;
    quint32 acc = 0;
    for (char ch : hex) {
        const int d = HexVal(ch);
        if (d < 0)
            return false;
        // Masking after each shift keeps only the last four digits, so "12345" yields 0x2345
        // rather than failing; any invalid digit returns false and leaves v untouched.
        acc = ((acc << 4) | quint32(d)) & 0xFFFFu;
    }
    v = quint16(acc);
    return true;
}

// Accepts one optional sign followed by at least one digit and nothing else, not even spaces; v is
// written only on success.
bool PdfToInt64(const QByteArray& s, qint64& v)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    bool neg = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    if (i >= n)
        return false;
    quint64 acc = 0;
    for (; i < n; ++i) {
        const char ch = s[i];
        if (ch < '0' || ch > '9')
            return false;
        // The check runs before multiplying, so acc never exceeds INT64_MAX; a magnitude above
        // that returns false for either sign.
        if (acc > (quint64(INT64_MAX) - quint64(ch - '0')) / 10)
            return false;
        acc = acc * 10 + quint64(ch - '0');
    }
    v = neg ? -qint64(acc) : qint64(acc);
    return true;
}

qint64 PdfToInt64Or(const QByteArray& s, qint64 def)
{
    qint64 v = 0;
    // Trimming lets padded text such as " 42 " parse; anything else falls back to def.
    return PdfToInt64(s.trimmed(), v) ? v : def;
}

QString PdfLatin1(QByteArrayView b)
{
    return QString::fromLatin1(b);
}

// Validates the whole text first (sign, digits with at most one '.', optional exponent with at
// least one digit), so malformed input never reaches a conversion; text over 64 bytes is refused
// outright.
bool PdfToReal(const QByteArray& s, double& v)
{
    const qsizetype n = s.size();
    if (n == 0 || n > 64)
        return false;
    qsizetype i = 0;
    if (s[i] == '+' || s[i] == '-')
        ++i;
    int digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    // A lone sign or a lone "." has no digits, while "5." and ".5" both pass.
    if (digits == 0)
        return false;
    const bool exponent = i < n && (s[i] == 'e' || s[i] == 'E');
    if (exponent) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        int ed = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9') {
            ++i;
            ++ed;
        }
        if (ed == 0)
            return false;
    }
    if (i != n)
        return false;
    // Few digits and no exponent: the digits as a whole number divided by a
    // power of ten are exact, and the division rounds exactly like the
    // decimal conversion.
    if (digits <= 15 && !exponent) {
        static const double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        qint64 m = 0;
        int frac = -1;
        // Re-scans from the start, skipping the sign and the '.'; frac counts digits after the
        // point, so "-12.50" gives m=1250 and frac=2, making v = -12.5.
        for (qsizetype k = 0; k < n; ++k) {
            const char ch = s[k];
            if (ch >= '0' && ch <= '9') {
                m = m * 10 + (ch - '0');
                if (frac >= 0)
                    ++frac;
            } else if (ch == '.') {
                frac = 0;
            }
        }
        double d = double(m);
        if (frac > 0)
            d /= kPow10[frac];
        v = s[0] == '-' ? -d : d;
        return true;
    }
    // With an exponent or more than 15 digits, Qt's conversion does the work, and non-finite
    // results are refused.
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    v = d;
    return true;
}

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -0.5 gives 0. r is written only on
// success.
bool PdfRound(double v, qint64& r)
{
    if (!std::isfinite(v) || std::fabs(v) >= 4611686018427387904.0) // 2^62
        return false;
    // nearbyint in the default rounding mode takes halves to the even neighbour.
    r = qint64(std::nearbyint(v));
    return true;
}

// For example, operand "1.5" with factor 2 gives 1.5 * 100 * 2 = 300; error texts quote at most 40
// bytes of the operand.
qint64 PdfNumToCentiValue(const QByteArray& operand, double factor)
{
    double v = 0;
    if (!PdfToReal(operand, v))
        throw QzError("'" + QString::fromLatin1(operand.left(40)) + "' is not a valid floating point value",
                      "EConvertError");
    qint64 r = 0;
    if (!PdfRound(v * 100.0 * factor, r))
        throw QzError("Number out of range: '" + QString::fromLatin1(operand.left(40)) + "'", "EConvertError");
    return r;
}

QByteArray PdfNumToCenti(const QByteArray& operand, double factor)
{
    return QByteArray::number(PdfNumToCentiValue(operand, factor));
}

QByteArray PdfRealToText(double v)
{
    // Whole values below 1e15 print as integers, so 3.0 gives "3".
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QByteArray::number(qint64(v));
    QByteArray t = QByteArray::number(v, 'f', 15);
    // Shortest text that reads back as the same value, without an exponent.
    for (int prec = 1; prec <= 15; ++prec) {
        QByteArray c = QByteArray::number(v, 'f', prec);
        if (c.toDouble() == v) {
            t = c;
            break;
        }
    }
    // Zeros are stripped only when a '.' is present, so integral text such as "100" keeps its
    // zeros.
    while (t.contains('.') && t.endsWith('0'))
        t.chop(1);
    if (t.endsWith('.'))
        t.chop(1);
    return t;
}

qint64 PdfAdd(qint64 a, qint64 b)
{
    qint64 r = 0;
    // The compiler builtin reports overflow without undefined behaviour; the wrapped value it
    // leaves in r is discarded.
    if (__builtin_add_overflow(a, b, &r))
        throw QzError("Integer overflow", "EIntOverflow");
    return r;
}

qint64 PdfMul(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        throw QzError("Integer overflow", "EIntOverflow");
    return r;
}

// Grows the output as needed but never beyond maxOut. On failure, out holds what was produced
// (empty for the size limit) and error holds the message.
bool PdfInflate(const QByteArray& in, qint64 maxOut, QByteArray& out, QString& error)
{
    out.clear();
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    // With 15 window bits a zlib header and trailer are required, so raw deflate or gzip data
    // fails.
    if (inflateInit2(&zs, 15) != Z_OK) {
        error = "insufficient memory";
        return false;
    }
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    zs.avail_in = uInt(in.size());
    // step is in.size() rounded up to a multiple of 256, at least 256; 1000 input bytes give step
    // 1024 and a first buffer of 4000 bytes, capped at maxOut (at least 1).
    const qint64 step = qMax<qint64>(256, ((in.size() + 255) / 256) * 256);
    out.resize(qMin<qint64>(qMax<qint64>(step, in.size() * 4), qMax<qint64>(maxOut, 1)));
    qint64 produced = 0;
    int rc = Z_OK;
    for (;;) {
        // When the buffer is full, it grows by doubling or by step, whichever is larger, up to
        // maxOut; a full buffer already at maxOut with the stream unfinished fails.
        if (produced == out.size()) {
            if (out.size() >= maxOut) {
                inflateEnd(&zs);
                out.clear();
                error = "unpacked stream larger than " + QString::number(maxOut) + " bytes";
                return false;
            }
            out.resize(qMin<qint64>(maxOut, qMax<qint64>(out.size() * 2, out.size() + step)));
        }
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        zs.avail_out = uInt(out.size() - produced);
        rc = inflate(&zs, Z_NO_FLUSH);
        // total_out counts from inflateInit, so produced stays right across resizes; next_out is
        // recomputed each round because a resize may move the buffer.
        produced = qint64(zs.total_out);
        if (rc == Z_STREAM_END)
            break;
        // No input is left although there is room for output, so the data stopped before the
        // stream's end; a Z_BUF_ERROR with a full buffer instead loops back to grow it.
        if (rc == Z_BUF_ERROR && zs.avail_in == 0 && zs.avail_out > 0) {
            error = "buffer error"; // the data ends before the stream does
            inflateEnd(&zs);
            out.resize(produced);
            return false;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            // zlib's own message, when it set one, replaces the generic text for the code.
            error = QString::fromLatin1(zError(rc));
            if (zs.msg)
                error = QString::fromLatin1(zs.msg);
            inflateEnd(&zs);
            out.resize(produced);
            return false;
        }
    }
    inflateEnd(&zs);
    out.resize(produced);
    return true;
}

// Allocates maxOut bytes at once and stops quietly at the cap, at the stream end, on an error or
// when the input runs out; maxOut <= 0 gives an empty result.
QByteArray PdfInflatePrefix(const QByteArray& in, qint64 maxOut)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (maxOut <= 0 || inflateInit2(&zs, 15) != Z_OK)
        return QByteArray();
    QByteArray out(maxOut, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    zs.avail_in = uInt(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    int rc = Z_OK;
    // Any rc other than Z_OK, Z_STREAM_END included, ends the loop, and the bytes produced so far
    // are kept.
    while (zs.avail_out > 0 && (rc == Z_OK) && zs.avail_in > 0)
        rc = inflate(&zs, Z_NO_FLUSH);
    out.resize(qint64(zs.total_out));
    inflateEnd(&zs);
    return out;
}
