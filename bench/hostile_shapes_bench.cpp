// Readers over hostile shapes of input beside their plain forms, at several
// sizes: each pair must grow alike, linearly (bytes_per_second about constant
// along a row, and the "BigO" line of each family about N):
// - PDF: objects written one after another without line ends and no table
//   (the table rebuilt by scanning), beside the same objects one a line; read
//   from memory with every log line formatted, as the fuzz target reads;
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

const QByteArray kObject = "1 0 obj << /A [1 2 3] >> endobj ";

QByteArray PdfObjects(qsizetype bytes, bool lineEnds)
{
    QByteArray pdf = "%PDF-1.4 ";
    pdf.reserve(bytes + 64);
    while (pdf.size() < bytes) {
        pdf += kObject;
        if (lineEnds)
            pdf += '\n';
    }
    return pdf;
}

void Pdf(benchmark::State& state, bool lineEnds)
{
    const QByteArray pdf = PdfObjects(state.range(0) << 10, lineEnds);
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

BENCHMARK_CAPTURE(Pdf, ObjectsOnOneLine, false)->Apply(Sizes);
BENCHMARK_CAPTURE(Pdf, ObjectsOneALine, true)->Apply(Sizes);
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
