// libFuzzer target: the invoice parsers over whatever the PDF reader makes of
// arbitrary bytes. The factory picks a parser, and then every one of the six
// parsers reads every page (not only the recognised one), so each parser meets
// layouts it was never meant for. Nothing may crash, hang or grow without bound.
#include "core/qzerror.h"
#include "pdf/pdfimp.h"
#include "pdf/pdfparser.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TPDFimp imp;
    imp.LogCallback = [](const QString&) {};
    try {
        imp.ImportFromMemory(bytes, false, false, QStringLiteral("fuzz"));
    } catch (const QzError&) {
        return 0;
    }
    TPDFParserFactory factory;
    // Unsigned, so that the sum wraps: positions may be any value of their type.
    quint64 sink = quint64(factory.IdentyfyAndCreatePDFParser(imp)->GetType().size());
    const PPDFParser parsers[] = {factory.Create_GetEntra_Parser(), factory.Create_WsMWroc_Parser(),
                                  factory.Create_n3Net_Parser(),    factory.Create_Play_Parser(),
                                  factory.Create_Kmd_Parser(),      factory.Create_TauronMulti_Parser()};
    for (const PPDFParser& p : parsers) {
        for (int k = 1; k <= imp.PagesCount && k <= 50; ++k) {
            const TTextDocument d = p->GetDocument(imp, k);
            sink += d.hdr.nr_dok.s.size() + d.hdr.sprz_nrkonta.s.size();
            for (const TPozDok& row : d.poz)
                for (const TTextItem& c : row)
                    sink += quint64(c.s.size()) + quint64(c.x);
        }
    }
    volatile quint64 keep = sink;
    (void)keep;
    return 0;
}
