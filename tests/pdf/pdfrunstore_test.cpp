// The compact store of a page's runs against its dictionary form, and the
// release of page content streams once their pages are read.
#include "tests/pdf/pdftestutil.h"
#include "tests/pdf/pdfwriter.h"

#include "pdf/pdfutil.h"

#include "tests/testsupport.h"

#include <gtest/gtest.h>


namespace {

// Serialises each entry as key:dteType:sort=value, nests a non-empty SubDic in braces and ends
// every entry with ";", so two dictionary forms compare entry for entry, sort keys included; bytes
// are not escaped.
QByteArray DumpSorted(const TPDFDicArray& list)
{
    QByteArray out;
    for (const TPDFDicEl& e : list) {
        out += e.key + ":" + QByteArray::number(e.dteType) + ":" + QByteArray::number(e.sort) + "=" + e.value;
        if (!e.SubDic.empty())
            out += "{" + DumpSorted(e.SubDic) + "}";
        out += ";";
    }
    return out;
}

// Every view of a page tells the same: the dictionary form, the same form
// stored again, the lookups and the fields.
void ExpectViewsAgree(const TPDFel* page)
{
    ASSERT_NE(page, nullptr);
    // The compact store and its dictionary form must hold the same number of runs, and the lookups
    // must count the same runs, so no view drops or repeats one.
    const TPDFDicArray& dict = page->TxtArray.Dictionary();
    ASSERT_EQ(dict.size(), page->TxtArray.size());
    ASSERT_EQ(int(dict.size()), GetTextItemCount(page));
    QStringList fields;
    qint64 prevBlock = -1;
    for (size_t i = 0; i < dict.size(); ++i) {
        const TTextItem t = GetTextItem(page, int(i));
        // The lookup's text is the run's stored bytes read back as Cp1250.
        EXPECT_EQ(t.s, PdfFromCp1250(dict[i].value)) << i;
        qint64 x = 0, y = 0;
        // The store's own record of a position must agree with RunPosition on the dictionary form,
        // and the lookup must give the same coordinates.
        const bool placed = RunPosition(dict[i], x, y);
        EXPECT_EQ(page->TxtArray.HasPosition(i), placed) << i;
        EXPECT_EQ(t.x, x) << i;
        EXPECT_EQ(t.y, y) << i;
        // Unplaced runs neither add to the expected fields nor end a block: prevBlock keeps the
        // block of the last placed run.
        if (!placed)
            continue;
        int idx = -1;
        // Only the first Tm entry counts; its btIdx subentry is the run's block number.
        const TPDFDicEl* tm = nullptr;
        for (const TPDFDicEl& e : dict[i].SubDic)
            if (e.key == "Tm" && !tm)
                tm = &e;
        const qint64 block = GetSubDicValue(tm, "btIdx", idx).toLongLong();
        // Consecutive placed runs of one block join with "|", so runs "Nr" and "faktury" in block
        // 3 make "Nr|faktury". prevBlock starts at -1 and fields starts empty, so the first placed
        // run always opens a field.
        if (block == prevBlock && !fields.isEmpty())
            fields.last() += "|" + t.s;
        else
            fields << t.s;
        prevBlock = block;
    }
    QStringList got;
    for (int i = 0; i < GetTextFieldCount(page); ++i)
        got << GetTextField(page, i).s;
    EXPECT_EQ(got, fields);

    // Storing the dictionary form into a fresh list and reading it back must give identical
    // entries, which checks the compact store's round trip.
    TPdfRunList again;
    again = dict;
    EXPECT_EQ(DumpSorted(again.Dictionary()), DumpSorted(dict));
}

TEST(PdfRunStore, ViewsAgreeOnRealFiles)
{
    // The page mixes a Type0 font with hex text, a TJ array with a kern, Tc changes, a form
    // XObject drawn with Do, font size changes, a Tm scaled by 2 and the ' and " operators, so the
    // store sees many kinds of run.
    TestPdfWriter w;
    const QByteArray f1 = w.AddType0Font();
    const QByteArray f2 = w.AddSimpleFont();
    w.AddFormXObject("BT /" + f2 + " 9 Tf 1 0 0 1 5 5 Tm (Form) Tj ET\n");
    w.AddPage("q 1 0 0 -1 0 842 cm BT /" + f1 + " 12 Tf 1 0 0 1 100 700 Tm " + w.Hex(f1, QString::fromUtf8("Zażółć")) + " Tj 0 -14 Td [("
              + "A) -1200 (B)] TJ 0 Tc 1 Tc (C) Tj ET Q /Fm1 Do BT /" + f2 + " 8 Tf (x) Tj /" + f2 + " 9 Tf (y) Tj 2 0 0 2 7 8 Tm "
              + "(q) ' 1 2 (r) \" 1.5 0 Td (s) Tj ET\n");
    TestImport t = ImportPdf(w.Build());
    ASSERT_TRUE(t.error.isEmpty()) << t.error.toStdString();
    ExpectViewsAgree(t.Page());
    EXPECT_EQ(GetTextItem(t.Page(), 0).s, QString::fromUtf8("Zażółć"));

    // Two invoice fixtures from different producers; their log lines are discarded.
    for (const char* name : {"lo_faktura.pdf", "cairo_faktura.pdf"}) {
        TPDFimp imp;
        imp.LogCallback = [](const QString&) {};
        imp.Import(FixturePath(QString("pdf/") + name));
        ASSERT_GE(imp.PagesCount, 1) << name;
        ExpectViewsAgree(imp.PageContent(1));
    }
}

TEST(PdfRunStore, PositionsBeyond32BitsStayExact)
{
    // Positions are kept in hundredths, so Tm's 50000000 and 60000000 become 5000000000 and
    // 6000000000, beyond 32 bits, while 100,200 stays small as 10000,20000.
    TestImport t = ImportPdf(OnePagePdf("BT /F1 10 Tf 1 0 0 1 50000000 60000000 Tm (big) Tj 1 0 0 1 100 200 Tm (small) Tj ET\n"));
    const TPDFel* p = t.Page();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->TxtArray.size(), 2u);
    int idx = -1;
    EXPECT_EQ(GetSubDicValue(&p->TxtArray[0].SubDic[2], "e", idx), "5000000000");
    EXPECT_EQ(GetSubDicValue(&p->TxtArray[0].SubDic[2], "f", idx), "6000000000");
    // The lookups read positions as 32-bit numbers, 0 when they do not fit.
    EXPECT_EQ(DumpRuns(p), (QStringList{"big@0,0#0", "small@10000,20000#0"}));
    // The sort key uses the whole value.
    EXPECT_EQ(p->TxtArray[0].sort, 6000000000ll * 59500 * -1 + 5000000000ll);
    ExpectViewsAgree(p);
}

TEST(PdfRunStore, ContentStreamsAreReleasedUnlessDrawnAsForms)
{
    const QByteArray content = "BT /F1 10 Tf 1 0 0 1 10 10 Tm (Ok) Tj ET\n";
    TestImport plain = ImportPdf(OnePagePdf(content));
    // In OnePagePdf object 4 is the page's content stream; after a plain import its bytes are
    // gone.
    EXPECT_TRUE(plain.imp->getObjById(4)->strm.isEmpty());
    EXPECT_EQ(DumpRuns(plain.Page()), QStringList{"Ok@1000,1000#0"});

    // A page that may draw the content as a form keeps it.
    TestImport drawn = ImportPdf(OnePagePdf(content, "/XObject << /C 4 0 R >>"));
    // With object 4 also listed as XObject /C, the stream is kept byte for byte and the runs are
    // unchanged.
    EXPECT_EQ(drawn.imp->getObjById(4)->strm, content);
    EXPECT_EQ(DumpRuns(drawn.Page()), QStringList{"Ok@1000,1000#0"});
}

} // namespace
