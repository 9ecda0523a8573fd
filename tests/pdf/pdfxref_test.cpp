// Finding and reading the objects: startxref, tables and their /Prev chain,
// rebuilding by scanning, object streams, stream lengths and filters.
#include "tests/pdf/pdftestutil.h"
#include "tests/pdf/pdfwriter.h"

#include "pdf/pdfutil.h"

#include <gtest/gtest.h>

namespace {

QByteArray SimplePage(const QByteArray& text) { return "BT /F1 10 Tf 1 0 0 1 100 700 Tm (" + text + ") Tj ET\n"; }

TEST(PdfXref, EofMustLieInTheLast19Bytes)
{
    const QByteArray pdf = OnePagePdf(SimplePage("Ab"));
    ASSERT_TRUE(pdf.endsWith("%%EOF\n"));
    struct {
        QByteArray tail;
        bool found;
    } cases[] = {{"", true}, {QByteArray(13, ' '), true}, {QByteArray(14, ' '), false}, {QByteArray(40, 'x'), false}};
    for (const auto& c : cases) {
        TestImport t = ImportPdf(pdf + c.tail);
        EXPECT_EQ(t.Logged("xref not found!"), !c.found) << c.tail.size();
        EXPECT_EQ(t.Logged("Rebuilding XRef table..."), !c.found) << c.tail.size();
        // Either way the page is read.
        EXPECT_EQ(DumpRuns(t.Page()), QStringList{"Ab@10000,70000#0"}) << c.tail.size();
    }
}

// A file with an incremental update: object 4 (the content) is written again
// in a second section whose trailer points back at the first.
QByteArray UpdatedPdf()
{
    QByteArray base = OnePagePdf(SimplePage("Old"));
    const qsizetype firstXref = base.lastIndexOf("\nxref\n") + 1;
    const QByteArray body = StreamBody(SimplePage("New"));
    const qsizetype at = base.size();
    base += "4 0 obj\n" + body + "\nendobj\n";
    const qsizetype xref = base.size();
    base += "xref\n4 1\n" + QByteArray::number(at).rightJustified(10, '0') + " 00000 n \ntrailer\n<< /Size 6 /Root 1 0 R /Prev "
            + QByteArray::number(firstXref) + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return base;
}

TEST(PdfXref, PrevSectionIsReadAfterTheNewerOne)
{
    TestImport t = ImportPdf(UpdatedPdf(), 3);
    ASSERT_TRUE(t.error.isEmpty()) << t.error.toStdString();
    EXPECT_TRUE(t.Logged("Previous Xref table found at offs="));
    const TPDFArr& objs = t.imp->xArray();
    ASSERT_EQ(objs.size(), 6u) << t.log.join("\n").toStdString(); // one from the newer section, five from the older
    EXPECT_EQ(objs[0].id, 4);
    EXPECT_EQ(objs[1].id, 1);
    EXPECT_EQ(objs[4].id, 4);
    // The object read last (of the older section) answers for its number.
    qint64 idx = -1;
    t.imp->getObjById(4, &idx);
    EXPECT_EQ(idx, 4);
    EXPECT_EQ(DumpRuns(t.Page()), QStringList{"Old@10000,70000#0"});
}

TEST(PdfXref, FileWithoutTableIsRebuiltByScanning)
{
    QByteArray pdf = OnePagePdf(SimplePage("Ab"));
    const qsizetype x = pdf.lastIndexOf("\nxref\n") + 1;
    pdf = pdf.left(x) + "startxref\n0\n%%EOF\n";
    TestImport t = ImportPdf(pdf, 2);
    EXPECT_TRUE(t.Logged("Rebuilding XRef table..."));
    EXPECT_TRUE(t.Logged(" id=4 offs="));
    EXPECT_EQ(t.imp->getObjCount(), 5);
    EXPECT_EQ(DumpRuns(t.Page()), QStringList{"Ab@10000,70000#0"});
}

TEST(PdfXref, TableWhoseOffsetsMissTheObjectsIsReplacedByScanning)
{
    TestPdfWriter w;
    const QByteArray f = w.AddSimpleFont();
    w.AddPage("BT /" + f + " 10 Tf 1 0 0 1 100 700 Tm (Ab) Tj ET\n");
    TestPdfWriter::BuildOptions o;
    o.damage = TestPdfWriter::Damage::WrongOffsets;
    TestImport t = ImportPdf(w.Build(o));
    EXPECT_TRUE(t.error.isEmpty()) << t.error.toStdString();
    EXPECT_TRUE(t.Logged("rebuilding"));
    EXPECT_EQ(DumpRuns(t.Page()), QStringList{"Ab@10000,70000#0"});
}

TEST(PdfXref, LinearizedFileIsRebuilt)
{
    QByteArray pdf = OnePagePdf(SimplePage("Ab"), QByteArray(),
                                {{9, "<< /Linearized 1 /L 1000 /O 3 /E 100 /N 1 /T 900 /H [10 20] >>"}});
    // The marker must lie in the first 1024 bytes.
    const qsizetype lin = pdf.indexOf("9 0 obj");
    const QByteArray obj = pdf.mid(lin, pdf.indexOf("endobj", lin) + 7 - lin);
    pdf.remove(lin, obj.size());
    pdf.insert(pdf.indexOf("1 0 obj"), obj);
    TestImport t = ImportPdf(pdf);
    EXPECT_TRUE(t.imp->linear);
    EXPECT_TRUE(t.Logged("Rebuilding XRef table..."));
    EXPECT_EQ(DumpRuns(t.Page()), QStringList{"Ab@10000,70000#0"});
}

TEST(PdfXref, ObjectStreamHeaders)
{
    // Font 5 lives in an object stream (object 7); its header separates the
    // pairs by blanks, by line feeds (as qpdf writes them), or ends with the
    // last offset and no separator.
    const QByteArray font = "<< /Type /Font /Subtype /Type1 /BaseFont /AAAAAA+Arial /Encoding /WinAnsiEncoding >>";
    const QByteArray other = "<< /Type /Foo /V 42 >>";
    const QByteArray data = font + " " + other;
    const QByteArray off2 = QByteArray::number(font.size() + 1);
    const QByteArray headers[] = {"5 0 8 " + off2 + " ", "5 0\n8 " + off2 + "\n", "5 0 8 " + off2};
    for (const QByteArray& header : headers) {
        std::vector<TestObj> objs = {
            {1, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
            {3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>"},
            {4, StreamBody(SimplePage("\\271"))},
            {7, StreamBody(Zip(header + data), "/Type /ObjStm /N 2 /First " + QByteArray::number(header.size())
                                                     + " /Filter /FlateDecode")},
        };
        TestImport t = ImportPdf(BuildPdf(objs), 3);
        ASSERT_TRUE(t.error.isEmpty()) << t.error.toStdString();
        EXPECT_TRUE(t.Logged("APPENDING objs from ["));
        PPDFEL f = t.imp->getObjById(5);
        ASSERT_NE(f, nullptr) << header.constData();
        EXPECT_EQ(f->typ, 9);
        EXPECT_EQ(f->Name, "Arial");
        PPDFEL o = t.imp->getObjById(8);
        ASSERT_NE(o, nullptr) << header.constData();
        EXPECT_EQ(o->styp, "Foo");
        // The WinAnsi font shows its bytes as they are (0xB9 is "ą").
        EXPECT_EQ(DumpRuns(t.Page()), QStringList{QString::fromUtf8("ą@10000,70000#0")}) << header.constData();
    }
}

TEST(PdfXref, CrossReferenceStreamFileIsReadByScanning)
{
    TestPdfWriter w;
    const QByteArray f1 = w.AddType0Font();
    w.AddPage("BT /" + f1 + " 12 Tf 1 0 0 1 100 700 Tm " + w.Hex(f1, QString::fromUtf8("Łódź")) + " Tj ET\n");
    TestPdfWriter::BuildOptions o;
    o.xref = TestPdfWriter::Xref::ObjectStreams;
    o.flate = true;
    TestImport t = ImportPdf(w.Build(o));
    EXPECT_TRUE(t.Logged("Rebuilding XRef table..."));
    EXPECT_TRUE(t.Logged("APPENDING objs from ["));
    EXPECT_EQ(DumpRuns(t.Page()), QStringList{QString::fromUtf8("Łódź@10000,70000#0")});
}

TEST(PdfXref, LengthAsReferenceToAPlainObject)
{
    const QByteArray content = SimplePage("Ab");
    QByteArray pdf = OnePagePdf(content, QByteArray(), {{6, "\r\n" + QByteArray::number(content.size()) + "\r\n"}});
    pdf.replace("<<  /Length " + QByteArray::number(content.size()) + " >>", "<< /Length 6 0 R >>");
    TestImport t = ImportPdf(pdf);
    PPDFEL c = t.imp->getObjById(4);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->strlen, content.size());
    EXPECT_EQ(DumpRuns(t.Page()), QStringList{"Ab@10000,70000#0"});
}

TEST(PdfXref, ObjectKindsAndFilters)
{
    const QByteArray packed = Zip("hello");
    QByteArray pdf = OnePagePdf(SimplePage("Ab"), QByteArray(),
                                {{6, "[1 2 3]"},
                                 {7, "\r\n[1 2 3]"},
                                 {8, StreamBody(packed, "/Filter [/ASCII85Decode /FlateDecode]")},
                                 {9, StreamBody(packed, "/Filter /FlateDecode")},
                                 {10, "  (some text) "}});
    pdf.replace("7 0 obj\n\r\n[", "7 0 obj\r\n[");
    TestImport t = ImportPdf(pdf);
    EXPECT_EQ(t.imp->getObjById(6)->typ, 3);
    EXPECT_EQ(t.imp->getObjById(6)->TheArray.size(), 3u);
    EXPECT_EQ(t.imp->getObjById(7)->typ, 0); // "[" on the line after a CR LF header
    EXPECT_EQ(t.imp->getObjById(8)->strm, packed); // ASCII85Decode alone is never unpacked
    EXPECT_EQ(t.imp->getObjById(9)->strm, "hello");
    qint64 idx = -1;
    EXPECT_EQ(t.imp->getObjValue(10, idx).trimmed(), "(some text)");
    EXPECT_EQ(t.imp->getObjValue(77, idx), "0");
    EXPECT_EQ(idx, -1);
    EXPECT_EQ(t.imp->getObjIdxByName("Helvetica"), 4);
    EXPECT_EQ(t.imp->getObjIdxByName(""), -1);
    EXPECT_EQ(t.imp->getObjById(0), nullptr);
}

// A table whose entries lead again and again to one object (here an array):
// the object is read once and listed once, whatever the number of entries;
// an array object's elements read as the parser reads any array, when they
// are used (a stream's filter given as a reference to one among them).
TEST(PdfXref, EntriesLeadingToOneObjectListItOnceAndArraysReadWhenUsed)
{
    const QByteArray tablica = "[1 2.5 (x]) [4 5] << /A 1 >> /N 6 0 R]";
    QByteArray pdf = OnePagePdf(SimplePage("Ab"), QByteArray(),
                                {{6, tablica}, {7, "[/FlateDecode]"}, {8, StreamBody(Zip("hello"), "/Filter 7 0 R")}});
    const qsizetype at6 = pdf.indexOf("6 0 obj");
    const qsizetype trailer = pdf.lastIndexOf("trailer");
    QByteArray dalsze = "9 500\n";
    for (int k = 0; k < 500; ++k)
        dalsze += QByteArray::number(at6).rightJustified(10, '0') + " 00000 n \n";
    pdf.insert(trailer, dalsze);  // after the table's start: startxref still leads to it

    TestImport t = ImportPdf(pdf);
    ASSERT_TRUE(t.error.isEmpty()) << t.error.toStdString();
    EXPECT_FALSE(t.Logged("Rebuilding XRef table...")) << t.log.join("\n").toStdString();
    EXPECT_EQ(t.imp->getObjCount(), 8);
    EXPECT_EQ(DumpRuns(t.Page()), QStringList{"Ab@10000,70000#0"});
    EXPECT_EQ(t.imp->getObjById(8)->strm, "hello");
    // The elements as the parser gives them for the array's own bytes.
    TPDFimp parser;
    TPdfStream bajty(tablica);
    TPDFDicArray oczekiwane;
    parser.ParseDictionary(bajty, QByteArray(), "]", "[", oczekiwane);
    const TPDFel* o = t.imp->getObjById(6);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->typ, pdfArray);
    ASSERT_EQ(o->TheArray.size(), 7u);
    const TPDFDicArray& elementy = o->TheArray;
    for (size_t i = 0; i < elementy.size(); ++i) {
        EXPECT_EQ(elementy[i].key, oczekiwane[i].key) << i;
        EXPECT_EQ(elementy[i].dteType, oczekiwane[i].dteType) << i;
        EXPECT_EQ(elementy[i].value, oczekiwane[i].value) << i;
        EXPECT_EQ(elementy[i].SubDic.size(), oczekiwane[i].SubDic.size()) << i;
    }
    EXPECT_EQ(elementy[2].key, "(x])");
}

TEST(PdfXref, ContentsArrayIsJoinedWithASeparator)
{
    // The first part ends without a line break; joined byte for byte its last
    // token would run into the next part's first one.
    QByteArray pdf = OnePagePdf("", QByteArray(),
                                {{6, StreamBody("BT /F1 10 Tf 1 0 0 1 100 700 Tm (A) Tj")},
                                 {7, StreamBody("(B) Tj ET")},
                                 {8, StreamBody("BT 1 0 0 1 100 600 Tm (C) Tj ET\n")}});
    pdf.replace("/Contents 4 0 R", "/Contents [6 0 R 7 0 R 8 0 R]");
    TestImport t = ImportPdf(pdf);
    EXPECT_EQ(t.imp->PDFPages().at(0).ContentsObjId, 6);
    EXPECT_EQ(DumpRuns(t.Page()), (QStringList{"AB@10000,70000#0", "C@10000,60000#1"}));
}

TEST(PdfXref, PageTreeWithIntermediateNodes)
{
    std::vector<TestObj> objs = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 3 >>"},
        {10, "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 4 0 R] /Count 2 >>"},
        {11, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 1 >>"},
        {12, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"},
    };
    for (int k = 0; k < 3; ++k) {
        objs.push_back({3 + k, "<< /Type /Page /Resources << /Font << /F1 12 0 R >> >> /Contents " + QByteArray::number(20 + k)
                                   + " 0 R >>"});
        objs.push_back({20 + k, StreamBody(SimplePage("P" + QByteArray::number(k + 1)))});
    }
    TestImport t = ImportPdf(BuildPdf(objs));
    ASSERT_EQ(t.imp->PagesCount, 3);
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(DumpRuns(t.Page(k)), QStringList{"P" + QString::number(k) + "@10000,70000#0"});
}

TEST(PdfXref, FirstPageOption)
{
    TestPdfWriter w;
    const QByteArray f = w.AddSimpleFont();
    w.AddPage("BT /" + f + " 10 Tf 1 0 0 1 100 700 Tm (One) Tj (Two) Tj ET\n");
    w.AddPage("BT /" + f + " 10 Tf 1 0 0 1 100 700 Tm (Three) Tj ET\n");
    TestImport t = ImportPdf(w.Build(), 1, true);
    EXPECT_EQ(DumpRuns(t.Page(1)), QStringList{"OneTwo@10000,70000#0"});
    EXPECT_EQ(DumpFields(t.Page(1)), QStringList{"OneTwo@10000,70000#0"});
    EXPECT_EQ(GetTextItemCount(t.Page(2)), 0);
}

} // namespace
