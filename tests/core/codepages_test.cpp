#include "core/codepages.h"
#include "core/qzerror.h"

#include <gtest/gtest.h>

namespace {

const QString kPhrase = QString::fromUtf8("Zażółć gęślą jaźń ĄĘÓŚŁŻŹĆŃ ąęóśłżźćń 12;ab\r\n");
const QString kLetters = QString::fromUtf8("ąęóśłżźćńĄĘÓŚŁŻŹĆŃ");

QByteArray Bytes(std::initializer_list<int> v)
{
    QByteArray b;
    for (int x : v)
        b += static_cast<char>(x);
    return b;
}

}  // namespace

TEST(CodePages, WholePagesDecodeAndEncodeThePolishPhrase)
{
    // Each page holds every Polish letter; encode and decode are inverse.
    for (int page : {RowWindows1250, RowCP852, RowISO8859_2, RowMazovia, RowUtf8}) {
        const QByteArray bytes = EncodeCodePage(kPhrase, page);
        EXPECT_FALSE(bytes.contains('?')) << page;
        EXPECT_EQ(DecodeCodePage(bytes, page), kPhrase) << page;
    }
    // Known bytes of the four 8-bit pages (ą, Ł).
    EXPECT_EQ(EncodeCodePage(u"ąŁ", RowWindows1250), Bytes({0xB9, 0xA3}));
    EXPECT_EQ(EncodeCodePage(u"ąŁ", RowCP852), Bytes({0xA5, 0x9D}));
    EXPECT_EQ(EncodeCodePage(u"ąŁ", RowISO8859_2), Bytes({0xB1, 0xA3}));
    EXPECT_EQ(EncodeCodePage(u"ąŁ", RowMazovia), Bytes({0x86, 0x9C}));
    // Other characters of the pages decode too (CP852 box drawing, Mazovia's
    // CP437 base) and characters a page lacks are written as "?".
    EXPECT_EQ(DecodeCodePage(Bytes({0xC9, 0x82}), RowCP852), QString::fromUtf8("╔é"));
    EXPECT_EQ(DecodeCodePage(Bytes({0xC9, 0x82, 0xE1}), RowMazovia), QString::fromUtf8("╔éß"));
    EXPECT_EQ(EncodeCodePage(u"€x", RowISO8859_2), QByteArray("?x"));
    EXPECT_EQ(EncodeCodePage(u"€", RowWindows1250), Bytes({0x80}));
    EXPECT_THROW(DecodeCodePage("x", 5), QzError);
}

TEST(ConvertPolishChars, SingleByteRows)
{
    // Every pair of the four full code pages converts the letters and leaves
    // ASCII, digits and line ends.
    for (int from : {1, 2, 3, 4}) {
        for (int to : {1, 2, 3, 4}) {
            EXPECT_EQ(ConvertPolishChars(EncodeCodePage(kPhrase, from), from, to), EncodeCodePage(kPhrase, to))
                << from << "->" << to;
        }
    }
    // A CP852 byte that is not a Polish letter (box drawing) stays.
    EXPECT_EQ(ConvertPolishChars(Bytes({0xC9, 'a', 0xA5}), RowCP852, RowWindows1250), Bytes({0xC9, 'a', 0xB9}));
    EXPECT_EQ(ConvertPolishChars(Bytes({0xC9}), RowMazovia, RowWindows1250), Bytes({0xC9}));
    // Row 7: letters without diacritics.
    EXPECT_EQ(ConvertPolishChars(EncodeCodePage(u"Żółw", 1), RowWindows1250, RowNoDiacritics), QByteArray("Zolw"));
    // Row 5 and row 6 as the table gives them.
    EXPECT_EQ(ConvertPolishChars(EncodeCodePage(kLetters, 1), 1, 5),
              Bytes({230, 197, 243, 215, 229, 158, 143, 142, 165, 198, 201, 250, 156, 157, 237, 225, 188, 185}));
    EXPECT_EQ(ConvertPolishChars(EncodeCodePage(kLetters, 1), 1, 6), QByteArray("[]`{~|}\\^[]`{~|}\\^"));
    // Where a row holds a value twice the higher column wins: "|" is Ż, "z" is Ź.
    EXPECT_EQ(ConvertPolishChars("|z", RowNational7Bit, RowWindows1250), Bytes({0xAF, 'z'}));
    EXPECT_EQ(ConvertPolishChars("z", RowNoDiacritics, RowWindows1250), Bytes({0x9F}));
    EXPECT_EQ(ConvertPolishChars("", 2, 1), QByteArray());
}

TEST(ConvertPolishChars, Utf8AndEscapeTargets)
{
    const QByteArray w1250 = EncodeCodePage(QString::fromUtf8("łé Łódź"), RowWindows1250);
    // Target 8: letters become UTF-8, other high bytes (é) are dropped.
    EXPECT_EQ(ConvertPolishChars(w1250, RowWindows1250, RowUtf8), QString::fromUtf8("ł Łódź").toUtf8());
    EXPECT_EQ(ConvertPolishChars(Bytes({0xB3}), 1, 8), Bytes({0xC5, 0x82}));
    // Target 10: \u escapes.
    EXPECT_EQ(ConvertPolishChars(EncodeCodePage(u"Łódź", 1), 1, 10), QByteArray("\\u0141\\u00F3d\\u017A"));
    EXPECT_EQ(ConvertPolishChars(EncodeCodePage(u"ąé", 2), 2, 10), QByteArray("\\u0105"));
    // Source 8: UTF-8 pairs of the letters become one byte; other sequences stay.
    EXPECT_EQ(ConvertPolishChars(Bytes({0xC4, 0x85}), RowUtf8, RowWindows1250), Bytes({0xB9}));
    EXPECT_EQ(ConvertPolishChars(QString::fromUtf8("é").toUtf8(), 8, 1), QString::fromUtf8("é").toUtf8());
    EXPECT_EQ(ConvertPolishChars(kPhrase.toUtf8(), RowUtf8, RowCP852), EncodeCodePage(kPhrase, RowCP852));
    EXPECT_EQ(ConvertPolishChars(Bytes({0xC4}), 8, 1), Bytes({0xC4}));  // a lead byte at the end stays
}

TEST(ConvertPolishChars, ByteAfterEscapeIsNotConverted)
{
    // ESC followed by a byte that reads as a letter (a printer control sequence).
    EXPECT_EQ(ConvertPolishChars(Bytes({27, 0xA5, 0xA5}), RowCP852, RowWindows1250), Bytes({27, 0xA5, 0xB9}));
    EXPECT_EQ(ConvertPolishChars(Bytes({27, 0xB9, 0xB9}), 1, 8), Bytes({27, 0xC4, 0x85}));
    EXPECT_EQ(ConvertPolishChars(Bytes({27, 0xC4, 0x85}), 8, 1), Bytes({27, 0xC4, 0x85}));
    EXPECT_EQ(ConvertPolishChars(Bytes({27, '[', '['}), 6, 1), Bytes({27, '[', 0xA5}));
}

TEST(ConvertPolishChars, BufferIsReusedFromLineToLine)
{
    QByteArray out;
    ConvertPolishChars(EncodeCodePage(kPhrase, 2), 2, 1, out);
    const char* storage = out.constData();
    ConvertPolishChars(EncodeCodePage(u"krótka", 2), 2, 1, out);
    EXPECT_EQ(out, EncodeCodePage(u"krótka", 1));
    EXPECT_EQ(out.constData(), storage);
}

TEST(DecodeTextAuto, MarksThenValidUtf8ThenTheFallbackPage)
{
    const QString text = QString::fromUtf8("Kawa łódzka;12,50");
    EXPECT_EQ(DecodeTextAuto(text.toUtf8()), text);
    EXPECT_EQ(DecodeTextAuto("\xEF\xBB\xBF" + text.toUtf8()), text);
    QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
    for (QChar c : text) {
        le += char(c.unicode() & 0xFF);
        le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8);
        be += char(c.unicode() & 0xFF);
    }
    EXPECT_EQ(DecodeTextAuto(le), text);
    EXPECT_EQ(DecodeTextAuto(be), text);
    EXPECT_EQ(DecodeTextAuto(EncodeCodePage(text, RowWindows1250)), text);
    EXPECT_EQ(DecodeTextAuto(EncodeCodePage(text, RowISO8859_2), RowISO8859_2), text);
    EXPECT_EQ(DecodeTextAuto(kPhrase.toUtf8()), kPhrase);
    EXPECT_EQ(DecodeTextAuto(EncodeCodePage(kPhrase, RowWindows1250)), kPhrase);
    EXPECT_EQ(DecodeTextAuto(QByteArray("plain ascii")), "plain ascii");
}

TEST(IsValidUtf8, RefusesMalformedSequences)
{
    EXPECT_TRUE(IsValidUtf8(QByteArray("abc")));
    EXPECT_TRUE(IsValidUtf8(QString::fromUtf8("ą€😀").toUtf8()));
    for (const QByteArray& bad : {Bytes({0xC0, 0x80}), Bytes({0xE0, 0x80, 0x80}), Bytes({0xED, 0xA0, 0x80}),
                                  Bytes({0xF4, 0x90, 0x80, 0x80}), Bytes({0xC4}), Bytes({0xB9, 0x20}), Bytes({0xFF})})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad.toHex().toStdString();
}
