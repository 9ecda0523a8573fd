// Tokens, values, references and the dictionary parser.
#include "pdf/pdfimp.h"
#include "pdf/pdfutil.h"

#include <gtest/gtest.h>

namespace {

// Serialises each entry as key=value:dteType, entries separated by spaces, with a non-empty SubDic
// nested in braces.
QByteArray Dump(const TPDFDicArray& list)
{
    QByteArray out;
    for (const TPDFDicEl& e : list) {
        if (!out.isEmpty())
            out += " ";
        out += e.key + "=" + e.value + ":" + QByteArray::number(e.dteType);
        if (!e.SubDic.empty())
            out += "{" + Dump(e.SubDic) + "}";
    }
    return out;
}

struct TokenCase {
    const char* reader; // token, line, value, value2 (length limit 2), ref
    const char* input;
    const char* expected;
};

// Selects the reader named by the case; "value2" passes a length limit of 2, and "ref" appends "
// ref" when the reader flags a reference.
QByteArray ReadWith(TPDFimp& imp, const TokenCase& c)
{
    TPdfStream s{QByteArray(c.input)};
    const QByteArray r = c.reader;
    if (r == "token")
        return imp.ReadToken(s);
    if (r == "line")
        return imp.ReadLineToken(s);
    if (r == "value")
        return imp.ReadValue(s);
    if (r == "value2")
        return imp.ReadValue(s, 2);
    bool ref = false;
    const QByteArray v = imp.ReadRefOrValue(s, ref);
    return v + (ref ? " ref" : "");
}

TEST(PdfTokenizer, TokenTable)
{
    // The token reader skips leading line ends and drops spaces up to the end of the line ("a b
    // c\nd" gives "abc"), while the line reader keeps them. An unclosed string is given its ")". A
    // reference packs generation and number as gen*65536+num: "3 1 R" gives 65536+3 = 65539. A
    // number too large for a reference gives an empty result, and "12 0 obj" is a plain value.
    const TokenCase cases[] = {
        {"token", "trailer\r\n<< /Size 3 >>", "trailer"},
        {"token", "<< /Size 3 >>", "<<"},
        {"token", "abc] def", "abc]"},
        {"token", "a b c\nd", "abc"},
        {"token", "\r\n\r\nxref\n0 1", "xref"},
        {"token", "end", "end"},
        {"line", "0 6\r\n0000000000", "0 6"},
        {"line", "trailer<<", "trailer<<"},
        {"value", "(a\\)b) Tj", "(a\\)b)"},
        {"value", "(a(b)c)", "(a(b)"},
        {"value", "(abc", "(abc)"},
        {"value", "<48 65> Tj", "<48 65>"},
        {"value", "<>", "<>"},
        {"value", "/F1 12 Tf", "/F1"},
        {"value", "/F1/F2", "/F1"},
        {"value", "12 Tf", "12"},
        {"value", "  \r\n 595.28]", "595.28"},
        {"value", "<< /A 1 >>", "<<"},
        {"value", ">> endobj", ">>"},
        {"value", "[1 2]", "["},
        {"value", "]", "]"},
        {"value", "abc[", "abc"},
        {"value", "Tj(x)", "Tj"},
        {"value", "obj<<", "obj"},
        {"value2", "1 2", "12"},
        {"value2", "<<", "<<"},
        {"value2", "[0 0", "["},
        {"ref", "3 1 R", "65539 ref"},
        {"ref", "12 0 R /Filter", "12 ref"},
        {"ref", "12 0 obj", "12"},
        {"ref", "/Type /Page", "/Type"},
        {"ref", "99999999999 0 R", ""},
    };
    TPDFimp imp;
    // One importer serves every case; each case reads from its own stream.
    for (const TokenCase& c : cases)
        EXPECT_EQ(ReadWith(imp, c), QByteArray(c.expected)) << c.reader << " over \"" << c.input << "\"";
}

TEST(PdfTokenizer, ValueAtTheEndKeepsTheCallersText)
{
    TPDFimp imp;
    // Only whitespace is left to read, so ReadValue must leave the caller's text as it was.
    TPdfStream s{QByteArray("   \r\n")};
    QByteArray v = "before";
    imp.ReadValue(s, v);
    EXPECT_EQ(v, "before");
}

TEST(PdfTokenizer, DictionaryTable)
{
    struct Case {
        const char* input;
        const char* closing;
        const char* opening;
        const char* expected;
    } cases[] = {
        {"<< /Length 12 0 R /Filter /FlateDecode >>", ">>", "<<", "Length=12:5 Filter=FlateDecode:1"},
        {"[0 0 595.28 841.89]", "]", "[", "0=:1 0=:1 595.28=:1 841.89=:1"},
        {"<< /Font << /F1 5 0 R >> >>", ">>", "<<", "Font=:4{F1=5:5}"},
        {"<< /Kids [3 0 R 4 0 R] /Count 2 >>", ">>", "<<", "Kids=:3{3=:5 4=:1} Count=2:1"},
        {"<< /T <FEFF00480069> >>", ">>", "<<", "T=Hi:1"},
        {"<< /T <48656C6C6F> /U <48 65> >>", ">>", "<<", "T=Hello:1 U=He:1"},
        {"<< /S (a\\)b) /B true >>", ">>", "<<", "S=(a\\)b):1 B=true:1"},
        {"[/A /B]", "]", "[", "A=B:1"},
        {"<< /Filter [/ASCII85Decode /FlateDecode] >>", ">>", "<<", "Filter=:3{ASCII85Decode=FlateDecode:1}"},
        {"<< /MediaBox [0 0 612 792] /Type /Page >>", ">>", "<<", "MediaBox=:3{0=:1 0=:1 612=:1 792=:1} Type=Page:1"},
        {"<< /A 1", ">>", "<<", "A=1:1"},
    };
    for (const Case& c : cases) {
        TPDFimp imp;
        TPdfStream s{QByteArray(c.input)};
        TPDFDicArray list;
        imp.ParseDictionary(s, "test", c.closing, c.opening, list);
        EXPECT_EQ(Dump(list), QByteArray(c.expected)) << c.input;
    }
}

TEST(PdfTokenizer, DictionaryErrors)
{
    TPDFimp imp;
    const char* bad[] = {
        "/Type /Page >>",                // no opening bracket
        "<< /T <4G> >>",                 // not a hexadecimal digit
    };
    for (const char* input : bad) {
        TPdfStream s{QByteArray(input)};
        TPDFDicArray list;
        EXPECT_ANY_THROW(imp.ParseDictionary(s, "test", ">>", "<<", list)) << input;
    }
    // Nesting beyond the limit is an error, not a stack overflow.
    QByteArray deep;
    // Five thousand unclosed "<< /A" levels must raise an error naming "nesting".
    for (int i = 0; i < 5000; ++i)
        deep += "<< /A ";
    TPdfStream s{deep};
    TPDFDicArray list;
    try {
        imp.ParseDictionary(s, "test", ">>", "<<", list);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(QByteArray(e.what()).indexOf("nesting"), -1) << e.what();
    }
}

TEST(PdfTokenizer, NumbersAndConversions)
{
    struct {
        const char* in;
        const char* centi; // "" when the conversion raises
    } cases[] = {
        {"595.28", "59528"}, {"0.125", "12"}, {"0.135", "14"}, {"-1", "-100"}, {".5", "50"},
        {"5.", "500"},       {"1e2", "10000"}, {"abc", ""},    {"1e300", ""}, {"nan", ""}, {"", ""},
    };
    for (const auto& c : cases) {
        QByteArray got;
        try {
            got = PdfNumToCenti(c.in);
        } catch (const std::exception&) {
            got = "";
        }
        EXPECT_EQ(got, QByteArray(c.centi)) << c.in;
    }
    // Halves go to the even neighbour.
    qint64 r = 0;
    ASSERT_TRUE(PdfRound(2.5, r));
    EXPECT_EQ(r, 2);
    ASSERT_TRUE(PdfRound(-3.5, r));
    EXPECT_EQ(r, -4);
    // PdfRound reports failure for a value outside the 64-bit range.
    EXPECT_FALSE(PdfRound(1e30, r));

    EXPECT_EQ(ResolveStringEscapes("a\\\\nb"), QByteArray("a\\nb"));
    EXPECT_EQ(ResolveStringEscapes("\\(x\\)\\n\\q"), QByteArray("(x)\n\\q"));
    // An octal escape takes up to three digits, so "\363" gives 0xF3 and "\0" followed by "A"
    // gives a NUL and then "A"; an unknown escape such as "\q" is kept as it is.
    EXPECT_EQ(ResolveStringEscapes("\\363d\\0A"), QByteArray("\xF3" "d\0A", 4));
    // Polish letters and the euro sign survive the trip through Cp1250.
    EXPECT_EQ(PdfFromCp1250(PdfToCp1250(QString::fromUtf8("Zażółć €"))), QString::fromUtf8("Zażółć €"));
    EXPECT_EQ(PdfToCp1250(QString::fromUtf8("日")), QByteArray("?"));
}

} // namespace
