/*
 * Table-driven tests pin down what the text helpers return: delimited splitting into shared,
 * 1-based field buffers, memo cell lookup by header, date and number reading and writing with
 * fixed separators, check digits, hex conversion, the forms of days, amounts and counts a person
 * reads, UTF-8 appending and line splitting. Most tests loop over case arrays and stream the input
 * into each expectation, so a failure names its case. The number-format test switches the default
 * QLocale to Polish and sets it back to the C locale at its end, so tests that run after it see
 * the C locale again.
 */
#include "core/textutils.h"
#include "tests/testsupport.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <cmath>
#include <optional>

namespace {

// Collects slots from through to, both included, in order. The tests use 1 as the first field, so
// Slots(f, 1, n) lists the n fields that one split produced.
QStringList Slots(const TSplitFields& f, int from, int to)
{
    QStringList l;
    for (int i = from; i <= to; ++i)
        l << f[i];
    return l;
}

}  // namespace

// Every case passes trim = true, so blanks and tabs around a field go (" a ; b\t" gives "a" and
// "b"). count is the return value and fields are slots 1..count. A trailing delimiter adds no
// empty field ("a;b;" gives 2), but a leading or doubled one does (";a", "a;;b"). An empty
// delimiter leaves the whole line as one field, and a quote inside a field is dropped (ab"c gives
// abc).
TEST(SplitDelimited, Cases)
{
    struct Case {
        QString line, delim;
        int count;
        QStringList fields;
    };
    const Case cases[] = {
        {"a;b;c", ";", 3, {"a", "b", "c"}},
        {"  a ; b\t;\tc  ", ";", 3, {"a", "b", "c"}},
        {"\"x;y\";z", ";", 2, {"x;y", "z"}},
        {"\"x\";\"y\"", ";", 2, {"x", "y"}},
        {"ab\"c;d", ";", 2, {"abc", "d"}},
        {"a;b;", ";", 2, {"a", "b"}},
        {";a", ";", 2, {"", "a"}},
        {"a;;b", ";", 3, {"a", "", "b"}},
        {"a;b", "", 1, {"a;b"}},
        {"1|2|3", "|", 3, {"1", "2", "3"}},
        {"a::b::c", "::", 3, {"a", "b", "c"}},
        {"\"a,b\",\"c,d\",e", ",", 3, {"a,b", "c,d", "e"}},
        // A quoted last field holding the delimiter: the text between the quotes.
        {"z;\"x;y\"", ";", 2, {"z", "x;y"}},
        // A quote that is never closed ends at the first delimiter.
        {"\"x;y;z", ";", 3, {"x", "y", "z"}},
        {"\"\";b", ";", 2, {"", "b"}},
        {"\"a;b\";", ";", 1, {"a;b"}},
        // Blanks before a quoted field (", " between fields): still quoted,
        // the fields after it stay in their places.
        {"a, \"b, c\", d", ",", 3, {"a", "b, c", "d"}},
        {"a,\t \"b,c\"", ",", 2, {"a", "b,c"}},
    };
    // Only slots 1..count are compared here; what lies beyond them is covered by the stale-slot
    // test below.
    for (const Case& c : cases) {
        TSplitFields f;
        const int n = SplitDelimited(c.line, c.delim, f, true);
        EXPECT_EQ(n, c.count) << c.line.toStdString();
        EXPECT_EQ(Slots(f, 1, c.count), c.fields) << c.line.toStdString();
    }
}

// With trim = false the blanks around " a " stay in slot 1.
TEST(SplitDelimited, UntrimmedKeepsBlanks)
{
    TSplitFields f;
    EXPECT_EQ(SplitDelimited(" a ;b", ";", f, false), 2);
    EXPECT_EQ(f[1], " a ");
}

TEST(SplitDelimited, StaleSlotsAreKeptAndEmptyLineChangesNothing)
{
    // SplitFields2 is a buffer shared across the program. The 3-field split overwrites slots 1 to
    // 3 and leaves "4" and "5" behind, and an empty line returns 0 without clearing anything. A
    // caller must therefore read no further than the returned count.
    TSplitFields& f = SplitFields2;
    ASSERT_EQ(SplitDelimited("1;2;3;4;5", ";", f, true), 5);
    ASSERT_EQ(SplitDelimited("a;b;c", ";", f, true), 3);
    EXPECT_EQ(Slots(f, 1, 5), (QStringList{"a", "b", "c", "4", "5"}));
    EXPECT_EQ(SplitDelimited("", ";", f, true), 0);
    EXPECT_EQ(Slots(f, 1, 5), (QStringList{"a", "b", "c", "4", "5"}));
    // The other shared buffer is a buffer of its own.
    SplitDelimited("x", ";", SplitFields, true);
    // Splitting into SplitFields left slot 1 of SplitFields2 at "a".
    EXPECT_EQ(SplitFields2[1], "a");
}

// 255 fields fill slots 1 to 255. With 257 parts the count stays 255 and slot 255 still holds
// "255", so the extra parts are dropped rather than written over the last slot.
TEST(SplitDelimited, AtMost255FieldsAreStored)
{
    QStringList parts;
    for (int i = 1; i <= 255; ++i)
        parts << QString::number(i);
    TSplitFields f;
    EXPECT_EQ(SplitDelimited(parts.join(';'), ";", f, true), 255);
    EXPECT_EQ(f[1], "1");
    EXPECT_EQ(f[255], "255");
    parts << "256" << "257";
    TSplitFields g;
    EXPECT_EQ(SplitDelimited(parts.join(';'), ";", g, true), 255);
    EXPECT_EQ(g[255], "255");
}

TEST(SplitDelimited, SlotHeldElsewhereIsNotChanged)
{
    TSplitFields f;
    SplitDelimited("abc;def", ";", f, true);
    // A QString taken from a slot keeps its text after the next split writes "x" into that same
    // slot.
    const QString kept = f[1];
    SplitDelimited("x;y", ";", f, true);
    EXPECT_EQ(kept, "abc");
    EXPECT_EQ(f[1], "x");
}

// Row 0 of the memo is the header line, and row 0 returns the header itself. The header is matched
// exactly and case-sensitively, so "typ" finds nothing and gives "". Quoted cells come back
// without quotes, as SplitDelimited gives them ("KO;R"). Rows past the end, negative rows and an
// empty memo throw QzListIndexError. SplitFields[2] is set first to show that the lookup leaves
// that shared buffer alone.
TEST(MemoCellByHeader, FindsTheColumnByExactHeader)
{
    const QStringList memo{"NR;TYP;DATA", "1;FA;2025-03-14", "2;\"KO;R\";2025-03-15"};
    SplitFields[2] = "untouched";
    EXPECT_EQ(MemoCellByHeader(memo, ";", "TYP", 1), "FA");
    EXPECT_EQ(MemoCellByHeader(memo, ";", "TYP", 2), "KO;R");
    EXPECT_EQ(MemoCellByHeader(memo, ";", "DATA", 2), "2025-03-15");
    EXPECT_EQ(MemoCellByHeader(memo, ";", "typ", 1), "");
    EXPECT_EQ(MemoCellByHeader(memo, ";", "TYP", 0), "TYP");
    EXPECT_EQ(SplitFields[2], "untouched");
    EXPECT_THROW(MemoCellByHeader(memo, ";", "TYP", 3), QzListIndexError);
    EXPECT_THROW(MemoCellByHeader(memo, ";", "TYP", -1), QzListIndexError);
    EXPECT_THROW(MemoCellByHeader({}, ";", "TYP", 0), QzListIndexError);
}

// DotToComma and CommaToDot replace every separator, not only the first.
TEST(TextUtils, SeparatorsAndChoice)
{
    EXPECT_EQ(DotToComma("1.234.5"), "1,234,5");
    EXPECT_EQ(CommaToDot("1,5;2,5"), "1.5;2.5");
    EXPECT_EQ(IfThenStr(true, "T", "N"), "T");
    EXPECT_EQ(IfThenStr(false, "T", "N"), "N");
}

// Day-first dates with '.', '-' or '/' and year-first dates with '/' or '.' become yyyy-MM-dd, and
// any time after them is cut off. Text of any other shape comes back unchanged, including a
// year-first date with an unpadded month.
TEST(NormalizeDateStr, Table)
{
    const std::pair<QString, QString> cases[] = {
        {"14.03.2025", "2025-03-14"},
        {"14-03-2025", "2025-03-14"},
        {"14/03/2025 12:30:00", "2025-03-14"},
        {"14.03.2025 08:00", "2025-03-14"},
        {"2025/03/14 12:30", "2025-03-14"},
        {"2025.03.14", "2025-03-14"},
        {"2025-3-14", "2025-3-14"},
        {"", ""},
        {"20250314xx", "20250314xx"},
        {"abcdefghijkl", "abcdefghijkl"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(NormalizeDateStr(in), out) << in.toStdString();
}

// Each reader either returns the expected QDate or, where date is nullopt, throws QzConvertError.
// Two-digit years fall in 2000 to 2099, so "991231" is 31 December 2099. DateFromYYMMDD reads the
// first six characters and ignores the rest; it refuses fewer than six, as well as letters and
// signs. DateFromYY_MM_DD accepts any single character as a separator. Impossible calendar days
// are refused: 30 February, 31 April, month 13, month 00 and year 0000.
TEST(DateReaders, Table)
{
    using Reader = QDate (*)(const QString&);
    struct Case {
        Reader reader;
        QString text;
        std::optional<QDate> date;  // nullopt: conversion error
    };
    const Case cases[] = {
        {DateFromYYMMDD, "250314", QDate(2025, 3, 14)},
        {DateFromYYMMDD, "000101", QDate(2000, 1, 1)},
        {DateFromYYMMDD, "991231", QDate(2099, 12, 31)},
        {DateFromYYMMDD, "240229", QDate(2024, 2, 29)},
        {DateFromYYMMDD, "250314 extra", QDate(2025, 3, 14)},
        {DateFromYYMMDD, "251301", std::nullopt},
        {DateFromYYMMDD, "250230", std::nullopt},
        {DateFromYYMMDD, "2503", std::nullopt},
        {DateFromYYMMDD, "25031", std::nullopt},
        {DateFromYYMMDD, "25a314", std::nullopt},
        {DateFromYYMMDD, "25+314", std::nullopt},
        {DateFromYY_MM_DD, "25-03-14", QDate(2025, 3, 14)},
        {DateFromYY_MM_DD, "25/03/14", QDate(2025, 3, 14)},
        {DateFromYY_MM_DD, "25x03y14", QDate(2025, 3, 14)},
        {DateFromYY_MM_DD, "25-00-14", std::nullopt},
        {DateFromYYYYMMDD, "20250314", QDate(2025, 3, 14)},
        {DateFromYYYYMMDD, "19991231", QDate(1999, 12, 31)},
        {DateFromYYYYMMDD, "20250431", std::nullopt},
        {DateFromYYYYMMDD, "00000101", std::nullopt},
        {DateFromYYYYMMDD, "2025031", std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.date) {
            EXPECT_EQ(c.reader(c.text), *c.date) << c.text.toStdString();
        } else {
            EXPECT_THROW(c.reader(c.text), QzConvertError) << c.text.toStdString();
        }
    }
}

// With the weights 6, 5, 7, 2, 3, 4, 5, 6, 7, the first nine digits of 1234563218 sum to
// 6+10+21+8+15+24+15+12+7 = 118, and 118 mod 11 = 8. Dashes and blanks are removed first. Nine
// digits are enough, while eight digits, twelve digits and the empty string give '@'.
TEST(CheckDigits, Nip)
{
    const std::pair<QString, QChar> cases[] = {
        {"123-456-32-18", u'8'},
        {"1234563218", u'8'},
        {"123 456 32 18", u'8'},
        {"123456321", u'8'},           // nine digits: the tenth is not needed
        {"12345678", u'@'},            // too short
        {"123-456-789-012", u'@'},     // twelve after cleaning
        {"5260250274", u'4'},
        {"0000000000", u'0'},
        {"", u'@'},
    };
    for (const auto& [nip, digit] : cases)
        EXPECT_EQ(NipCheckDigit(nip), digit) << nip.toStdString();
    // Remainder 10 (3 * 7 = 21) has no check digit.
    EXPECT_EQ(NipCheckDigit("0000000030"), u'@');
    // A non-digit among the first nine characters throws instead of giving '@'.
    EXPECT_THROW(NipCheckDigit("12A4563218"), QzConvertError);
    // The tenth character is not examined.
    EXPECT_EQ(NipCheckDigit("123456321X"), u'8');
}

// GS1 weights alternate 3 and 1, starting from the rightmost digit. For "123456" that is
// 6*3+5+4*3+3+2*3+1 = 45, and the check digit is (10 - 45 mod 10) mod 10 = 5. "9" gives 27 and so
// 3, and the empty string gives 0.
TEST(CheckDigits, Gs1AndPriceWeight)
{
    const std::pair<QString, int> gs1[] = {
        {"123456", 5}, {"1234567", 0}, {"", 0}, {"590123412345", 7}, {"400638133393", 1}, {"9", 3},
    };
    for (const auto& [digits, check] : gs1)
        EXPECT_EQ(Gs1CheckDigit(digits), check) << digits.toStdString();
    EXPECT_THROW(Gs1CheckDigit("12a4"), QzConvertError);

    // Four digits, six digits and no digits all give 0.
    const std::pair<QString, int> pw[] = {
        {"0000", 0}, {"00000", 0}, {"123456", 0}, {"", 0},
        // weights 5+, 2-, 5-, 5+, 2-; the digit whose 5- product completes the sum to a multiple of 10
        {"14685", 6}, {"00001", 4}, {"10000", 1}, {"00100", 1}, {"02499", 7}, {"12345", 8},
    };
    for (const auto& [digits, check] : pw)
        EXPECT_EQ(PriceWeightCheckDigit(digits), check) << digits.toStdString();
    EXPECT_THROW(PriceWeightCheckDigit("12a45"), QzConvertError);
}

TEST(Hex, EncodeDecodeAndErrors)
{
    // Each byte becomes two upper-case hex digits, zero bytes included.
    EXPECT_EQ(StrToHex(QByteArray("\x00\x4A\xFF", 3)), "004AFF");
    EXPECT_EQ(StrToHex(QByteArray()), "");
    // An odd trailing hex digit is dropped, so "4A6" gives one byte. HexToWideStr reads four
    // digits per UTF-16 character and drops a shorter tail, so "014" gives an empty string.
    EXPECT_EQ(HexToStr("4A6"), QByteArray("\x4A"));
    EXPECT_EQ(HexToStr("4a6Bff"), QByteArray("\x4A\x6B\xFF"));
    EXPECT_EQ(HexToWideStr("0141017A"), QString::fromUtf8("Łź"));
    EXPECT_EQ(HexToWideStr("0141017"), QString::fromUtf8("Ł"));
    EXPECT_EQ(HexToWideStr("014"), "");
    // Both letter cases map to the values 10 to 15.
    const QString digits = "0123456789ABCDEFabcdef";
    const int values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < digits.size(); ++i)
        EXPECT_EQ(HexDigitValue(digits[i]), values[i]);
    // The bad characters sit just outside the digit and letter ranges (' ', '/', ':', '@', '`',
    // 'G', 'g'), plus 'x' and a non-ASCII letter. Each must throw QzConvertError with exactly that
    // message, and getting past the call fails the test.
    for (QChar bad : QString("Gg /:@`xŁ")) {
        try {
            HexDigitValue(bad);
            ADD_FAILURE() << "no error for " << QString(bad).toStdString();
        } catch (const QzConvertError& e) {
            EXPECT_EQ(e.Message(), "No Hex-Number");
        }
    }
    // An invalid digit inside a longer string also throws.
    EXPECT_THROW(HexToStr("4G"), QzConvertError);
    EXPECT_THROW(HexToWideStr("00Z1"), QzConvertError);
}

// The default locale is switched to Polish, so a conversion that followed the locale instead of
// the given TFormatSettings would show up. FmtComma refuses a dot and FmtDot a comma. A grouping
// blank is refused too, so StrToFloatDef falls back to its default.
TEST(NumberFormats, FixedSeparatorsWhateverTheLocale)
{
    EXPECT_EQ(FmtDot.DecimalSeparator, u'.');
    EXPECT_EQ(FmtComma.DecimalSeparator, u',');
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    EXPECT_DOUBLE_EQ(StrToFloat("1,5", FmtComma), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloat(" -12.25 ", FmtDot), -12.25);
    EXPECT_DOUBLE_EQ(StrToFloat("1e3", FmtDot), 1000);
    EXPECT_THROW(StrToFloat("1.5", FmtComma), QzConvertError);
    EXPECT_THROW(StrToFloat("1,5", FmtDot), QzConvertError);
    EXPECT_EQ(StrToFloatDef("1 234,50", 0, FmtComma), 0);
    EXPECT_EQ(StrToFloatDef("", 7, FmtComma), 7);
    EXPECT_EQ(StrToFloatDef(",", 7, FmtComma), 7);
    // Every form read exactly as Qt reads its plain text (the sign, the dot),
    // the ranges' ends and the refusals alike.
    for (const char* t : {"0,1", "+7", "-0,3", "1,", ",5", "2,675", "123456789,123456789", "99999999999999999999,5",
                          "4503599627370497,5", "1e+3", "-2,5E-2", "1e999", "1e-999", "-1e-400", "0e0", "1e", "+-1", "1 0",
                          "1,5e", "e5", "--1", "0,000000001"}) {
        QString plain = QString::fromLatin1(t).replace(u',', u'.');
        bool ok = false;
        const double qt = plain.toDouble(&ok);
        ok = ok && std::isfinite(qt) && !plain.contains(u' ') && !plain.startsWith(QLatin1String("+-"));
        double v = -1;
        EXPECT_EQ(TryStrToFloat(QString::fromLatin1(t), v, FmtComma), ok) << t;
        if (ok) {
            EXPECT_EQ(v, qt) << t;
        }
    }
    // Ordinary sizes get no exponent and no trailing zeros, and 0.1 + 0.2 prints as 0.3. A value
    // as large as 1e20 is written with an upper-case E.
    EXPECT_EQ(FloatToStr(1234.5, FmtComma), "1234,5");
    EXPECT_EQ(FloatToStr(1234.5, FmtDot), "1234.5");
    EXPECT_EQ(FloatToStr(0, FmtComma), "0");
    EXPECT_EQ(FloatToStr(0.1 + 0.2, FmtDot), "0.3");
    EXPECT_EQ(FloatToStr(-2.0, FmtDot), "-2");
    EXPECT_EQ(FloatToStr(1e20, FmtDot), "1E20");
    // Setting the C locale back keeps the Polish default from leaking into later tests.
    QLocale::setDefault(QLocale::c());
}

// Amounts, prices and quantities are written from their ten-thousandths: the
// text is the one the general conversion to fifteen significant digits
// gives, for values of that form and for those just outside it.
TEST(FloatToStr, ShortValuesAreWrittenAsTheGeneralConversionWritesThem)
{
    // The reference text is QString::number with 'g' and 15 significant digits, with the dot then
    // swapped for the requested separator.
    auto general = [](double v, QChar sep) {
        QString s = QString::number(v, 'g', 15);
        return s.replace(u'.', sep);
    };
    QList<double> values = {0.1,    0.2,     1.005,   -0.0001,  0.0001,       0.00015,       -0.5,
                            123.45, 1e9,     9999999999.9999,   -9999999999.9999, 1234567890.1234,
                            1.0 / 3, 2.675,  100.0 / 3, 0.07,   19.99 * 3,    4.35 * 100,    1e-4 * 3};
    // Xorshift steps on x give a repeatable sequence, so the same 60000 extra values are checked
    // on every run.
    quint64 x = 88172645463325252ull;
    for (int i = 0; i < 20000; ++i) {
        // Whole ten-thousandths of every size up to ten whole digits, and
        // values a little off them.
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // x mod 10^14 has at most 14 digits of ten-thousandths, that is up to ten whole digits.
        // Shifting right by x mod 40 bits spreads the sizes; a shift of 20, for example, divides
        // by about a million. Odd i make the value negative.
        const qint64 n = qint64(x % 100000000000000ull) >> (x % 40);
        const double v = double(i % 2 ? -n : n) / 10000.0;
        // Each value is kept as it is, scaled by 1 + 1e-12, and moved to the next double up, so
        // texts just off exact ten-thousandths are checked as well.
        values << v << v * (1 + 1e-12) << std::nextafter(v, 1e300);
    }
    for (const double v : std::as_const(values)) {
        if (v == 0 || general(v, u'.').contains(u'e'))
            continue;  // the exponent's form is the test above's
        // 17 significant digits pin down the double exactly, so a failure message shows which
        // value was written wrongly.
        const std::string exact = QString::number(v, 'g', 17).toStdString();
        EXPECT_EQ(FloatToStr(v, FmtDot), general(v, u'.')) << exact;
        EXPECT_EQ(FloatToStr(v, FmtComma), general(v, u',')) << exact;
    }
}

// fs starts as FmtDot, with only ShortDateFormat replaced by each locale's short form. ISO dates
// are read in every locale, with surrounding blanks and with a time after a T or a blank. Empty
// text, an impossible day, a word and trailing characters throw QzConvertError.
TEST(DateFromText, IsoFirstThenTheUsersShortFormat)
{
    for (const QLocale& loc : {QLocale(QLocale::Polish, QLocale::Poland), QLocale::c(),
                               QLocale(QLocale::English, QLocale::UnitedStates)}) {
        TFormatSettings fs = FmtDot;
        fs.ShortDateFormat = loc.dateFormat(QLocale::ShortFormat);
        const std::string name = loc.name().toStdString();
        EXPECT_EQ(DateFromText("2024-03-20", fs), QDate(2024, 3, 20)) << name;
        EXPECT_EQ(DateFromText(" 2024-03-20T10:11:12 ", fs), QDate(2024, 3, 20)) << name;
        EXPECT_EQ(DateFromText("2024-03-20 00:00:00", fs), QDate(2024, 3, 20)) << name;
        // The user's own short form is read as well.
        EXPECT_EQ(DateFromText(QDate(2024, 3, 20).toString(fs.ShortDateFormat), fs), QDate(2024, 3, 20)) << name;
        for (const char* bad : {"", "2024-02-30", "jutro", "2024-03-20x"})
            EXPECT_THROW(DateFromText(bad, fs), QzConvertError) << name << " " << bad;
    }
}

// TryStrToFloatPl accepts blank, no-break, narrow no-break and apostrophe grouping. Either a dot
// or a comma can be the decimal separator, and the other one groups when it comes first
// ("1.234,50", "1,234.50"). A single dot with three digits after it is a decimal point ("1.234" is
// 1.234), while two dots group ("1.234.567"). Groups of the wrong size, a trailing separator, two
// decimal parts, "1e5000" and a sign alone are refused. StrToFloatPl throws where the Try form
// returns false.
TEST(StrToFloatPl, PolishAndSpreadsheetFormsAndRefusals)
{
    const struct {
        const char16_t* text;
        double value;
    } good[] = {
        {u"1234,50", 1234.5},       {u"1234.50", 1234.5},     {u" 1 234,50 ", 1234.5},
        {u"1.234,50", 1234.5},      {u"1\u00a0234,50", 1234.5}, {u"1\u202f234,5", 1234.5},
        {u"1,234.50", 1234.5},      {u"-12,5", -12.5},        {u"+7", 7},
        {u"12 345 678,01", 12345678.01}, {u"1.234.567", 1234567}, {u"0,0001", 0.0001},
        {u",5", 0.5},               {u"1.234", 1.234},        {u"1'234,00", 1234},
        {u"-,5", -0.5},             {u"007,50", 7.5},         {u"- 3", -3},
    };
    for (const auto& c : good) {
        double v = -1;
        EXPECT_TRUE(TryStrToFloatPl(QString::fromUtf16(c.text), v)) << QString::fromUtf16(c.text).toStdString();
        EXPECT_DOUBLE_EQ(v, c.value) << QString::fromUtf16(c.text).toStdString();
    }
    for (const char16_t* bad : {u"", u"  ", u"abc", u"12,", u"1 23,50", u"1.23.4", u"1,2,3", u"12,5a", u"1 234.567,8.9",
                                u"1e5000", u"--1", u"1.234 567,00", u"12 34", u"-", u"5.", u",", u"1,2.3.4"}) {
        double v = 0;
        EXPECT_FALSE(TryStrToFloatPl(QString::fromUtf16(bad), v)) << QString::fromUtf16(bad).toStdString();
    }
    EXPECT_THROW(StrToFloatPl("1 23,50"), QzConvertError);
    // The plain forms give exactly the double the C locale reads.
    for (const char* t : {"0.1", "0,3", "123456789.123456789", "2.675", "99999999999999999999.5", "0,000000001",
                          "-1.7976931348623157", "4503599627370497.5"}) {
        // Comparing with == rather than a tolerance demands the same rounding as the C locale's
        // reading of the dotted text.
        double v = 0;
        ASSERT_TRUE(TryStrToFloatPl(t, v)) << t;
        EXPECT_EQ(v, QLocale::c().toDouble(QString(t).replace(',', '.'))) << t;
    }
}

// Dashes, blanks and a leading PL in either case are removed from a ten-digit Polish id. Another
// country's prefix stays attached to its digits, and PL before too few digits leaves the input
// whole.
TEST(NormalizujNip, OneFormForEveryWritingOfATaxId)
{
    for (const char* same : {"8990000000", "899-000-00-00", "PL 899-000-00-00", "pl8990000000", " 899 000 00 00 ",
                             "PL-899-00-00-000"})
        EXPECT_EQ(NormalizujNip(same), "8990000000") << same;
    EXPECT_EQ(NormalizujNip("DE 123456789"), "DE123456789");
    EXPECT_EQ(NormalizujNip("PL12345"), "PL12345");  // not a Polish id behind the prefix: kept whole
    EXPECT_EQ(NormalizujNip(""), "");
}

// A date a person reads is written in digits whatever the environment's
// locale: the C locale's month names become dd.MM.yyyy.
TEST(DateToStr, NeverEnglishMonthNames)
{
    // InitFormatSettings runs first, so FmtDot is in the state the program gives it.
    InitFormatSettings();
    const QString text = DateToStr(QDate(2026, 12, 1), FmtDot);
    for (QChar c : text)
        EXPECT_FALSE(c.isLetter()) << text.toStdString();
    // The exact text is fixed only where the system short format spells out months. Elsewhere the
    // test only demands no letters and a round trip through DateFromText.
    if (QLocale::system().dateFormat(QLocale::ShortFormat).contains("MMM")) {
        EXPECT_EQ(text, "01.12.2026");
    }
    EXPECT_EQ(DateFromText(text, FmtDot), QDate(2026, 12, 1));
}

// The bytes written (the log's lines, a bound text) are those QString::toUtf8
// gives, for every kind of character and for halves of surrogate pairs alone.
TEST(Utf8, BytesAreThoseOfToUtf8)
{
    // The cases cover the UTF-8 length boundaries at 0x7f/0x80, 0x7ff/0x800 and 0xffff, surrogate
    // pairs, lone high and low surrogates in several orders, and an embedded NUL whose text must
    // not be cut short at the zero.
    const QString cases[] = {
        QString(),
        QStringLiteral("Zażółć gęślą jaźń ŁÓDŹ €"),
        QString::fromUtf16(u"ascii \x7f\x80 \x7ff\x800 \xffff"),
        QString::fromUtf16(u"para \xD83D\xDE00 i \xDBFF\xDFFF"),
        QString::fromUtf16(u"sam \xD800"),
        QString::fromUtf16(u"\xDC00 sam"),
        QString::fromUtf16(u"\xD800\xD800\xDC00"),
        QString::fromUtf16(u"\xDC00\xD800"),
        QString(QChar(0)) + "po zerze",
    };
    for (const QString& text : cases) {
        // Starting from bytes that are already there shows that AppendUtf8 appends after them
        // instead of replacing them.
        QByteArray out = "przed|";
        AppendUtf8(out, text);
        EXPECT_EQ(out, "przed|" + text.toUtf8()) << text.toStdString();
    }
}

// The one form of a day and an amount in the grids a person reads.
TEST(PersonForms, DayAndAmount)
{
    // Days are written dd.MM.yyyy with the year padded to four digits, and an invalid QDate gives
    // an empty string. Amounts get a comma and exactly two decimals, and -0.004 rounds to "0,00"
    // with no minus sign.
    EXPECT_EQ(DzienDlaOsoby(QDate(2026, 12, 15)), "15.12.2026");
    EXPECT_EQ(DzienDlaOsoby(QDate(987, 1, 2)), "02.01.0987");
    EXPECT_EQ(DzienDlaOsoby(QDate()), "");
    const struct {
        double v;
        const char* text;
    } kwoty[] = {{123.45, "123,45"}, {60, "60,00"}, {-12.34, "-12,34"}, {-0.004, "0,00"},
                 {1234.5, "1234,50"}, {0.5, "0,50"}};
    for (const auto& k : kwoty)
        EXPECT_EQ(KwotaDlaOsoby(k.v), k.text) << k.v;
}

// What a message box shows of a text: no control character reaches it.
// A noun after a number takes the Polish form of that number: 1, then 2-4
// (also 22-24, 102-104, but never 12-14), then the rest.
TEST(PersonForms, NounAfterANumber)
{
    const struct {
        qint64 n;
        const char* tekst;
    } przypadki[] = {
        {0, "0 dokumentów"},      {1, "1 dokument"},        {2, "2 dokumenty"},      {3, "3 dokumenty"},
        {4, "4 dokumenty"},       {5, "5 dokumentów"},      {11, "11 dokumentów"},   {12, "12 dokumentów"},
        {13, "13 dokumentów"},    {14, "14 dokumentów"},    {15, "15 dokumentów"},   {21, "21 dokumentów"},
        {22, "22 dokumenty"},     {24, "24 dokumenty"},     {25, "25 dokumentów"},   {101, "101 dokumentów"},
        {102, "102 dokumenty"},   {111, "111 dokumentów"},  {112, "112 dokumentów"}, {114, "114 dokumentów"},
        {122, "122 dokumenty"},   {1001, "1001 dokumentów"}, {1012, "1012 dokumentów"}, {-1, "-1 dokument"},
        {-3, "-3 dokumenty"},     {-12, "-12 dokumentów"},
    };
    // The form follows the absolute value: -1 takes the singular, -3 the 2-4 form and -12 the last
    // form. For 122 the last digit is 2 and the last two digits, 22, are not 12-14, so the 2-4
    // form is used.
    for (const auto& p : przypadki)
        EXPECT_EQ(LiczbaPoPolsku(p.n, "dokument", "dokumenty", "dokumentów"), QString::fromUtf8(p.tekst)) << p.n;
    // The form alone, in the case the sentence needs ("z 1 dokumentu").
    EXPECT_EQ(FormaPoLiczbie(1, "dokumentu", "dokumentów", "dokumentów"), "dokumentu");
    EXPECT_EQ(FormaPoLiczbie(3, "linia", "linie", "linii"), "linie");
    EXPECT_EQ(FormaPoLiczbie(13, "linia", "linie", "linii"), "linii");
}

// Characters below 0x20, and 0x7f, become their Control Pictures symbols: NUL becomes U+2400, CR
// U+240D, ESC U+241B and DEL U+2421. A C1 control such as 0x85 becomes U+FFFD, and newline and tab
// pass through unchanged.
TEST(TekstDoOkna, ControlCharactersBecomeTheirPictures)
{
    const struct {
        QString in, out;
    } cases[] = {
        {QStringLiteral("Zwykły tekst"), QStringLiteral("Zwykły tekst")},
        {QString("HK/1") + QChar(0) + "01/2025", QStringLiteral("HK/1\u240001/2025")},
        {QStringLiteral("a\nb\tc"), QStringLiteral("a\nb\tc")},  // the box's own layout stays
        {QStringLiteral("a\rb\x1b[2Jc\x7f"), QStringLiteral("a\u240db\u241b[2Jc\u2421")},
        {QString("x") + QChar(0x85) + "y", QStringLiteral("x\ufffdy")},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TekstDoOkna(c.in), c.out) << c.in.toStdString();
        // Every output character is checked as well: no C0 or C1 control is left apart from
        // newline and tab.
        for (const QChar ch : TekstDoOkna(c.in))
            EXPECT_TRUE(ch == u'\n' || ch == u'\t' ||
                        !(ch.unicode() < 0x20 || (ch.unicode() >= 0x7f && ch.unicode() <= 0x9f)));
    }
}

// Every reader splits its text into lines with one routine: the line ends a
// file may use, empty lines kept where they stand, the last line with or
// without its end.
TEST(LinieTekstu, LineEndsOfEveryKind)
{
    const QChar cr(u'\r');
    // Each case lists the lines given by the default lone-CR handling and by
    // SamotneCR::ZostajeWLinii. A final line end adds no empty line ("a\n\n" gives two empty-ended
    // lines, not three), while "\r\n" alone is one empty line.
    struct Przypadek {
        const char* tekst;
        QStringList zCr;     // a lone CR ends a line
        QStringList bezCr;   // a lone CR stays in its line
    } przypadki[] = {
        {"", {}, {}},
        {"a", {"a"}, {"a"}},
        {"a\r\nb\r\n", {"a", "b"}, {"a", "b"}},
        {"a\nb\n", {"a", "b"}, {"a", "b"}},
        {"a\r\nb", {"a", "b"}, {"a", "b"}},
        {"a\rb\r", {"a", "b"}, {"a\rb\r"}},
        {"a\r\n\r\nb\n\nc", {"a", "", "b", "", "c"}, {"a", "", "b", "", "c"}},
        {"\r\n", {""}, {""}},
        {"\n\n", {"", ""}, {"", ""}},
        {"a\n\r\nb\r\r\n", {"a", "", "b", ""}, {"a", "", "b\r"}},
        {"a\n\rb", {"a", "", "b"}, {"a", "\rb"}},
        {"x;y\r\nZażółć;\r\n", {"x;y", "Zażółć;"}, {"x;y", "Zażółć;"}},
    };
    for (const Przypadek& p : przypadki) {
        const QString t = QString::fromUtf8(p.tekst);
        // CR and LF are shown as <CR> and <LF> in the trace, so a failing case can be read.
        SCOPED_TRACE(QString(t).replace(cr, "<CR>").replace(u'\n', "<LF>").toStdString());
        EXPECT_EQ(LinieTekstu(t), p.zCr);
        EXPECT_EQ(LinieTekstu(t, SamotneCR::ZostajeWLinii), p.bezCr);
        // The same lines written with one kind of end, read back.
        EXPECT_EQ(LinieTekstu(UjednolicKonceLinii(t, u"\r\n")), p.zCr);
        // With no arguments every line end becomes "\n", and a trailing "\n" is kept only if the
        // text ended in LF or CR. So "a\rb\r" gives "a\nb\n", and "a\r\nb" gives "a\nb".
        EXPECT_EQ(UjednolicKonceLinii(t), p.zCr.join(u'\n') + (t.endsWith(u'\n') || t.endsWith(cr) ? "\n" : ""));
    }
    // With ZostajeWLinii a lone CR stays in its line, while CRLF and LF both become the requested
    // CRLF.
    EXPECT_EQ(UjednolicKonceLinii(u"a\rb\r\nc\n", u"\r\n", SamotneCR::ZostajeWLinii), QString("a\rb\r\nc\r\n"));
}
