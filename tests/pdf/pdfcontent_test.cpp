// The page-content interpreter: runs, positions, blocks, the graphics state,
// TJ spacing and Form XObjects.
#include "tests/pdf/pdftestutil.h"

#include "pdf/pdfutil.h"

#include <gtest/gtest.h>

namespace {

// Attrs renders the list recursively, for every dteType: "key=value" for leaves and "key{...}" for
// entries with a SubDic. Nested data such as the Tm matrix therefore shows in one string.
QByteArray Attrs(const TPDFDicArray& list)
{
    QByteArray out;
    for (const TPDFDicEl& e : list) {
        if (!out.isEmpty())
            out += " ";
        out += e.key;
        if (e.SubDic.empty())
            out += "=" + e.value;
        else
            out += "{" + Attrs(e.SubDic) + "}";
    }
    return out;
}

TEST(PdfContent, OneRunWithAllItsAttributes)
{
    TestImport t = ImportPdf(OnePagePdf("BT /F1 9 Tf 1 0 0 1 100 700 Tm (Ab) Tj ET\n"));
    PPDFEL p = t.Page();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->TxtArray.size(), 1u);
    EXPECT_EQ(p->TxtArray[0].key, "BT");
    EXPECT_EQ(p->TxtArray[0].dteType, 7);
    EXPECT_EQ(p->TxtArray[0].value, "Ab");
    // Values are scaled by 100: 9 Tf gives FontSize 900, and Tm 100 700 gives e=10000 and f=70000.
    // btIdx 0 marks the first block.
    EXPECT_EQ(Attrs(p->TxtArray[0].SubDic), "FontSize=900 FontName=F1 Tm{a=1 b=0 c=0 d=1 e=10000 f=70000 btIdx=0} Tj=Ab debug=Ab");
    int idx = -1;
    EXPECT_EQ(GetDicValue(p, "Page_width", idx), "595");
    EXPECT_EQ(GetDicValue(p, "Page_height", idx), "842");
    // The millimetre sizes come from points times 25.4/72: 595 gives 209.902, kept as 209.9, and
    // 842 gives 297.038, kept as 297.04.
    EXPECT_EQ(GetDicValue(p, "Page_width_mm", idx), "209.9");
    EXPECT_EQ(GetDicValue(p, "Page_height_mm", idx), "297.04");
    EXPECT_EQ(p->typ, 7);
    EXPECT_EQ(p->styp, "Text");
}

TEST(PdfContent, RunDumps)
{
    // Each run is dumped as "text@x,y#block", where the block count rises at each ET. Td is scaled
    // by the font size and the last Tm. In "two Td", 0 -2 Td at size 10 moves y from 700 to 680,
    // and 5 0 Td moves x from 100 to 150. In "Td before any Tm", cm 10 20 plus 3 4 Td at size 2
    // gives (16,28). In the TJ case, -1200 and -2500 insert one and two spaces, while -300 and 999
    // insert none.
    struct Case {
        const char* name;
        const char* content;
        QStringList runs;
    } cases[] = {
        {"two Td in one block", "BT /F1 10 Tf 1 0 0 1 100 700 Tm (A) Tj 0 -2 Td (B) Tj 5 0 Td (C) Tj ET\n",
         {"A@10000,70000#0", "B@10000,68000#0", "C@15000,68000#0"}},
        {"Td before any Tm starts at the translation, times the font size",
         "1 0 0 1 10 20 cm BT /F1 2 Tf 3 4 Td (A) Tj ET\n", {"A@1600,2800#0"}},
        {"Td scaled by the last Tm", "BT /F1 1 Tf 2 0 0 2 100 100 Tm (A) Tj 10 -5 Td (B) Tj ET\n",
         {"A@10000,10000#0", "B@12000,9000#0"}},
        {"second Tc starts a run without a position", "BT /F1 10 Tf 1 0 0 1 50 60 Tm 0 Tc (A) Tj 1 Tc (B) Tj ET\n",
         {"A@5000,6000#0", "B"}},
        {"blocks are counted by ET", "BT /F1 10 Tf 1 0 0 1 1 2 Tm (A) Tj ET BT 1 0 0 1 3 4 Tm (B) Tj ET\n",
         {"A@100,200#0", "B@300,400#1"}},
        {"flip by cm", "1 0 0 -1 0 842 cm BT /F1 9 Tf 1 0 0 1 100 700 Tm (A) Tj ET\n", {"A@10000,-154200#0"}},
        {"cm factors are rounded", "2.4 0 0 1 10 0 cm BT /F1 9 Tf 1 0 0 1 100 700 Tm (A) Tj ET\n", {"A@12000,70000#0"}},
        {"TJ spacing", "BT /F1 10 Tf 1 0 0 1 10 10 Tm [(A) -1200 (B) -300 (D) -2500 (E) 999 (F)] TJ ET\n",
         {"A BD  EF@1000,1000#0"}},
        {"q and Q restore the translation",
         "q 1 0 0 1 50 50 cm BT /F1 10 Tf 1 0 0 1 10 10 Tm (A) Tj ET Q BT 1 0 0 1 10 10 Tm (B) Tj ET\n",
         {"A@6000,6000#0", "B@1000,1000#1"}},
        {"unbalanced Q changes nothing", "1 0 0 1 5 5 cm Q BT /F1 10 Tf 1 0 0 1 10 10 Tm (A) Tj ET\n", {"A@1500,1500#0"}},
        {"second Tf without a position joins the previous run",
         "BT /F1 10 Tf 1 0 0 1 10 10 Tm (A) Tj 0 Tc (B) Tj 1 Tc /F1 8 Tf (C) Tj /F1 9 Tf (D) Tj ET\n",
         {"ABC@1000,1000#0", "CD"}},
        {"hex string without a character map keeps its digits", "BT /F1 10 Tf 1 0 0 1 10 10 Tm <4142> Tj ET\n",
         {"4142@1000,1000#0"}},
        {"octal and other escapes", "BT /F1 10 Tf 1 0 0 1 10 10 Tm (\\\\n\\(\\363\\)) Tj ET\n",
         {QString::fromUtf8("\\n(ó)@1000,1000#0")}},
        {"inline dictionaries are skipped", "/P << /MCID 0 >> BDC BT /F1 10 Tf 1 0 0 1 10 10 Tm (A) Tj ET EMC\n",
         {"A@1000,1000#0"}},
        {"a repeated quote operator starts a run after the string", "BT /F1 10 Tf 1 0 0 1 10 10 Tm (A) ' (B) ' (C) Tj ET\n",
         {"AB@1000,1000#0", "C"}},
        {"last token at the very end is not interpreted", "BT /F1 10 Tf 1 0 0 1 10 10 Tm (A) Tj ET BT (B) Tj",
         {"A@1000,1000#0", "B"}},
    };
    for (const Case& c : cases) {
        TestImport t = ImportPdf(OnePagePdf(c.content));
        // On failure, the whole import log is printed next to the case name.
        EXPECT_EQ(DumpRuns(t.Page()), c.runs) << c.name << "\n" << t.log.join('\n').toStdString();
    }
}

TEST(PdfContent, UnbalancedQIsLogged)
{
    // A Q with nothing saved only logs; interpretation goes on with the text after it.
    TestImport t = ImportPdf(OnePagePdf("Q BT /F1 10 Tf 1 0 0 1 10 10 Tm (A) Tj ET\n"));
    EXPECT_TRUE(t.Logged("[1] CFM Stack POP error"));
}

TEST(PdfContent, ReverseYNegatesEveryPosition)
{
    // Only y changes sign here: 700 becomes -70000, and after 0 -2 Td at size 10, 680 becomes
    // -68000, while x stays 1000.
    TestImport t = ImportPdf(OnePagePdf("BT /F1 10 Tf 1 0 0 1 10 700 Tm (A) Tj 0 -2 Td (B) Tj ET\n"), 1, false, true);
    // All positions are negative, so the largest is not above 200: no shift.
    EXPECT_EQ(DumpRuns(t.Page()), (QStringList{"A@1000,-70000#0", "B@1000,-68000#0"}));
}

TEST(PdfContent, FormXObjectIsInterpretedInPlace)
{
    const QByteArray form = StreamBody("BT /F1 10 Tf 1 0 0 1 20 20 Tm (Form) Tj ET\n", "/Type /XObject /Subtype /Form /BBox [0 0 100 100]");
    // The form's BT/ET counts as a block of its own between the page's two blocks, giving #0, #1
    // and #2. Its Tm 20 20 is reported as 2000,2000.
    TestImport t = ImportPdf(OnePagePdf("BT /F1 10 Tf 1 0 0 1 10 10 Tm (Before) Tj ET /X1 Do BT 1 0 0 1 30 30 Tm (After) Tj ET\n",
                                        "/XObject << /X1 6 0 R >>", {{6, form}}));
    EXPECT_EQ(DumpRuns(t.Page()), (QStringList{"Before@1000,1000#0", "Form@2000,2000#1", "After@3000,3000#2"}));
}

TEST(PdfContent, ImageXObjectMovesTheTranslation)
{
    // The reader adds an image's width and height to the translation.
    const QByteArray img = StreamBody("xx", "/Type /XObject /Subtype /Image /Width 10 /Height 20");
    // Tm 1 1 plus the image's width of 10 and height of 20 gives (11,21), reported as 1100,2100.
    TestImport t = ImportPdf(OnePagePdf("/Im1 Do BT /F1 10 Tf 1 0 0 1 1 1 Tm (A) Tj ET\n", "/XObject << /Im1 6 0 R >>", {{6, img}}));
    EXPECT_EQ(DumpRuns(t.Page()), QStringList{"A@1100,2100#0"});
}

TEST(PdfContent, BrokenPageIsLoggedAndTheNextPageIsRead)
{
    std::vector<TestObj> objs = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>"},
        {3, "<< /Type /Page /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>"},
        {4, StreamBody("BT /F1 10 Tf 1 0 0 1 10 10 Tm (A) Tj x y z a b Tm (B) Tj ET\n")},
        {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"},
        {6, "<< /Type /Page /Resources << /Font << /F1 5 0 R >> >> /Contents 7 0 R >>"},
        {7, StreamBody("BT /F1 10 Tf 1 0 0 1 10 10 Tm (Two) Tj ET\n")},
    };
    // The error ends interpretation of page 1. Run A is kept, the run opened by the broken Tm
    // stays empty, and page 2 is still read in full.
    TestImport t = ImportPdf(BuildPdf(objs));
    // Tm takes "y" as its c operand.
    EXPECT_TRUE(t.Logged("[1] Err:'y' is not a valid floating point value")) << t.log.join('\n').toStdString();
    EXPECT_EQ(DumpRuns(t.Page(1)), (QStringList{"A@1000,1000#0", ""}));
    EXPECT_EQ(DumpRuns(t.Page(2)), QStringList{"Two@1000,1000#0"});
}

} // namespace
