// Readers over hostile shapes of input beside their plain forms, at several
// sizes: each pair must grow alike, linearly (bytes_per_second about constant
// along a row, and the "BigO" line of each family about N):
// - PDF, without a table (rebuilt by scanning), read from memory with every
//   log line formatted as the fuzz target reads: dictionary objects written
//   one after another without line ends, beside the same objects one a line;
//   plain objects without "endobj" after a header line (every entry reads the
//   first, whose value runs to the end), beside plain objects one a line;
// - XML: one element with all the attributes, and elements of ten attributes
//   each with a name of its own (both refused before parsing), beside elements
//   of ten attributes whose names repeat;
// - EPP: one long line read in pieces of 1 to 7 bytes, beside the same bytes
//   with a line end every 100 bytes.
// Run: build/bench/hostile_shapes_bench
#include "bench/bench_main.h"
#include "common/xmldoc.h"
#include "core/qzerror.h"
#include "pdf/pdfimp.h"
#include "vat_import/epp_reader.h"

#include <QBuffer>

namespace {

// --- PDF

enum class PdfShape { DictsOnOneLine, DictsOneALine, ValuesWithoutEndobj, ValuesOneALine };

QByteArray PdfObjects(qsizetype bytes, PdfShape shape)
{
    QByteArray pdf = shape == PdfShape::DictsOnOneLine ? "%PDF-1.4 " : "%PDF-1.4\n";
    pdf.reserve(bytes + 64);
    for (int k = 1; pdf.size() < bytes; ++k) {
        switch (shape) {
        case PdfShape::DictsOnOneLine: pdf += "1 0 obj << /A [1 2 3] >> endobj "; break;
        case PdfShape::DictsOneALine: pdf += "1 0 obj << /A [1 2 3] >> endobj\n"; break;
        case PdfShape::ValuesWithoutEndobj: pdf += "1 0 obj (x) "; break;
        case PdfShape::ValuesOneALine: pdf += QByteArray::number(k) + " 0 obj (x) endobj\n"; break;
        }
    }
    return pdf;
}

void Pdf(benchmark::State& state, PdfShape shape)
{
    const QByteArray pdf = PdfObjects(state.range(0) << 10, shape);
    for (auto _ : state) {
        TPDFimp imp;
        imp.LogLevel = 7;
        qint64 logged = 0;
        imp.LogCallback = [&logged](const QString& line) { logged += line.size(); };
        try {
            imp.ImportFromMemory(pdf, false, false, QStringLiteral("bench"));
        } catch (const QzError&) {
        }
        benchmark::DoNotOptimize(logged);
    }
    state.SetBytesProcessed(state.iterations() * pdf.size());
    state.SetComplexityN(pdf.size());
}

// --- XML

// Elements of `perElement` attributes; with `distinct` every attribute has
// a name of its own, else the names repeat from element to element.
QByteArray XmlAttributes(qsizetype bytes, int perElement, bool distinct)
{
    QByteArray xml = "<?xml version=\"1.0\"?><R>";
    xml.reserve(bytes + 64);
    int k = 0;
    while (xml.size() < bytes) {
        xml += "<D";
        for (int a = 0; a < perElement && xml.size() < bytes; ++a, ++k)
            xml += " a" + QByteArray::number(distinct ? k : a) + "=\"1\"";
        xml += "/>";
    }
    return xml + "</R>";
}

enum class XmlShape { OneElement, DistinctNames, Plain };

void Xml(benchmark::State& state, XmlShape shape)
{
    const QByteArray xml = XmlAttributes(state.range(0) << 10, shape == XmlShape::OneElement ? INT_MAX : 10,
                                         shape != XmlShape::Plain);
    for (auto _ : state) {
        TXmlDoc doc;
        try {
            doc.LoadBytes(xml, QStringLiteral("bench.xml"));
        } catch (const QzError&) {
        }
    }
    state.SetBytesProcessed(state.iterations() * xml.size());
    state.SetComplexityN(xml.size());
}

// --- EPP

// A device that hands over one to seven bytes a call.
class SmallPieces : public QBuffer {
protected:
    qint64 readData(char* data, qint64 maxlen) override
    {
        return QBuffer::readData(data, qMin<qint64>(maxlen, 1 + calls_++ % 7));
    }

private:
    qint64 calls_ = 0;
};

void Epp(benchmark::State& state, bool oneLine)
{
    QByteArray bytes = "[INFO]\r\n";
    const qsizetype size = state.range(0) << 10;
    while (bytes.size() < size)
        bytes += oneLine ? QByteArray(100, 'x') : QByteArray(98, 'x') + "\r\n";
    bytes += "\r\n";
    for (auto _ : state) {
        SmallPieces in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(TEppCzytnik::Dekoduj(in, 7));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.SetComplexityN(bytes.size());
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int kb : {128, 512, 1024, 4096})
        b->Arg(kb);
    b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

BENCHMARK_CAPTURE(Pdf, DictsOnOneLine, PdfShape::DictsOnOneLine)->Apply(Sizes);
BENCHMARK_CAPTURE(Pdf, DictsOneALine, PdfShape::DictsOneALine)->Apply(Sizes);
BENCHMARK_CAPTURE(Pdf, ValuesWithoutEndobj, PdfShape::ValuesWithoutEndobj)->Apply(Sizes);
BENCHMARK_CAPTURE(Pdf, ValuesOneALine, PdfShape::ValuesOneALine)->Apply(Sizes);
BENCHMARK_CAPTURE(Xml, AllAttributesOnOneElement, XmlShape::OneElement)->Apply(Sizes);
BENCHMARK_CAPTURE(Xml, EveryAttributeNameDistinct, XmlShape::DistinctNames)->Apply(Sizes);
BENCHMARK_CAPTURE(Xml, TenNamesRepeated, XmlShape::Plain)->Apply(Sizes);
BENCHMARK_CAPTURE(Epp, OneLineInSmallPieces, true)->Apply(Sizes);
BENCHMARK_CAPTURE(Epp, LinesOf100InSmallPieces, false)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv)
{
    return RunQzBenchmarks(argc, argv);
}
