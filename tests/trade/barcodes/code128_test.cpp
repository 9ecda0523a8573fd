// The Code 128 / GS1-128 encoder: symbol values by table, widths, the check
// symbol of long texts, refused characters, and symbols decoded by zbarimg.
#include "trade/barcodes/code128.h"
#include "trade/barcodes/gs1iz.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The full symbol: start value, data values, check value and stop value (106). The encoder's log
// text is thrown away.
std::vector<int> Values(const QByteArray& data, bool gs1 = false, bool fnc = false)
{
    QString log;
    return Code128Encode(data, gs1, fnc, log).values;
}

// Values without check and stop.
std::vector<int> DataValues(const QByteArray& data, bool gs1 = false, bool fnc = false)
{
    auto v = Values(data, gs1, fnc);
    if (v.size() >= 2)
        v.resize(v.size() - 2);
    return v;
}

// The Code 128 check, worked out apart from the encoder: the start value with weight 1, each later
// value weighted by its position, modulo 103. For {105, 12, 34, 56}: 105 + 12·1 + 34·2 + 56·3 =
// 353, and 353 mod 103 = 44.
int IndependentCheck(const std::vector<int>& v)
{
    long long sum = v[0];
    for (size_t i = 1; i < v.size(); ++i)
        sum += v[i] * static_cast<long long>(i);
    return static_cast<int>(sum % 103);
}

}  // namespace

TEST(Code128, EncodesTableOfCases)
{
    // The Code 128 values that switch to sets B, C and A. Start values 103, 104 and 105 open sets
    // A, B and C, and 102 is FNC1. Set B codes a character as its code minus 32, and set A codes a
    // control character as its code plus 64, so tab (9) is 73.
    const int B = 100, C = 99, A = 101;
    const struct {
        QByteArray data;
        bool gs1, fnc;
        std::vector<int> want;
    } cases[] = {
        {"123456", false, false, {105, 12, 34, 56}},
        {"1A", false, false, {105, B, '1' - 32, 'A' - 32}},
        {"AB12CD", false, false, {104, 33, 34, C, 12, B, 35, 36}},
        {"x\tab", false, false, {104, 'x' - 32, A, 73, B, 'a' - 32, 'b' - 32}},
        {"0123", true, false, {105, 102, 1, 23}},
        {"10ABC*117123456", false, true, {105, 10, B, 33, 34, 35, 102, C, 17, 12, 34, 56}},
        // FNC2/FNC3 do not exist in set C: switch to set B before them.
        {"12*234", false, true, {105, 12, B, 97, C, 34}},
        {"12*3", false, true, {105, 12, B, 96}},
        {"", false, false, {104}},
        {"A123", false, false, {104, 33, C, 12, B, '3' - 32}},
    };
    // Each case is checked three ways: data values against the table, the check value against
    // IndependentCheck, and the last value against stop 106. The ASSERT keeps the slicing below
    // from running on a vector shorter than two.
    for (const auto& c : cases) {
        const auto v = Values(c.data, c.gs1, c.fnc);
        ASSERT_GE(v.size(), 2u) << c.data.toStdString();
        EXPECT_EQ(DataValues(c.data, c.gs1, c.fnc), c.want) << c.data.toStdString();
        std::vector<int> body(v.begin(), v.end() - 2);
        EXPECT_EQ(v[v.size() - 2], IndependentCheck(body)) << c.data.toStdString();
        EXPECT_EQ(v.back(), 106);
    }
}

TEST(Code128, LogsValuesAndEmptyText)
{
    QString log;
    Code128Encode("123456", false, false, log);
    // The log lists the start and data values, each followed by a comma, without the check and
    // stop values.
    EXPECT_EQ(log, "105,12,34,56,\r\n");
    log.clear();
    Code128Encode("", false, false, log);
    EXPECT_TRUE(log.startsWith("nic nie wygenerowano\r\n"));
}

TEST(Code128, WidthTableAndSymbolWidth)
{
    // Each of the values 0 to 106 has seven width entries. They sum to 11 modules, except stop
    // (106), whose extra bar makes 13; 107 is past the table and gives null.
    for (int v = 0; v < 107; ++v) {
        int sum = 0;
        for (int e = 0; e < 7; ++e)
            sum += Code128Widths(v)[e];
        EXPECT_EQ(sum, v == 106 ? 13 : 11) << v;
    }
    EXPECT_EQ(Code128Widths(107), nullptr);
    for (const QByteArray& d : {QByteArray("123456"), QByteArray("AB12CD"), QByteArray("x\tab")}) {
        QImage img;
        QString log;
        const int n = static_cast<int>(Values(d).size());
        // With drawing turned off, the result is still the width in modules: 11 per value plus the
        // 2 extra of stop. "123456" has six values (start, three pairs, check, stop), so 11·6 + 2
        // = 68, and the image stays null.
        EXPECT_EQ(DrawCode128(img, {10, 10}, 0, false, 1, 10, 0, false, "", 10, false, d, false, true, log), 11 * n + 2);
        EXPECT_TRUE(img.isNull()) << "NoDraw leaves the picture alone";
    }
    // Eight digits at module 4 from x 25: START C, 12, 34, 56, 78, check 47, STOP.
    QImage img;
    QString log;
    // Seven values give 11·7 + 2 = 79 modules, and at module 4 that is 316 px, the width the
    // window test also expects.
    EXPECT_EQ(DrawCode128(img, {675, 165}, 20, true, 4, 95, 25, false, "12345678", 25, false, "12345678", false, false, log),
              316);
    EXPECT_EQ(Values("12345678"), (std::vector<int>{105, 12, 34, 56, 78, 47, 106}));
    EXPECT_EQ(img.size(), QSize(675, 165));
    EXPECT_EQ(img.format(), QImage::Format_Mono);
    // The symbol starts at the left offset 25: the pixel there is black and the one before it is
    // white.
    EXPECT_EQ(qGray(img.pixel(25, 60)), 0) << "first bar of START C";
    EXPECT_EQ(qGray(img.pixel(24, 60)), 255);
}

TEST(Code128, CheckSymbolOfLongTextUsesFullCounter)
{
    QByteArray text;
    // Since 7 and 26 share no factor, the letters cycle through the whole alphabet with no run of
    // digits, so the text stays in set B. That gives 104, 300 data values, check and stop: 303
    // values in all.
    for (int i = 0; i < 300; ++i)
        text.append(static_cast<char>('A' + (i * 7) % 26));
    const auto v = Values(text);
    ASSERT_EQ(v.size(), 303u);
    long long sum = 104;
    // Weights run up to 300 with no wrap. The check is compared at index 301, the value just
    // before stop.
    for (int i = 0; i < 300; ++i)
        sum += static_cast<long long>(text[i] - 32) * (i + 1);
    EXPECT_EQ(v[301], sum % 103);
}

TEST(Code128, RefusesCharactersNoSetTakes)
{
    // Each text holds a character that no set codes: letters above 127 once turned into 8-bit
    // text, DEL (0x7f), the euro sign and CJK. Width 0 and a "chk err." line are expected. The
    // picture is still made but left white, as the scan along row 10 shows.
    for (const QString& t : {QStringLiteral("Zażółć"), QStringLiteral("ab\x7f"), QStringLiteral("€uro"), QStringLiteral("日本")}) {
        QImage img;
        QString log;
        EXPECT_EQ(DrawCode128(img, {100, 50}, 0, true, 1, 20, 0, false, "", 10, false, ToAnsi8(t), false, false, log), 0)
            << t.toStdString();
        EXPECT_TRUE(log.contains("chk err.:\"")) << log.toStdString();
        ASSERT_FALSE(img.isNull());
        for (int x = 0; x < img.width(); ++x)
            ASSERT_EQ(qGray(img.pixel(x, 10)), 255) << "nothing drawn";
    }
}

// Position 1 is the first element. Counting whole digit pairs from there: "12" and "34" give 2,
// and ch gets the first pair, 12. From position 3, "34" gives 1 and overwrites the -5. From
// position 4 the next character is 'A'; at position 6 only one digit is left; 99 is past the end.
// Each of these gives 0.
TEST(Code128, DigitPairsAhead)
{
    const std::vector<int> d{'1', '2', '3', '4', 'A', '5'};
    int ch = 0;
    EXPECT_EQ(DigitPairsAhead(d, 1, ch), 2);
    EXPECT_EQ(ch, 12);
    ch = -5;
    EXPECT_EQ(DigitPairsAhead(d, 3, ch), 1);
    EXPECT_EQ(ch, 34);
    EXPECT_EQ(DigitPairsAhead(d, 4, ch), 0);
    EXPECT_EQ(DigitPairsAhead(d, 6, ch), 0);
    EXPECT_EQ(DigitPairsAhead(d, 99, ch), 0);
}

namespace {

QString Zbar()
{
    // Empty when zbarimg is not on the PATH; the scan test then skips.
    return QStandardPaths::findExecutable("zbarimg");
}

// The raw data that zbarimg reads from a picture file.
QByteArray Decode(const QString& file)
{
    QProcess p;
    // "-Sdisable" turns off every symbology before Code 128 is turned back on, so a misread as
    // another symbology cannot pass. "--raw" prints the data alone. An FNC1 inside GS1 data comes
    // out as GS (0x1d).
    p.start(Zbar(), {"--raw", "-q", "-Sdisable", "-Scode128.enable", file});
    p.waitForFinished(30000);
    QByteArray out = p.readAllStandardOutput();
    if (out.endsWith('\n'))
        out.chop(1);
    return out;
}

}  // namespace

TEST(Code128, DrawnSymbolsDecodeWithZbar)
{
    // Both tools are needed: zbarimg decodes, and zint builds the reference symbols.
    if (Zbar().isEmpty() || QStandardPaths::findExecutable("zint").isEmpty())
        GTEST_SKIP() << "zbarimg/zint not installed (scripts/install-deps.sh)";
    QTemporaryDir dir;
    const struct {
        QByteArray data;
        bool gs1, fnc;
        QByteArray decoded;
        QByteArray zint;  // the same data as zint takes it (empty: no zint check)
    } cases[] = {
        {"123456", false, false, "123456", "123456"},
        {"1A", false, false, "1A", "1A"},
        {"AB12CD", false, false, "AB12CD", "AB12CD"},
        {"x\tab", false, false, "x\tab", ""},
        {"12345678", false, false, "12345678", "12345678"},
        {"A>~^_z", false, false, "A>~^_z", "A>~^_z"},
        {"0145240000000003", true, false, "0145240000000003", "[01]45240000000003"},
        {"10ABC*117123456", true, true, "10ABC\x1d" "17123456", ""},
        {"01452400000000034124567573500000", true, true, "01452400000000034124567573500000",
         "[01]45240000000003[412]4567573500000"},
        {"175643121056430000000000000000", true, true, "175643121056430000000000000000",
         "[17]564312[10]56430000000000000000"},
        {"00743100000000000005", true, true, "00743100000000000005", "[00]743100000000000005"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // 10 modules of quiet zone on both sides.
        QImage img;
        QString log;
        // Module 2 with a left offset of 20 px gives the 10-module quiet zone. The next assert
        // keeps the same 20 px free on the right inside the 1400 px picture.
        const int w = DrawCode128(img, {1400, 120}, 5, false, 2, 100, 20, false, "", 10, c.fnc, c.data, c.gs1, false, log);
        ASSERT_GT(w, 0) << c.data.toStdString();
        ASSERT_LT(20 + w + 20, 1400);
        const QString f = dir.filePath(QString("s%1.bmp").arg(n++));
        ASSERT_TRUE(img.save(f, "BMP"));
        EXPECT_EQ(Decode(f), c.decoded) << c.data.toStdString() << " log " << log.toStdString();
        if (!c.zint.isEmpty()) {
            // The harness itself: zint's symbol of the same data decodes the same.
            const QString z = dir.filePath(QString("z%1.png").arg(n));
            QStringList args{"-o", z, "-d", QString::fromLatin1(c.zint)};
            args.prepend(c.gs1 ? "--gs1" : "--binary");
            args.prepend(c.gs1 ? "-b16" : "-b20");
            ASSERT_EQ(QProcess::execute("zint", args), 0);
            EXPECT_EQ(Decode(z), c.decoded) << "zint " << c.zint.toStdString();
        }
    }
}

TEST(Gs1Parser, MasterListShape)
{
    // Lookup finds an AI only by exact match and gives -1 otherwise. "3103" sits right after
    // "310", and "3102" has no entry of its own.
    const TIZList& m = MasterIZList();
    ASSERT_EQ(m.Items.size(), 134);
    EXPECT_EQ(m.Items.first().IZ, "00");
    EXPECT_EQ(m.Items.last().IZ, "99");
    EXPECT_EQ(m.Items[m.Lookup("3103")].Format, "n4+n6");
    EXPECT_EQ(m.Lookup("3103"), m.Lookup("310") + 1);
    EXPECT_EQ(m.Items[m.Lookup("01")].FNC1_REQ, 0);
    EXPECT_EQ(m.Items[m.Lookup("10")].FNC1_REQ, 1);
    EXPECT_EQ(m.Items[m.Lookup("415")].FNC1_REQ, 0);
    EXPECT_EQ(m.Items[m.Lookup("412")].Nazwa, QStringLiteral("Globalny Numer Lokalizacyjny GS1 „Zakupiono od”"));
    EXPECT_EQ(m.Items[m.Lookup("17")].PRINT_PL, QStringLiteral("SPOŻYĆ DO ZUŻYĆ DO"));
    EXPECT_EQ(m.Items[m.Lookup("95")].Kod, "WEWNETRZNY95");
    EXPECT_EQ(m.Lookup("3102"), -1);
    // The AI length is the first component, n4 → 4. The data length sums the later components'
    // maximums: n3+n13+an..17 gives 13 + 17 = 30, and n4+n14+n2+n2 gives 14 + 2 + 2 = 18. A
    // component the parser cannot read gives 99.
    EXPECT_EQ(Gs1AiLength("n4+n6"), 4);
    EXPECT_EQ(Gs1DataLength("n3+n13+an..17"), 30);  // every component
    EXPECT_EQ(Gs1DataLength("n4+n14+n2+n2"), 18);
    EXPECT_EQ(Gs1DataLength("n2+an..20"), 20);
    EXPECT_EQ(Gs1DataLength("n3+n..6"), 6);
    EXPECT_EQ(Gs1DataLength("n2+x"), 99);
}

TEST(Gs1Parser, SplitsElementStrings)
{
    using Rows = std::vector<std::pair<QString, QString>>;
    const struct {
        QString in;
        Rows want;
    } cases[] = {
        {"00123456789012345678", {{"00", "123456789012345678"}}},
        {"011234567890123117120331", {{"01", "12345678901231"}, {"17", "120331"}}},
        {"0112345678901231171203", {{"01", "12345678901231"}, {"17", "1203"}}},
        {"3102001234", {{"3102", "001234"}}},
        {"3103000500", {{"3103", "000500"}}},
        {"10ABC12321SER9", {{"10", "ABC12321SER9"}}},
        {"ZZ0112345678901231", {}},
        {"0112345678901231ZZtail", {{"01", "12345678901231"}}},
        {"", {}},
        {"0159154926380250310301438010260716165610103006",
         {{"01", "59154926380250"}, {"3103", "014380"}, {"10", "260716165610103006"}}},
        // A scanner's FNC1 arrives as GS (0x1D): it ends a variable-length element.
        {"10ABC\x1d" "21XYZ", {{"10", "ABC"}, {"21", "XYZ"}}},
        {"\x1d" "0112345678901231\x1d" "10LOT7\x1d" "17261231", {{"01", "12345678901231"}, {"10", "LOT7"}, {"17", "261231"}}},
        {"1012345678901234567890\x1d" "21S1", {{"10", "12345678901234567890"}, {"21", "S1"}}},
        {"10\x1d" "21S1", {{"10", ""}, {"21", "S1"}}},
    };
    // A fixed-length element such as 01 (14 digits) or 17 (6) ends by count, and a shorter tail is
    // kept, as with "1203". A variable one such as 10 runs to GS or to the end. Unknown text at
    // the start yields nothing, and after a known element it ends the parse.
    for (const auto& c : cases) {
        TIZList l;
        l.ParseStr(MasterIZList(), c.in);
        Rows got;
        for (const TIZ& r : l.Items)
            got.emplace_back(r.IZ, r.Kod);
        EXPECT_EQ(got, c.want) << c.in.toStdString();
    }
    // Parsed items carry the master list's descriptive fields.
    TIZList l;
    l.ParseStr(MasterIZList(), "00123456789012345678");
    EXPECT_EQ(l.Items[0].Nazwa, MasterIZList().Items[0].Nazwa);
    EXPECT_EQ(l.Items[0].PRINT_EN, "SSCC");
}

// Elements of several components keep all of them: nothing of an element is
// read as an element of its own.
TEST(Gs1Parser, ElementsOfSeveralComponentsKeepThemAll)
{
    using Rows = std::vector<std::pair<QString, QString>>;
    const struct {
        QString in;
        Rows want;
    } cases[] = {
        // amount payable with its ISO currency: 391n, 393n (n3 + n..15)
        {"39129851234\x1d" "17261231", {{"3912", "9851234"}, {"17", "261231"}}},
        {"3932978000012345\x1d" "0112345678901231", {{"3932", "978000012345"}, {"01", "12345678901231"}}},
        {"39221250", {{"3922", "1250"}}},
        // GRAI: n14 + an..16
        {"800305901234123457SERIAL123", {{"8003", "05901234123457SERIAL123"}}},
        // IBAN: an..30
        {"8007PL61109010140000071219812874", {{"8007", "PL61109010140000071219812874"}}},
        // date and time of production: n8 + n..4
        {"80082612311230", {{"8008", "2612311230"}}},
        {"800826123112\x1d" "10LOT", {{"8008", "26123112"}, {"10", "LOT"}}},
        // item of a variable count: n14 + n2 + n2
        {"8006059012341234570102", {{"8006", "059012341234570102"}}},
        // GDTI: n13 + an..17
        {"2535901234123457ABC", {{"253", "5901234123457ABC"}}},
        // processor with its country: n3 + an..27
        {"7030616APPROVAL", {{"7030", "616APPROVAL"}}},
        // coupon (n1 + n5 + n4), then a further element
        {"81010123456789" "17261231", {{"8101", "0123456789"}, {"17", "261231"}}},
    };
    // Each element must keep all of its components. 8101 has three fixed components totalling 10
    // digits, so the "17" after it needs no GS. In 391n/393n, the three-digit currency comes
    // before the amount.
    for (const auto& c : cases) {
        TIZList l;
        l.ParseStr(MasterIZList(), c.in);
        Rows got;
        for (const TIZ& r : l.Items)
            got.emplace_back(r.IZ, r.Kod);
        EXPECT_EQ(got, c.want) << c.in.toStdString();
    }
}

TEST(Gs1Parser, StaysBoundedOnLongAndHostileInput)
{
    TIZList l;
    QString s;
    for (int i = 0; i < 5000; ++i)
        s += "90";
    // The input is 10 000 characters of "90" repeated. The test bounds only the result: between 1
    // and 10 elements, none longer than 30 characters.
    l.ParseStr(MasterIZList(), s);
    // Each element takes the AI and 30 characters; the rest is cut to 199 after each.
    EXPECT_GE(l.Items.size(), 1);
    EXPECT_LE(l.Items.size(), 10);
    for (const TIZ& r : l.Items)
        EXPECT_LE(r.Kod.size(), 30);
}
