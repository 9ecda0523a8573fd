#include "core/codepages.h"

#include "core/qzerror.h"

#include <QHash>
#include <algorithm>
#include <array>

namespace {

constexpr int kLetters = 18;
// kRows equals the highest PolishRow value, so each enum row indexes kTable as row - 1.
constexpr int kRows = 11;

// Letter order: ą ę ó ś ł ż ź ć ń Ą Ę Ó Ś Ł Ż Ź Ć Ń
constexpr unsigned char kTable[kRows][kLetters] = {
    // 1 Windows-1250
    {0xB9, 0xEA, 0xF3, 0x9C, 0xB3, 0xBF, 0x9F, 0xE6, 0xF1, 0xA5, 0xCA, 0xD3, 0x8C, 0xA3, 0xAF, 0x8F, 0xC6, 0xD1},
    // 2 CP852 (DOS Latin-2)
    {0xA5, 0xA9, 0xA2, 0x98, 0x88, 0xBE, 0xAB, 0x86, 0xE4, 0xA4, 0xA8, 0xE0, 0x97, 0x9D, 0xBD, 0x8D, 0x8F, 0xE3},
    // 3 ISO-8859-2
    {0xB1, 0xEA, 0xF3, 0xB6, 0xB3, 0xBF, 0xBC, 0xE6, 0xF1, 0xA1, 0xCA, 0xD3, 0xA6, 0xA3, 0xAF, 0xAC, 0xC6, 0xD1},
    // 4 Mazovia
    {0x86, 0x91, 0xA2, 0x9E, 0x92, 0xA7, 0xA6, 0x8D, 0xA4, 0x8F, 0x90, 0xA3, 0x98, 0x9C, 0xA1, 0xA0, 0x95, 0xA5},
    // 5 a further 8-bit encoding
    {230, 197, 243, 215, 229, 158, 143, 142, 165, 198, 201, 250, 156, 157, 237, 225, 188, 185},
    // 6 7-bit national replacement
    {91, 93, 96, 123, 126, 124, 125, 92, 94, 91, 93, 96, 123, 126, 124, 125, 92, 94},
    // 7 without diacritics
    {'a', 'e', 'o', 's', 'l', 'z', 'z', 'c', 'n', 'A', 'E', 'O', 'S', 'L', 'Z', 'Z', 'C', 'N'},
    // 8 UTF-8 lead byte
    {0xC4, 0xC4, 0xC3, 0xC5, 0xC5, 0xC5, 0xC5, 0xC4, 0xC5, 0xC4, 0xC4, 0xC3, 0xC5, 0xC5, 0xC5, 0xC5, 0xC4, 0xC5},
    // 9 UTF-8 second byte
    {0x85, 0x99, 0xB3, 0x9B, 0x82, 0xBC, 0xBA, 0x87, 0x84, 0x84, 0x98, 0x93, 0x9A, 0x81, 0xBB, 0xB9, 0x86, 0x83},
    // 10 UTF-16 high byte
    {0x01, 0x01, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},
    // 11 UTF-16 low byte
    {0x05, 0x19, 0xF3, 0x5B, 0x42, 0x7C, 0x7A, 0x07, 0x44, 0x04, 0x18, 0xD3, 0x5A, 0x41, 0x7B, 0x79, 0x06, 0x43},
};

// For each row and byte value, the column (1 to 18) of the letter that byte
// stands for in the row, 0 when none. Where a row holds a value twice the
// higher column wins, as the lookups scan the columns from the last.
struct ColumnIndex {
    // Row 0 stays all zero so that a row number indexes col directly; a zero entry means the byte
    // is no letter of that row.
    unsigned char col[kRows + 1][256] = {};
    ColumnIndex()
    {
        // Example of the duplicate rule: row 7 holds 'z' in columns 6 and 7, column 7 is written
        // last, so col[7]['z'] is 7.
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kLetters; ++c)
                col[r][kTable[r - 1][c - 1]] = static_cast<unsigned char>(c);
    }
};
// Built once at static initialisation and only read afterwards, so concurrent conversions share it
// without a lock.
const ColumnIndex kIndex;

// Both arguments count from 1, as the enum rows and the index columns do; there is no range check,
// so callers pass a row constant and a column already found non-zero.
inline unsigned char Cell(int row, int col) { return kTable[row - 1][col - 1]; }

// The converter leaves the byte right after this one unconverted.
constexpr char kEsc = 27;

// Upper halves (bytes 128-255) of the whole code pages, as UTF-16 codes.
const char16_t kWindows1250[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};
const char16_t kCP852[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};
const char16_t kISO8859_2[128] = {
    0x0080, 0x0081, 0x0082, 0x0083, 0x0084, 0x0085, 0x0086, 0x0087,
    0x0088, 0x0089, 0x008A, 0x008B, 0x008C, 0x008D, 0x008E, 0x008F,
    0x0090, 0x0091, 0x0092, 0x0093, 0x0094, 0x0095, 0x0096, 0x0097,
    0x0098, 0x0099, 0x009A, 0x009B, 0x009C, 0x009D, 0x009E, 0x009F,
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,
    0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};
const char16_t kMazovia[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x0105, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x0107, 0x00C4, 0x0104,
    0x0118, 0x0119, 0x0142, 0x00F4, 0x00F6, 0x0106, 0x00FB, 0x00F9,
    0x015A, 0x00D6, 0x00DC, 0x00A2, 0x0141, 0x00A5, 0x015B, 0x0192,
    0x0179, 0x017B, 0x00F3, 0x00D3, 0x0144, 0x0143, 0x017A, 0x017C,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Only pages 1 to 4 have whole tables; rows 5 to 7 have only their letter cells and give null
// here, as do 8 to 11, so callers test page 8 before asking.
const char16_t* UpperHalf(int page)
{
    switch (page) {
    case RowWindows1250: return kWindows1250;
    case RowCP852: return kCP852;
    case RowISO8859_2: return kISO8859_2;
    case RowMazovia: return kMazovia;
    default: return nullptr;
    }
}

// Shared by the decoder and the encoder so both refuse an unknown page with the same QzError.
[[noreturn]] void UnknownPage(int page)
{
    throw QzError(QString("Nieznana strona kodowa: %1").arg(page));
}

}  // namespace

void ConvertPolishChars(QByteArrayView text, int sourceRow, int targetRow, QByteArray& out)
{
    const qsizetype n = text.size();
    const char* in = text.data();
    // A row outside 1 to 11 copies the input unchanged; the copy is skipped when there is nothing
    // to copy.
    if (sourceRow < 1 || sourceRow > kRows || targetRow < 1 || targetRow > kRows) {
        out.resize(n);
        if (n)
            std::copy(in, in + n, out.data());
        return;
    }
    // colOf[b] is the 1-based column of byte b in the source row, 0 for a byte that is no letter
    // there.
    const unsigned char* colOf = kIndex.col[sourceRow];

    // The two targets whose letters take more than one byte; the source row only decides which
    // bytes are letters.
    if (targetRow == RowUtf8 || targetRow == RowUtf16Escape) {
        // Every letter may grow to six bytes ("\u0105"); other high bytes go.
        out.resize(targetRow == RowUtf8 ? 2 * n : 6 * n);
        char* o = out.data();
        static constexpr char hex[] = "0123456789ABCDEF";
        for (qsizetype i = 0; i < n; ++i) {
            const auto b = static_cast<unsigned char>(in[i]);
            if (b < 128) {
                *o++ = static_cast<char>(b);
                continue;
            }
            const int c = colOf[b];
            // A high byte that is no letter of the source row, or that follows an escape byte,
            // writes nothing in this branch.
            if (c == 0 || (i > 0 && in[i - 1] == kEsc))
                continue;
            if (targetRow == RowUtf8) {
                *o++ = static_cast<char>(Cell(RowUtf8, c));
                *o++ = static_cast<char>(Cell(RowUtf8Second, c));
            } else {
                const unsigned char hi = Cell(RowUtf16Escape, c), lo = Cell(RowUtf16Low, c);
                *o++ = '\\';
                *o++ = 'u';
                *o++ = hex[hi >> 4];
                *o++ = hex[hi & 15];
                *o++ = hex[lo >> 4];
                *o++ = hex[lo & 15];
            }
        }
        out.resize(o - out.data());
        return;
    }

    // With a UTF-8 source a letter is a pair of bytes that becomes one byte, so the output never
    // outgrows the input's n bytes.
    if (sourceRow == RowUtf8) {
        out.resize(n);
        char* o = out.data();
        for (qsizetype i = 0; i < n; ++i) {
            const auto b = static_cast<unsigned char>(in[i]);
            // Only lead bytes 0xC3 to 0xC5 start the pair search; a lead byte at the very end, or
            // right after an escape byte, is copied unchanged.
            if (b >= 0xC3 && b <= 0xC5 && i + 1 < n && !(i > 0 && in[i - 1] == kEsc)) {
                const auto next = static_cast<unsigned char>(in[i + 1]);
                int found = 0;
                // Scans from the last column so that, as in the index, the higher column wins on a
                // repeated pair.
                for (int c = kLetters; c >= 1; --c) {
                    if (Cell(RowUtf8, c) == b && Cell(RowUtf8Second, c) == next) {
                        found = c;
                        break;
                    }
                }
                if (found) {
                    *o++ = static_cast<char>(Cell(targetRow, found));
                    // Skips the second byte of the pair, which the target's single cell replaces.
                    ++i;
                    continue;
                }
            }
            *o++ = static_cast<char>(b);
        }
        out.resize(o - out.data());
        return;
    }

    // Single-byte to single-byte: exactly one output byte per input byte, written in place by
    // index.
    out.resize(n);
    char* o = out.data();
    const unsigned char* target = kTable[targetRow - 1];
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        const int c = colOf[b];
        // ASCII bytes go through the same lookup and stay only because their column is 0; a row
        // with letters below 128, such as 6 or 7, converts those bytes too.
        o[i] = (c == 0 || (i > 0 && in[i - 1] == kEsc)) ? static_cast<char>(b) : static_cast<char>(target[c - 1]);
    }
}

// An empty text returns an empty array without entering the converter.
QByteArray ConvertPolishChars(QByteArrayView text, int sourceRow, int targetRow)
{
    QByteArray out;
    if (!text.isEmpty())
        ConvertPolishChars(text, sourceRow, targetRow, out);
    return out;
}

bool IsKnownCodePage(int page)
{
    // Page 8 counts as known though UpperHalf has no table for it; every other page needs a table.
    return page == RowUtf8 || UpperHalf(page) != nullptr;
}

void DecodeCodePage(QByteArrayView bytes, int page, QString& out)
{
    if (page == RowUtf8) {
        out = QString::fromUtf8(bytes);
        return;
    }
    // An unknown page throws even for empty bytes, since this check precedes the size test.
    const char16_t* upper = UpperHalf(page);
    if (!upper)
        UnknownPage(page);
    const qsizetype n = bytes.size();
    // One UTF-16 unit per byte: bytes below 128 stand for themselves, and the rest index the upper
    // half at b - 128, so 0xA5 reads entry 37.
    out.resize(n);
    if (n == 0)
        return;
    QChar* o = out.data();
    const char* in = bytes.data();
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        o[i] = QChar(b < 128 ? char16_t(b) : upper[b - 128]);
    }
}

QString DecodeCodePage(QByteArrayView bytes, int page)
{
    QString out;
    DecodeCodePage(bytes, page, out);
    return out;
}

QByteArray EncodeCodePage(QStringView text, int page)
{
    if (page == RowUtf8)
        return text.toUtf8();
    const char16_t* upper = UpperHalf(page);
    if (!upper)
        UnknownPage(page);
    // One reverse map per page, built on first use under the language's one-time initialisation of
    // a function-local static; slot 0 is unused so the page number indexes it directly. Byte 255
    // is stored first and 128 last, so a code the page holds twice maps to its lowest byte.
    static const std::array<QHash<char16_t, char>, 5> reverse = [] {
        std::array<QHash<char16_t, char>, 5> r;
        for (int p = RowWindows1250; p <= RowMazovia; ++p)
            for (int b = 255; b >= 128; --b)
                r[p][UpperHalf(p)[b - 128]] = static_cast<char>(b);
        return r;
    }();
    const QHash<char16_t, char>& map = reverse[page];
    // One output byte per UTF-16 unit; the tables hold no surrogate codes, so a character outside
    // the BMP becomes two "?".
    QByteArray out(text.size(), Qt::Uninitialized);
    char* o = out.data();
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 128) {
            *o++ = static_cast<char>(u);
        } else {
            const auto it = map.constFind(u);
            *o++ = it == map.constEnd() ? '?' : it.value();
        }
    }
    return out;
}

// Points at a static array of 128 entries that lives for the whole program.
const char16_t* CodePageUpperHalf(int page)
{
    return UpperHalf(page);
}

bool IsValidUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    // Empty input is valid.
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        // Leads 0x80 to 0xC1 (stray continuation bytes and overlong two-byte forms) and 0xF5 to
        // 0xFF reach the final else and fail.
        if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            // After 0xE0 the second byte must be at least 0xA0 and after 0xF0 at least 0x90 (no
            // overlong forms); after 0xED at most 0x9F (no surrogates); after 0xF4 at most 0x8F
            // (nothing above U+10FFFF).
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else
            return false;
        // A sequence cut off by the end of the input fails before any byte past the end is read.
        if (i + len > n)
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        // The third and fourth bytes only need to be continuation bytes.
        for (int k = 2; k < len; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        i += len;
    }
    return true;
}

namespace {

// The part of the auto rule that needs no fallback: a byte-order mark, or
// valid UTF-8 with a byte above 127. False when neither decides.
bool DecodeMarkedOrUtf8(QByteArrayView bytes, QString& out)
{
    // The UTF-8 mark is tested first, and its three bytes are dropped before decoding.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        out = QString::fromUtf8(bytes.sliced(3));
        return true;
    }
    // Little-endian mark: each pair is read low byte first, so bytes 0x05 0x01 give unit 0x0105;
    // an odd trailing byte is ignored because the length is halved.
    if (bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE) {
        QByteArrayView b = bytes.sliced(2);
        out = QString(b.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < out.size(); ++i)
            out[i] = QChar(char16_t(uchar(b[2 * i]) | (uchar(b[2 * i + 1]) << 8)));
        return true;
    }
    // Big-endian mark: the same with the high byte first.
    if (bytes.size() >= 2 && uchar(bytes[0]) == 0xFE && uchar(bytes[1]) == 0xFF) {
        QByteArrayView b = bytes.sliced(2);
        out = QString(b.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < out.size(); ++i)
            out[i] = QChar(char16_t((uchar(b[2 * i]) << 8) | uchar(b[2 * i + 1])));
        return true;
    }
    // A text of bytes below 128 only returns false and goes to the fallback; pages 1 to 4 read
    // those bytes as UTF-8 would.
    bool high = false;
    for (char c : bytes)
        if (uchar(c) >= 0x80) {
            high = true;
            break;
        }
    if (high && IsValidUtf8(bytes)) {
        out = QString::fromUtf8(bytes);
        return true;
    }
    return false;
}

}  // namespace

QString DecodeTextAuto(QByteArrayView bytes, int fallbackPage)
{
    QString out;
    // Only an undecided text reaches the fallback page, so an unknown fallback page throws for
    // those texts alone.
    return DecodeMarkedOrUtf8(bytes, out) ? out : DecodeCodePage(bytes, fallbackPage);
}

QString DecodeTextAuto(QByteArrayView bytes, QString (*fallback)(QByteArrayView))
{
    QString out;
    // The fallback is called without a null check whenever no mark or UTF-8 decides, so it must be
    // set.
    return DecodeMarkedOrUtf8(bytes, out) ? out : fallback(bytes);
}

