// Character maps, font selection and the decoding of shown strings.
#include "tests/pdf/pdftestutil.h"
#include "tests/pdf/pdfwriter.h"

#include "pdf/pdfutil.h"

#include <gtest/gtest.h>

namespace {

// CMap wraps a codespace range and a body of bfchar or bfrange sections in the fixed header and
// trailer of a ToUnicode map, so each case states only what differs. The width of the codespace
// bounds sets how many hex digits make one code: "<00> <FF>" gives one-byte codes and "<0000>
// <FFFF>" gives two-byte codes.
QByteArray CMap(const QByteArray& codespace, const QByteArray& body)
{
    return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
           "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n"
           + codespace + "\nendcodespacerange\n" + body + "\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// Entries flattens a parsed list into space-separated "key>value" pairs, keeping only elements of
// dteType 1, so a whole parse result compares as one string. An empty or all-skipped list gives an
// empty array.
QByteArray Entries(const TPDFDicArray& list)
{
    QByteArray out;
    for (const TPDFDicEl& e : list) {
        if (e.dteType != 1)
            continue;
        if (!out.isEmpty())
            out += " ";
        out += e.key + ">" + e.value;
    }
    return out;
}

TEST(PdfCMap, ParseTable)
{
    // In a bfrange, the destination counts up with the source code, so "<0010> <0012> <0041>"
    // gives 0010>0041, 0011>0042 and 0012>0043. An array destination gives each code its own item
    // instead. A reversed range and a range wider than 16 bits give no entries. The 00FE to 0101
    // case checks that counting carries across a byte boundary.
    struct Case {
        const char* body;
        const char* entries;
    } cases[] = {
        {"1 beginbfrange\n<0010> <0012> <0041>\nendbfrange", "0010>0041 0011>0042 0012>0043"},
        {"1 beginbfrange\n<0001> <0002> [<0061> <00660069>]\nendbfrange", "0001>0061 0002>00660069"},
        {"2 beginbfchar\n<0003> <0142>\n<0004> <00410042>\nendbfchar", "0003>0142 0004>00410042"},
        {"1 beginbfrange\n<0012> <0010> <0041>\nendbfrange", ""},
        {"2 beginbfrange\n<00FE> <0101> <00FE>\nendbfrange", "00FE>00FE 00FF>00FF 0100>0100 0101>0101"},
        {"1 beginbfrange\n<0000> <FFFFFFFF> <0041>\nendbfrange", ""}, // wider than 16 bits: refused
    };
    for (const Case& c : cases) {
        TPDFimp imp;
        TPDFDicArray list;
        imp.ParseCMap(CMap("<0000> <FFFF>", c.body), list);
        // The header entries come first in every result, whatever the body holds.
        QByteArray want = "CIDInit>ProcSet CMapName>Adobe-Identity-UCS begincodespacerange>0000 endcodespacerange>FFFF";
        // The space is added only when a case expects entries, matching the separator that Entries
        // puts between pairs.
        if (*c.entries)
            want += QByteArray(" ") + c.entries;
        EXPECT_EQ(Entries(list), want) << c.body;
    }
}

// A page showing `content` with F2 = a Type0 font whose ToUnicode map is `cmap`.
QStringList ShowWithMap(const QByteArray& cmap, const QByteArray& content, TestImport* out = nullptr)
{
    // Object 6 is a Type0 font with Identity-H encoding whose ToUnicode entry points at object 7,
    // the map stream.
    const QByteArray pdf = OnePagePdf(content, "/Font << /F1 5 0 R /F2 6 0 R >>",
                                      {{6, "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Arial /Encoding /Identity-H /ToUnicode 7 0 R >>"},
                                       {7, StreamBody(cmap)}});
    // The page's /Font entry above replaces the default one.
    QByteArray fixed = pdf;
    // The pattern must match OnePagePdf's output byte for byte. When it does, only the dictionary
    // holding both F1 and F2 is left.
    fixed.replace("/Resources << /Font << /F1 5 0 R >> /Font", "/Resources << /Font");
    TestImport t = ImportPdf(fixed, 2);
    // The runs are dumped before t is moved into out, so the returned list does not use t after
    // the move.
    const QStringList runs = DumpRuns(t.Page());
    if (out)
        *out = std::move(t);
    return runs;
}

TEST(PdfCMap, CodeWidthsAndDecoding)
{
    // In map2, codes 0001 and 0002 map to other characters, while 0041 and 0042 map to themselves.
    // The second bfchar section checks that a map may hold more than one section.
    const QByteArray map2 = CMap("<0000> <FFFF>", "3 beginbfchar\n<0001> <0041>\n<0002> <0142>\n<0041> <0041>\nendbfchar\n"
                                                  "1 beginbfchar\n<0042> <0042>\nendbfchar");
    const QByteArray map1 = CMap("<00> <FF>", "2 beginbfchar\n<01> <0041>\n<02> <0142>\nendbfchar");
    struct Case {
        const char* name;
        QByteArray cmap;
        QByteArray shown;
        QString text;
    } cases[] = {
        {"two-byte codes", map2, "<00010002>", QString::fromUtf8("Ał")},
        {"one-byte codes", map1, "<01020102>", QString::fromUtf8("AłAł")},
        {"white space inside the digits", map2, "<0001 0002>", QString::fromUtf8("Ał")},
        {"literal two-byte string", map2, "(\\000A\\000B)", "AB"},
        {"literal string of raw bytes 0 65 0 66", map2, QByteArray("(\0A\0B)", 6), "AB"},
        {"code beyond the table gives the code itself", map2, "<00010063>", "Ac"},
        {"literal string not starting with 0 is taken byte for byte", map2, "(AB)", "AB"},
    };
    for (const Case& c : cases) {
        TestImport t;
        // Tm 10 10 shows up as "@1000,1000", because positions are reported in hundredths of a
        // unit. "#0" marks the first BT/ET block.
        const QStringList runs = ShowWithMap(c.cmap, "BT /F2 10 Tf 1 0 0 1 10 10 Tm " + c.shown + " Tj ET\n", &t);
        EXPECT_EQ(runs, QStringList{c.text + "@1000,1000#0"}) << c.name;
        // The log line names object 7, which shows the map was read through the font's ToUnicode
        // entry.
        EXPECT_TRUE(t.Logged("CharMapID[7], len=")) << c.name;
    }
    TestImport t;
    // Code 0063 is not in map2. The run falls back to the code itself ("c" in the cases above),
    // and the failed lookup is logged with the code.
    ShowWithMap(map2, "BT /F2 10 Tf 1 0 0 1 10 10 Tm <0063> Tj ET\n", &t);
    EXPECT_TRUE(t.Logged("[1] Trans val not found: \"$0063\" in \"0063\""));
}

TEST(PdfCMap, MapWithACommentHeaderIsRead)
{
    // PostScript comment lines before the CMap header do not stop the map from being parsed.
    const QByteArray map = "%!PS-Adobe-3.0 Resource-CMap\n%%DocumentNeededResources: ProcSet (CIDInit)\n"
                           + CMap("<0000> <FFFF>", "1 beginbfchar\n<0001> <0141>\nendbfchar");
    EXPECT_EQ(ShowWithMap(map, "BT /F2 10 Tf 1 0 0 1 10 10 Tm <0001> Tj ET\n"), QStringList{QString::fromUtf8("Ł@1000,1000#0")});
}

TEST(PdfCMap, WinAnsiFontIgnoresItsMap)
{
    TestPdfWriter w;
    TestPdfWriter::SimpleOptions so;
    so.toUnicode = CMap("<00> <FF>", "1 beginbfchar\n<41> <0042>\nendbfchar");
    const QByteArray f = w.AddSimpleFont(so);
    // The expected text keeps "A" and shows the hex string as its digits "41". This shows the
    // map's 41>0042 entry is never applied to a WinAnsi font. Both Tj strings join one run.
    w.AddPage("BT /" + f + " 10 Tf 1 0 0 1 10 10 Tm (A\\263) Tj <41> Tj ET\n");
    TestImport t = ImportPdf(w.Build(), 2);
    EXPECT_TRUE(t.Logged("WinAnsiEncoding: FirstChar=32 LastChar=255"));
    EXPECT_EQ(DumpRuns(t.Page()), QStringList{QString::fromUtf8("Ał41@1000,1000#0")});
}

TEST(PdfCMap, FontsFoundThroughEveryResourceLayout)
{
    // The same font and text are placed through three resource layouts, and each must give the
    // same run.
    for (auto layout : {TestPdfWriter::Resources::Ref, TestPdfWriter::Resources::Inline, TestPdfWriter::Resources::FontDictRef}) {
        TestPdfWriter w;
        const QByteArray f = w.AddType0Font();
        TestPdfWriter::PageOptions po;
        po.resources = layout;
        // w.Hex writes the text as codes of font f.
        w.AddPage("BT /" + f + " 12 Tf 1 0 0 1 100 700 Tm " + w.Hex(f, QString::fromUtf8("Zażółć gęślą jaźń")) + " Tj ET\n", po);
        TestImport t = ImportPdf(w.Build());
        EXPECT_EQ(DumpRuns(t.Page()), QStringList{QString::fromUtf8("Zażółć gęślą jaźń@10000,70000#0")}) << int(layout);
    }
}

TEST(PdfCMap, MissingFontLeavesDigits)
{
    TestImport t;
    // F9 is not in the page resources, so no map applies and the hex digits are kept as they are.
    const QStringList runs = ShowWithMap(CMap("<0000> <FFFF>", ""), "BT /F9 10 Tf 1 0 0 1 10 10 Tm <0001> Tj ET\n", &t);
    EXPECT_EQ(runs, QStringList{"0001@1000,1000#0"});
}

} // namespace
