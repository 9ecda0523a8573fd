// Files made to hurt the reader: each ends with a clear log line (or a clear
// error) in bounded time and memory, and what can be read still is.
#include "tests/pdf/pdftestutil.h"
#include "tests/pdf/pdfwriter.h"
#include "pdf/pdftext.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

const QByteArray kText = "BT /F1 10 Tf 1 0 0 1 10 10 Tm (Ok) Tj ET\n";

TEST(PdfHostile, PrevCycle)
{
    // The trailer's /Prev points at its own table.
    QByteArray pdf = OnePagePdf(kText);
    const qsizetype xref = pdf.lastIndexOf("\nxref\n") + 1;
    pdf.replace("/Root 1 0 R ", "/Root 1 0 R /Prev " + QByteArray::number(xref) + " ");
    TestImport t = ImportPdf(pdf);
    EXPECT_TRUE(t.Logged("Err: /Prev chain returns to offs=")) << t.log.join('\n').toStdString();
    EXPECT_EQ(DumpRuns(t.Page()), QStringList{"Ok@1000,1000#0"});
}

TEST(PdfHostile, PrevChainIntoItselfThroughAnotherSection)
{
    // Two sections whose /Prev point at each other.
    QByteArray pdf = OnePagePdf(kText);
    const qsizetype first = pdf.lastIndexOf("\nxref\n") + 1;
    pdf.replace("/Root 1 0 R >>", "/Root 1 0 R /Prev XXXXXXXXXX >>");
    const qsizetype second = pdf.size();
    pdf += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 6 /Root 1 0 R /Prev " + QByteArray::number(first)
           + " >>\nstartxref\n" + QByteArray::number(second) + "\n%%EOF\n";
    pdf.replace("XXXXXXXXXX", QByteArray::number(second).rightJustified(10, '0'));
    TestImport t = ImportPdf(pdf);
    EXPECT_TRUE(t.Logged("Err: /Prev chain returns to offs="));
    EXPECT_EQ(DumpRuns(t.Page()), QStringList{"Ok@1000,1000#0"});
}

TEST(PdfHostile, ObjectNumbersNearTheLimits)
{
    const QByteArray pdf = OnePagePdf(kText, QByteArray(), {{2147483646, "<< /Type /Foo >>"}});
    TestImport t = ImportPdf(pdf);
    EXPECT_TRUE(t.error.isEmpty()) << t.error.toStdString();
    ASSERT_NE(t.imp->getObjById(2147483646), nullptr);
    EXPECT_EQ(t.imp->getObjById(2147483646)->styp, "Foo");
    EXPECT_EQ(t.imp->getObjById(2147483645), nullptr);
    EXPECT_EQ(DumpRuns(t.Page()), QStringList{"Ok@1000,1000#0"});

    // A number beyond 32 bits is refused with a log line; so is 0.
    QByteArray big = OnePagePdf(kText, QByteArray(), {{7, "<< /Type /Foo >>"}, {8, "<< /Type /Bar >>"}});
    big.replace("7 0 obj", "99999999999 0 obj");
    big.replace("8 0 obj", "0 0 obj");
    TestImport b = ImportPdf(big);
    EXPECT_TRUE(b.Logged("Err: object number 99999999999 at offs")) << b.log.join('\n').toStdString();
    EXPECT_TRUE(b.Logged("Err: object number 0 at offs"));
    EXPECT_EQ(DumpRuns(b.Page()), QStringList{"Ok@1000,1000#0"});

    // A subsection that announces more entries than the file can hold.
    QByteArray many = OnePagePdf(kText);
    many.replace("xref\n0 1\n", "xref\n0 999999999999\n");
    TestImport m = ImportPdf(many);
    EXPECT_TRUE(m.Logged("Err: xref subsection announces 999999999999 entries"));
    EXPECT_EQ(DumpRuns(m.Page()), QStringList{"Ok@1000,1000#0"});
}

TEST(PdfHostile, HugeLength)
{
    for (const QByteArray& len : {QByteArray("2000000000"), QByteArray("99999999999999999999"), QByteArray("-5")}) {
        QByteArray pdf = OnePagePdf(kText);
        pdf.replace("/Length " + QByteArray::number(kText.size()), "/Length " + len);
        TestImport t = ImportPdf(pdf);
        EXPECT_TRUE(t.error.isEmpty());
        EXPECT_TRUE(t.Logged("strm rd err:")) << len.constData();
        ASSERT_NE(t.imp->getObjById(4), nullptr);
        EXPECT_LE(t.imp->getObjById(4)->strm.size(), pdf.size());
    }
}

TEST(PdfHostile, ZipBomb)
{
    const QByteArray bomb = Zip(QByteArray(8 << 20, '\0')); // 8 MiB of zeros in a few KiB
    TestImport t;
    t.imp->Limits.maxInflatePerStream = 1 << 20;
    QStringList* log = &t.log;
    t.imp->LogCallback = [log](const QString& l) { log->append(l); };
    t.imp->ImportFromMemory(OnePagePdf(kText, QByteArray(), {{6, StreamBody(bomb, "/Filter /FlateDecode")}}));
    EXPECT_TRUE(t.Logged("unpacked stream larger than 1048576 bytes")) << t.log.join('\n').toStdString();
    EXPECT_TRUE(t.imp->getObjById(6)->strm.isEmpty());
    EXPECT_EQ(DumpRuns(t.Page()), QStringList{"Ok@1000,1000#0"});

    // Many streams together stay under the file's limit.
    TestImport m;
    m.imp->Limits.maxInflateTotal = 3 << 20;
    log = &m.log;
    m.imp->LogCallback = [log](const QString& l) { log->append(l); };
    const QByteArray two = Zip(QByteArray(2 << 20, 'a'));
    m.imp->ImportFromMemory(OnePagePdf(kText, QByteArray(), {{6, StreamBody(two, "/Filter /FlateDecode")},
                                                             {7, StreamBody(two, "/Filter /FlateDecode")}}));
    EXPECT_TRUE(m.Logged("the file's unpacked streams exceed"));
}

TEST(PdfHostile, DamagedStreamKeepsWhatItGave)
{
    QByteArray packed = Zip(kText);
    packed.chop(4); // no checksum
    QByteArray pdf = OnePagePdf("");
    pdf = OnePagePdf(kText);
    pdf.replace(StreamBody(kText), StreamBody(packed, "/Filter /FlateDecode"));
    TestImport t = ImportPdf(pdf);
    EXPECT_TRUE(t.Logged(QString::fromUtf8("Błąd: ")));
    EXPECT_EQ(DumpRuns(t.Page()), QStringList{"Ok@1000,1000#0"});
}

TEST(PdfHostile, FormsThatDrawThemselves)
{
    const QByteArray form = "/Type /XObject /Subtype /Form /BBox [0 0 1 1]";
    struct Case {
        const char* name;
        std::vector<TestObj> objs;
        const char* log;
    } cases[] = {
        {"self", {{6, StreamBody("BT 1 0 0 1 1 1 Tm (F) Tj ET /X1 Do\n\n", form)}}, "draws itself"},
        {"pair", {{6, StreamBody("/X2 Do (F) Tj\n", form)}, {7, StreamBody("/X1 Do\n", form)}}, "draws itself"},
        // Each form draws the next one ten times: 10^12 expansions unless limited.
        {"fan-out",
         {{6, StreamBody(QByteArray("/X2 Do ").repeated(10), form)},
          {7, StreamBody(QByteArray("/X3 Do ").repeated(10), form)},
          {8, StreamBody(QByteArray("/X4 Do ").repeated(10), form)},
          {9, StreamBody(QByteArray("/X5 Do ").repeated(10), form)},
          {10, StreamBody(QByteArray("/X6 Do ").repeated(10), form)},
          {11, StreamBody(QByteArray("/X7 Do ").repeated(10), form)},
          {12, StreamBody(QByteArray("/X8 Do ").repeated(10), form)},
          {13, StreamBody(QByteArray("/X9 Do ").repeated(10), form)},
          {14, StreamBody(QByteArray("/X10 Do ").repeated(10), form)},
          {15, StreamBody(QByteArray("/X11 Do ").repeated(10), form)},
          {16, StreamBody(QByteArray("/X12 Do ").repeated(10), form)},
          {17, StreamBody("(F) Tj\n", form)}},
         "forms drawn on the page"},
    };
    for (const Case& c : cases) {
        QByteArray xo = "/XObject <<";
        for (const TestObj& o : c.objs)
            xo += " /X" + QByteArray::number(o.first - 5) + " " + QByteArray::number(o.first) + " 0 R";
        xo += " >>";
        // (A token that ends the content exactly is not interpreted, hence the second line break.)
        TestImport t = ImportPdf(OnePagePdf("BT /F1 10 Tf 1 0 0 1 10 10 Tm (Ok) Tj ET /X1 Do\n\n", xo, c.objs));
        EXPECT_TRUE(t.error.isEmpty()) << c.name;
        EXPECT_TRUE(t.Logged(c.log)) << c.name << "\n" << t.log.join('\n').toStdString();
        ASSERT_GE(GetTextItemCount(t.Page()), 1) << c.name;
        EXPECT_TRUE(GetTextItem(t.Page(), 0).s.startsWith("Ok")) << c.name;
    }
}

TEST(PdfHostile, DeepNestingAndHugeOperands)
{
    QByteArray deep = "<< /A ";
    for (int i = 0; i < 20000; ++i)
        deep += "<< /A ";
    TestImport t = ImportPdf(OnePagePdf("BT /F1 10 Tf 1 0 0 1 10 10 Tm [(O) -1e300 (k)] TJ ET\n1 0 0 1 1e300 0 cm\n\n", QByteArray(),
                                        {{6, deep}}));
    EXPECT_TRUE(t.error.isEmpty()) << t.error.toStdString();
    EXPECT_TRUE(t.Logged("nesting deeper than"));
    EXPECT_TRUE(t.Logged("Err: TJ offset -1e300 out of range"));
    EXPECT_TRUE(t.Logged("Number out of range"));
    EXPECT_EQ(DumpRuns(t.Page()), QStringList{"Ok@1000,1000#0"});

    // Factors that overflow 64 bits end the page with an error, not a wrong number.
    TestImport o = ImportPdf(OnePagePdf("4000000000 0 0 4000000000 0 0 cm 4000000000 0 0 4000000000 0 0 cm "
                                        "4000000000 0 0 4000000000 0 0 cm BT /F1 10 Tf 1 0 0 1 10 10 Tm (Ok) Tj ET\n\n"));
    EXPECT_TRUE(o.Logged("Err:Integer overflow")) << o.log.join('\n').toStdString();
}

TEST(PdfHostile, PageTreeCycleAndBadObjectStreams)
{
    std::vector<TestObj> objs = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>"},
        {3, "<< /Type /Page /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>"},
        {4, StreamBody(kText)},
        {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"},
        {6, "<< /Type /Pages /Kids [2 0 R 6 0 R] /Count 2 >>"},
        {7, StreamBody("1 0", "/Type /ObjStm /N 1000000 /First 3")},
        {8, StreamBody("1 0", "/Type /ObjStm /N 1 /First 999999")},
    };
    TestImport t = ImportPdf(BuildPdf(objs));
    EXPECT_TRUE(t.Logged("appears twice, not followed"));
    EXPECT_TRUE(t.Logged("/N 1000000 does not fit"));
    EXPECT_TRUE(t.Logged("/First 999999 lies beyond"));
    EXPECT_EQ(t.imp->PagesCount, 1);
    EXPECT_EQ(DumpRuns(t.Page()), QStringList{"Ok@1000,1000#0"});
}

TEST(PdfHostile, TruncatedFilesEndCleanly)
{
    TestPdfWriter w;
    const QByteArray f = w.AddType0Font();
    w.AddPage("BT /" + f + " 12 Tf 1 0 0 1 100 700 Tm " + w.Hex(f, "Ab") + " Tj ET\n");
    TestPdfWriter::BuildOptions o;
    o.flate = true;
    const QByteArray pdf = w.Build(o);
    int errors = 0;
    for (qsizetype cut = 0; cut < pdf.size(); cut += 5) {
        TestImport t = ImportPdf(pdf.left(cut));
        if (!t.error.isEmpty())
            ++errors;
        EXPECT_LE(t.imp->PagesCount, 1);
    }
    SUCCEED() << errors << " cut files raised an error";
}

TEST(PdfHostile, RandomDamageEndsCleanly)
{
    TestPdfWriter w;
    const QByteArray f1 = w.AddType0Font();
    const QByteArray f2 = w.AddSimpleFont();
    w.AddFormXObject("BT /" + f2 + " 9 Tf 1 0 0 1 5 5 Tm (Form) Tj ET\n");
    w.AddPage("q 1 0 0 -1 0 842 cm BT /" + f1 + " 12 Tf 1 0 0 1 100 700 Tm " + w.Hex(f1, QString::fromUtf8("Zażółć")) + " Tj 0 -14 Td [("
              + "A) -1200 (B)] TJ ET Q /Fm1 Do\n");
    TestPdfWriter::BuildOptions o;
    o.xref = TestPdfWriter::Xref::ObjectStreams;
    const QByteArray pdf = w.Build(o);
    QRandomGenerator rng(20260101);
    const char junk[] = "<<>>[]()/\\ 0123456789RobjendstreamTfTjTmDo-.\n\r\0\xFF";
    for (int round = 0; round < 300; ++round) {
        QByteArray bad = pdf;
        const int edits = 1 + int(rng.bounded(8));
        for (int e = 0; e < edits; ++e) {
            const qsizetype at = qsizetype(rng.bounded(quint32(bad.size())));
            switch (rng.bounded(3)) {
            case 0: bad[at] = junk[rng.bounded(quint32(sizeof junk - 1))]; break;
            case 1: bad.remove(at, 1 + qsizetype(rng.bounded(20))); break;
            default: {
                // One draw after the other: as arguments of one call their
                // order would be the compiler's choice, and so the damage.
                const qsizetype len = 1 + qsizetype(rng.bounded(40));
                const qsizetype from = qsizetype(rng.bounded(quint32(bad.size())));
                bad.insert(at, bad.mid(from, len));
                break;
            }
            }
        }
        TestImport t = ImportPdf(bad);
        EXPECT_LE(t.imp->PagesCount, 2) << round;
    }
}

TEST(PdfHostile, ObjectsWithoutLineEndsAreScannedOnce)
{
    // Objects written one after another on one line, without a table: the
    // rebuilding scan finds each "obj" once, and the log of each stays short
    // (a reader that walks back to the line's start for every object, or logs
    // the line up to it, spends the length squared here: seconds for the
    // 1 MB file, hundreds of megabytes of log for the small one).
    const QByteArray object = "1 0 obj << /A [1 2 3] >> endobj ";
    const auto oneLine = [&](qsizetype bytes) { return "%PDF-1.4 " + object.repeated(bytes / object.size()); };
    const qsizetype count = (64 << 10) / object.size();
    TestImport small = ImportPdf(oneLine(64 << 10), 3);
    EXPECT_TRUE(small.Logged("Parsing " + QString::number(count) + " objects...")) << small.error.toStdString();
    qsizetype logged = 0;
    for (const QString& line : small.log)
        logged += line.size();
    EXPECT_LT(logged, 100 * count);
    // The rebuilt entries start at the line's start, where the header stands
    // before the first object: reading it is the header error.
    EXPECT_EQ(small.error, "'%PDF-1.4' is not a valid integer value");

    TestImport big = ImportPdf(oneLine(1 << 20));
    EXPECT_TRUE(big.Logged("Parsing " + QString::number((1 << 20) / object.size()) + " objects..."));
    EXPECT_EQ(big.error, "'%PDF-1.4' is not a valid integer value");

    // With the header on a line of its own every entry is the first object.
    TestImport afterHeader = ImportPdf("%PDF-1.4\n" + object.repeated(count), 3);
    EXPECT_TRUE(afterHeader.Logged(" id=1 offs=9 gen=0 obj << /A [1 2 3] >> endobj 1 0 obj <<..."));
    ASSERT_NE(afterHeader.imp->getObjById(1), nullptr);
    EXPECT_EQ(afterHeader.imp->getObjById(1)->offs, 9);
    // A large first object after a header line: every entry of the line
    // leads to it, and it is read once (read for each, a value without
    // "endobj" cost 5 GB for this 256 KB file, the string half a gigabyte).
    const QByteArray plainObject = "1 0 obj (x) ";
    const qsizetype plainCount = (256 << 10) / plainObject.size();
    const QByteArray longString = "1 0 obj << /A (" + QByteArray(64 << 10, 'x') + ") >> ";
    const qsizetype headers = (64 << 10) / 8;
    const struct {
        QByteArray pdf;
        qsizetype entries;
        qsizetype firstSize; // of the first object's value, or of its dictionary's /A
    } large[] = {
        {"%PDF-1.4\n" + plainObject.repeated(plainCount), plainCount, plainCount * plainObject.size() - 8},
        {"%PDF-1.4\n" + longString + QByteArray("1 0 obj ").repeated(headers), headers + 1, (64 << 10) + 2},
    };
    for (const auto& c : large) {
        TestImport t = ImportPdf(c.pdf, 3);
        ASSERT_EQ(t.imp->getObjCount(), c.entries);
        const TPDFel& first = t.imp->xArray().front();
        int idx = 0;
        EXPECT_EQ(first.typ == 0 ? first.Value.size() : GetDicValue(&first, "A", idx).size(), c.firstSize);
        EXPECT_EQ(t.imp->getObjById(1), &first);
        EXPECT_TRUE(t.Logged("obj pos[" + QString::number(c.entries - 1) + "] offs=9 is obj pos[0], not read again"));
        for (const TPDFel& o : t.imp->xArray())
            ASSERT_TRUE(&o == &first || (o.Value.isEmpty() && o.DicArray.empty()));
    }

    // The same objects one a line are each their own entry.
    QByteArray lines = "%PDF-1.4\n";
    for (qsizetype k = 1; k <= count; ++k)
        lines += QByteArray::number(k) + " 0 obj << /A [1 2 3] >> endobj\n";
    TestImport plain = ImportPdf(lines, 3);
    EXPECT_TRUE(plain.Logged("Parsing " + QString::number(count) + " objects..."));
    ASSERT_NE(plain.imp->getObjById(count), nullptr);
    EXPECT_EQ(plain.imp->getObjById(count)->offs, lines.lastIndexOf("\n" + QByteArray::number(count) + " 0 obj") + 1);
}

} // namespace
