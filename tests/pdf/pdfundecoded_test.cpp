// Streams the reader does not decode (filter chains with anything but Flate,
// and every stream of an encrypted file) must never be read as page text: the
// reader logs them at level 1 with their object number and filter names and a
// page made only of them has no runs, so an invoice parser finds nothing
// instead of matching on garbage.
#include "pdf/pdfimp.h"
#include "pdf/pdftext.h"
#include "tests/pdf/pdftestutil.h"
#include "tests/pdf/pdfwriter.h"

#include <QFile>
#include <gtest/gtest.h>

QString FixturePath(const QString& relative); // tests/testsupport.h

namespace {

const QByteArray kContent = "BT /F1 12 Tf 1 0 0 1 100 700 Tm (Faktura VAT nr 7/2025) Tj ET\n"
                            "BT /F1 12 Tf 1 0 0 1 100 680 Tm (Razem do zaplaty 123,00) Tj ET\n";

QString AllRunText(const TPDFel* page)
{
    QString all;
    for (int i = 0; i < GetTextItemCount(page); ++i)
        all += GetTextItem(page, i).s + "\n";
    return all;
}

// The lines that name an object that was not read.
QStringList NotReadLines(const TestImport& t)
{
    QStringList out;
    for (const QString& l : t.log)
        if (l.contains(" not read: "))
            out << l;
    return out;
}

struct FilterCase {
    const char* name;
    QList<QByteArray> filters;
    bool decoded;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class FilterChain : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterChain, OnlyFlateChainsAreReadAsPageText)
{
    const FilterCase& fc = GetParam();
    TestPdfWriter w;
    w.AddSimpleFont();
    TestPdfWriter::PageOptions po;
    po.contentFilters = {fc.filters};
    w.AddPage(kContent, po);
    const QByteArray pdf = w.Build();

    TestImport t = ImportPdf(pdf);
    ASSERT_TRUE(t.error.isEmpty()) << t.error.toStdString();
    ASSERT_EQ(t.imp->PagesCount, 1);
    const qint64 contId = t.imp->PDFPages()[0].ContentsObjId;
    PPDFEL page = t.Page();
    ASSERT_NE(page, nullptr);
    const QString text = AllRunText(page);
    if (fc.decoded) {
        EXPECT_EQ(GetTextItemCount(page), 2) << text.toStdString();
        EXPECT_TRUE(text.contains("Faktura VAT nr 7/2025"));
        EXPECT_TRUE(NotReadLines(t).isEmpty()) << NotReadLines(t).join('\n').toStdString();
        return;
    }
    EXPECT_EQ(GetTextItemCount(page), 0) << text.toStdString();
    EXPECT_EQ(GetTextFieldCount(page), 0);
    const QStringList lines = NotReadLines(t);
    ASSERT_EQ(lines.size(), 1) << t.log.join('\n').toStdString();
    EXPECT_EQ(lines[0], "[1] Err: obj[" + QString::number(contId) + "] page content not read: filters ["
                            + QString::fromLatin1(fc.filters.join(", ")) + "], only FlateDecode is decoded");
    // Whatever the stream holds (encoded or, for LZW here, the plain operators)
    // reaches no run.
    const int at = pdf.indexOf("stream\n", pdf.indexOf(QByteArray::number(contId) + " 0 obj")) + 7;
    const QByteArray raw = pdf.mid(at, 12);
    EXPECT_FALSE(text.contains(QString::fromLatin1(raw))) << raw.toStdString();
    EXPECT_FALSE(text.contains("Faktura"));
}

INSTANTIATE_TEST_SUITE_P(
    Filters, FilterChain,
    ::testing::Values(FilterCase{"Ascii85ThenFlate", {"ASCII85Decode", "FlateDecode"}, false},
                      FilterCase{"Ascii85", {"ASCII85Decode"}, false},
                      FilterCase{"AsciiHex", {"ASCIIHexDecode"}, false},
                      // The data is left as plain operators: read as such they would give the text.
                      FilterCase{"Lzw", {"LZWDecode"}, false},
                      FilterCase{"FlateThenDct", {"FlateDecode", "DCTDecode"}, false},
                      FilterCase{"Flate", {"FlateDecode"}, true},
                      FilterCase{"FlateTwice", {"FlateDecode", "FlateDecode"}, true}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// A page whose content is an array: the decoded parts are read, the others
// are logged and left out; a form drawn with such a filter adds nothing.
TEST(PdfUndecoded, MixedContentPartsAndFormKeepOnlyDecodedText)
{
    TestPdfWriter w;
    w.AddSimpleFont();
    const QByteArray fm = w.AddFormXObject("BT /F1 10 Tf 1 0 0 1 5 5 Tm (Z formularza) Tj ET");
    TestPdfWriter::PageOptions po;
    po.resources = TestPdfWriter::Resources::Inline;
    po.contentParts = {"BT /F1 12 Tf 1 0 0 1 100 700 Tm (Widoczny) Tj ET\n",
                       "BT /F1 12 Tf 1 0 0 1 100 600 Tm (Ukryty) Tj ET\n",
                       "q 1 0 0 1 50 50 cm /" + fm + " Do Q\n"};
    po.contentFilters = {{}, {"ASCII85Decode", "FlateDecode"}, {}};
    w.AddPage("", po);
    // The form's stream, written as plain operators, is declared LZW: read
    // as it stands it would give its text.
    const int formNum = w.FormObject(fm);
    w.SetStreamFilters(formNum, {"LZWDecode"});
    const QByteArray pdf = w.Build();

    TestImport t = ImportPdf(pdf);
    ASSERT_TRUE(t.error.isEmpty()) << t.error.toStdString();
    PPDFEL page = t.Page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(AllRunText(page), "Widoczny\n") << t.log.join('\n').toStdString();
    const QStringList lines = NotReadLines(t);
    ASSERT_EQ(lines.size(), 2) << t.log.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains("page content not read: filters [ASCII85Decode, FlateDecode]")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "[1] Err: obj[" + QString::number(formNum) + "] form not read: filters [LZWDecode], only FlateDecode is decoded");
}

// An encrypted file written by the tests' writer: plain content streams, but
// /Encrypt in the trailer means their bytes are cipher text.
TEST(PdfUndecoded, EncryptedWriterFileGivesPagesWithoutRuns)
{
    for (TestPdfWriter::Xref xref : {TestPdfWriter::Xref::Table, TestPdfWriter::Xref::ObjectStreams}) {
        TestPdfWriter w;
        w.AddSimpleFont();
        w.AddPage(kContent);
        w.AddPage(kContent);
        const int enc = w.AddObject("<< /Filter /Standard /V 1 /R 2 /O <00> /U <00> /P -4 >>");
        TestPdfWriter::BuildOptions bo;
        bo.xref = xref;
        bo.trailerExtra = "/Encrypt " + QByteArray::number(enc) + " 0 R /ID [<0102> <0102>]";
        TestImport t = ImportPdf(w.Build(bo));
        ASSERT_TRUE(t.error.isEmpty()) << t.error.toStdString();
        EXPECT_TRUE(t.imp->Encrypted());
        EXPECT_TRUE(t.Logged("[1] Err: the file is encrypted (/Encrypt in the trailer); its streams are not read"))
            << t.log.join('\n').toStdString();
        if (xref == TestPdfWriter::Xref::ObjectStreams)
            continue; // the page objects sit in an encrypted object stream: no pages to read
        ASSERT_EQ(t.imp->PagesCount, 2);
        for (int k = 1; k <= 2; ++k) {
            EXPECT_EQ(GetTextItemCount(t.Page(k)), 0) << AllRunText(t.Page(k)).toStdString();
            const QString id = QString::number(t.imp->PDFPages()[size_t(k - 1)].ContentsObjId);
            EXPECT_TRUE(t.Logged("[1] Err: obj[" + id + "] page content not read: the file is encrypted, filters []"))
                << t.log.join('\n').toStdString();
        }
    }
}

// The same file as the reader's LibreOffice fixture, encrypted by qpdf with its
// streams uncompressed (see tests/fixtures/pdf/make_fixtures.sh).
TEST(PdfUndecoded, QpdfEncryptedFixtureGivesNoRuns)
{
    const QString path = FixturePath("pdf/undecoded/lo_faktura_encrypted.pdf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    TestImport t = ImportPdf(f.readAll());
    ASSERT_TRUE(t.error.isEmpty()) << t.error.toStdString();
    EXPECT_TRUE(t.imp->Encrypted());
    EXPECT_TRUE(t.Logged("[1] Err: the file is encrypted (/Encrypt in the trailer); its streams are not read"));
    ASSERT_EQ(t.imp->PagesCount, 2);
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(GetTextItemCount(t.Page(k)), 0) << AllRunText(t.Page(k)).toStdString();
        const QString id = QString::number(t.imp->PDFPages()[size_t(k - 1)].ContentsObjId);
        EXPECT_TRUE(t.Logged("[1] Err: obj[" + id + "] page content not read: the file is encrypted"))
            << t.log.join('\n').toStdString();
    }
}

} // namespace
