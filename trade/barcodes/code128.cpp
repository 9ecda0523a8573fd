/*
 * Turns bytes into Code 128 symbol values and draws them. Code128Encode puts down a start value
 * and an optional FNC1, then walks the data, switching between sets A, B and C through the set
 * helpers and DigitPairsAhead. It appends the check and stop values, or refuses data that no set
 * takes. DrawCode128 fills a drawing description and encodes; on success DrawCode128Values lays
 * bars out from the width table, and the width it returns also serves NoDraw callers that only
 * measure. ToAnsi8 and FromAnsi8 convert the caption through code page 1.
 */
#include "trade/barcodes/code128.h"

#include "core/codepages.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace {

// The element widths of the standard, one string per value; the stop value
// has seven elements, the others six.
const char* const kPatterns[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// A six-element pattern leaves its seventh slot 0, which the drawing loop reads as the end of the
// value.
struct WidthTable {
    int w[107][7] = {};
    WidthTable()
    {
        for (int v = 0; v < 107; ++v)
            for (int i = 0; kPatterns[v][i]; ++i)
                w[v][i] = kPatterns[v][i] - '0';
    }
};
// Built on the first call and kept for the program's life; C++ runs that initialisation once even
// with threads.
const WidthTable& Table()
{
    static const WidthTable t;
    return t;
}

constexpr int kCodeC = 99, kCodeB = 100, kCodeA = 101, kFnc1 = 102, kStartB = 104, kStartC = 105, kStop = 106;
// These match set C digit-pair values, which is why the walk leaves set C before placing them.
constexpr int kFnc2 = 97, kFnc3 = 96;
// "*1".."*3" markers: outside every code set (negative), so they pass the walk untouched.
constexpr int kMark1 = -1, kMark2 = -2, kMark3 = -3;

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

// In the default rounding mode std::nearbyint sends halves to the even integer: 2.5 gives 2 and
// 3.5 gives 4.
int RoundEven(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

// Rewrites ch in place only on success: 'A' (65) gives 33, NUL gives 64, and 'a' fails.
bool Code128SetAValue(int& ch)
{
    if (ch >= 32 && ch <= 95) {
        ch -= 32;
        return true;
    }
    if (ch >= 0 && ch <= 31) {
        ch += 64;
        return true;
    }
    return false;
}

// Printable ASCII only: 'a' (97) gives 65, and control bytes and bytes above 126 fail, leaving ch
// unchanged.
bool Code128SetBValue(int& ch)
{
    if (ch >= 32 && ch <= 126) {
        ch -= 32;
        return true;
    }
    return false;
}

// Takes a 1-based position and returns 0 when no digit pair starts there; otherwise it stores the
// pair in ch and returns 2 if another pair follows directly, else 1. Markers and places past the
// end never count as digits.
int DigitPairsAhead(const std::vector<int>& data, int position, int& ch)
{
    const auto pairAt = [&](int pos) -> int {  // pair value or -1; pos is 1-based
        if (pos < 1 || pos + 1 > static_cast<int>(data.size()))
            return -1;
        const int a = data[pos - 1], b = data[pos];
        if (!IsDigit(a) || !IsDigit(b))
            return -1;
        return (a - '0') * 10 + (b - '0');
    };
    const int v = pairAt(position);
    if (v < 0)
        return 0;
    ch = v;
    return pairAt(position + 2) >= 0 ? 2 : 1;
}

const int* Code128Widths(int value)
{
    if (value < 0 || value > 106)
        return nullptr;
    return Table().w[value];
}

Code128Symbol Code128Encode(const QByteArray& data, bool gs1, bool replaceFnc, QString& log)
{
    Code128Symbol sym;
    std::vector<int> s;
    // A leading digit starts set C even alone: "5" becomes 105, the switch 100 and the set B value
    // 21.
    const bool startC = !data.isEmpty() && IsDigit(static_cast<unsigned char>(data[0]));
    int set = startC ? 'C' : 'B';
    s.push_back(startC ? kStartC : kStartB);
    if (gs1)
        s.push_back(kFnc1);
    // The walk and the refusal check start here, so they never rewrite the start value or FNC1
    // (102 would pass as a set B character).
    const size_t first = s.size();
    for (int i = 0; i < data.size(); ++i) {
        const int c = static_cast<unsigned char>(data[i]);
        // Only "*" followed by 1, 2 or 3 becomes a marker, and the digit is consumed; any other
        // "*" stays a character.
        if (replaceFnc && c == '*' && i + 1 < data.size() && data[i + 1] >= '1' && data[i + 1] <= '3') {
            s.push_back(data[i + 1] == '1' ? kMark1 : data[i + 1] == '2' ? kMark2 : kMark3);
            ++i;
        } else {
            s.push_back(c);
        }
    }
    // Only the start value is present; the message is logged, but encoding goes on and gives
    // start, check and stop.
    if (s.size() < 2)
        log += QStringLiteral("nic nie wygenerowano") + kCrLf;

    size_t i = first;
    while (i < s.size()) {
        int c = s[i];
        int pair = 0;
        // The helper is 1-based, so position i + 1 looks at s[i] and s[i + 1].
        const bool hasPair = DigitPairsAhead(s, static_cast<int>(i) + 1, pair) > 0;
        if (set == 'C') {
            // Two digits collapse into one value: "1234" becomes 105, 12, 34.
            if (hasPair) {
                s[i] = pair;
                s.erase(s.begin() + static_cast<long>(i) + 1);
                ++i;
                continue;
            }
            // FNC2/FNC3 do not exist in set C, where 97/96 are digit pairs.
            if (c == kMark2 || c == kMark3) {
                s.insert(s.begin() + static_cast<long>(i), kCodeB);
                set = 'B';
                i += 2;
                continue;
            }
            // Another character switches to B if B takes it, else to A, with the switch value
            // placed before it. A byte neither set takes, or the FNC1 marker, stays as it is.
            int v = c;
            if (Code128SetBValue(v)) {
                s[i] = v;
                s.insert(s.begin() + static_cast<long>(i), kCodeB);
                set = 'B';
                i += 2;
            } else if (v = c; Code128SetAValue(v)) {
                s[i] = v;
                s.insert(s.begin() + static_cast<long>(i), kCodeA);
                set = 'A';
                i += 2;
            } else {
                ++i;
            }
            continue;
        }
        // From A or B a single digit pair is enough to switch to C, reusing its two slots: "A12"
        // becomes 104, 33, 99, 12.
        if (hasPair) {
            s[i] = kCodeC;
            s[i + 1] = pair;
            set = 'C';
            i += 2;
            continue;
        }
        int v = c;
        // The current set is tried first, and a switch is added only when needed: a tab (9) in set
        // B becomes 101, 73.
        if (set == 'B') {
            if (Code128SetBValue(v)) {
                s[i] = v;
                ++i;
            } else if (v = c; Code128SetAValue(v)) {
                s[i] = v;
                s.insert(s.begin() + static_cast<long>(i), kCodeA);
                set = 'A';
                i += 2;
            } else {
                ++i;
            }
        } else {  // set A
            if (Code128SetAValue(v)) {
                s[i] = v;
                ++i;
            } else if (v = c; Code128SetBValue(v)) {
                s[i] = v;
                s.insert(s.begin() + static_cast<long>(i), kCodeB);
                set = 'B';
                i += 2;
            } else {
                ++i;
            }
        }
    }
    // Markers turn into function values only after the walk has placed them in a set where those
    // values mean functions.
    for (int& v : s) {
        if (v == kMark1)
            v = kFnc1;
        else if (v == kMark2)
            v = kFnc2;
        else if (v == kMark3)
            v = kFnc3;
    }
    QString line;
    for (int v : s)
        line += QString::number(v) + ",";
    log += line + kCrLf;

    // A character that no set takes would make a symbol that does not scan:
    // the text is refused instead of drawn.
    bool refused = false;
    for (size_t k = first; k < s.size(); ++k) {
        if (s[k] > kStop || s[k] < 0) {
            // A refused value came from one input byte and is shown decoded through code page 1.
            QByteArray one(1, static_cast<char>(s[k] & 0xFF));
            log += QStringLiteral("chk err.:\"") + FromAnsi8(one) + "\"" + kCrLf;
            refused = true;
        }
    }
    if (refused)
        return sym;

    // Check symbol: the start value plus each value times its position.
    long long sum = s[0];
    for (size_t k = 1; k < s.size(); ++k)
        sum += static_cast<long long>(s[k]) * static_cast<long long>(k);
    s.push_back(static_cast<int>(sum % 103));
    s.push_back(kStop);
    sym.values = std::move(s);
    sym.ok = true;
    return sym;
}

// With noDraw nothing is painted; only the width in pixels is worked out.
int DrawCode128Values(QImage& image, QSize size, const std::vector<int>& values, const Code128Drawing& d, bool noDraw)
{
    QImage canvas;
    QPainter p;
    if (!noDraw) {
        canvas = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        canvas.fill(Qt::white);
        p.begin(&canvas);
        p.setPen(QPen(Qt::black, 1));
        if (d.debug)
            p.fillRect(QRect(d.x0, 1, 1, 40), Qt::red);
    }
    double x = d.x0;
    for (int v : values) {
        const int* w = Code128Widths(v);
        if (!w)
            continue;
        bool bar = true;
        // Elements alternate bar and space, starting with a bar, and are drawn one module at a
        // time.
        for (int e = 0; e < 7 && w[e]; ++e) {
            for (int m = 0; m < w[e]; ++m) {
                // x becomes the rounded edge after each module, so fractions never pile up: with
                // moduleWidth 1.5 and x0 0 the edges fall at 2, 4 and 6.
                const int nx = RoundEven(x + d.moduleWidth);
                if (!noDraw) {
                    if (bar)
                        p.fillRect(QRect(RoundEven(x), d.y, nx - RoundEven(x), d.height), Qt::black);
                    if (d.debug)
                        p.fillRect(QRect(RoundEven(x), 25, 1, 15), Qt::red);
                }
                x = nx;
            }
            bar = !bar;
        }
        if (!noDraw && d.debug)
            p.fillRect(QRect(RoundEven(x), 1, 1, 40), Qt::red);
    }
    if (!noDraw) {
        if (d.drawText) {
            QFont f = p.font();
            f.setPointSize(d.fontSize > 0 ? d.fontSize : 10);
            p.setFont(f);
            p.setPen(QPen(Qt::black, std::max(1, RoundEven(d.moduleWidth))));
            const QString t = FromAnsi8(d.text);
            const QFontMetrics fm(f);
            // Centres the caption: half of the bar width left over after its advance is added to
            // x0.
            const int left = d.x0 + (static_cast<int>(x) - d.x0 - fm.horizontalAdvance(t)) / 2;
            p.drawText(QPoint(left, d.y + d.height + fm.ascent()), t);
        }
        p.end();
        // Debug output stays 8-bit indexed so the red marks survive; otherwise the image is 1-bit
        // black and white.
        image = d.debug ? canvas.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither)
                        : canvas.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    }
    return RoundEven(x - d.x0);
}

int DrawCode128(QImage& image, QSize size, int Y, bool DrawText, double ModuleWidth, int Height, int X0, bool Debug,
                const QByteArray& Text, int FontSize, bool ReplaceFnc, const QByteArray& Data, bool Gs1, bool NoDraw,
                QString& Log)
{
    // Cleared first, so Log holds only this call's messages.
    Log.clear();
    const Code128Symbol sym = Code128Encode(Data, Gs1, ReplaceFnc, Log);
    Code128Drawing d;
    d.y = Y;
    d.drawText = DrawText;
    d.moduleWidth = ModuleWidth;
    d.height = Height;
    d.x0 = X0;
    d.debug = Debug;
    d.text = Text;
    d.fontSize = FontSize;
    // A refused symbol gives a white 1-bit image of the requested size (index 1 is white and fills
    // it) and width 0.
    if (!sym.ok) {
        if (!NoDraw) {
            image = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_Mono);
            image.fill(1);
            image.setColor(0, qRgb(0, 0, 0));
            image.setColor(1, qRgb(255, 255, 255));
        }
        return 0;
    }
    return DrawCode128Values(image, size, sym.values, d, NoDraw);
}

QByteArray ToAnsi8(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    // Each QChar is mapped alone: ASCII passes; any other character is kept only if code page 1
    // gives one byte that decodes back to it, and otherwise becomes 0x7F.
    for (const QChar ch : text) {
        if (ch.unicode() < 128) {
            out.append(static_cast<char>(ch.unicode()));
            continue;
        }
        const QByteArray b = EncodeCodePage(QStringView(&ch, 1), 1);
        if (b.size() == 1 && DecodeCodePage(b, 1) == QString(ch))
            out.append(b);
        else
            out.append(static_cast<char>(0x7F));
    }
    return out;
}

QString FromAnsi8(const QByteArray& text) { return DecodeCodePage(text, 1); }
