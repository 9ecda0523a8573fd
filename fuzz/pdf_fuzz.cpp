// libFuzzer target: the PDF reader over arbitrary bytes held in memory.
// Import may refuse a file with QzError; anything else (a crash, a sanitizer
// report, a hang, unbounded memory) is a fault of the reader.
#include "core/qzerror.h"
#include "pdf/pdfimp.h"
#include "pdf/pdftext.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TPDFimp imp;
    // The length picks the options, so that each input always takes the same
    // paths: odd lengths format every log line (the log code is fuzzed too),
    // and every second pair of lengths reads with reversed y.
    imp.LogLevel = (size & 1) ? 7 : 1;
    qint64 logBytes = 0;
    imp.LogCallback = [&logBytes](const QString& line) { logBytes += line.size(); };
    const bool reverseY = (size & 2) != 0;
    try {
        imp.ImportFromMemory(bytes, false, reverseY, QStringLiteral("fuzz"));
    } catch (const QzError&) {
        return 0;
    }
    // What the invoice parsers read afterwards.
    // Unsigned, so that the sum wraps: positions may be any value of their type.
    quint64 sink = quint64(logBytes);
    for (int k = 1; k <= imp.PagesCount; ++k) {
        PPDFEL page = imp.PageContent(k);
        const int runs = GetTextItemCount(page);
        for (int i = 0; i < runs; ++i) {
            TTextItem t = GetTextItem(page, i);
            sink += quint64(t.x) + quint64(t.y) + quint64(t.s.size());
        }
        const int fields = GetTextFieldCount(page);
        for (int i = 0; i < fields; ++i) {
            TTextItem f = GetTextField(page, i);
            sink += imp.getSubField(f.s, 1).size();
        }
        sink += FindTextItemNear(page, QStringLiteral("Faktura"), 0, 0, 100000, 100000).idx;
        sink += FindTextFieldContaining(page, QStringLiteral("VAT")).idx;
    }
    volatile quint64 keep = sink;
    (void)keep;
    return 0;
}
