// The Code 128 encoder and its drawing: random data with the GS1 and FNC
// flags, drawn at random module widths onto a small picture.
#include "trade/barcodes/code128.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t flags = data[0];
    const double module = 0.25 + (data[1] % 40) / 8.0;
    const QByteArray text(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
    QString log;
    const Code128Symbol sym = Code128Encode(text, flags & 1, flags & 2, log);
    if (sym.ok) {
        if (sym.values.back() != 106 || sym.values.size() < 3)
            __builtin_trap();
        for (int v : sym.values)
            if (v < 0 || v > 106)
                __builtin_trap();
    }
    QImage img;
    const int w = DrawCode128(img, QSize(64 + (flags >> 2), 20), 1, false, module, 10, flags & 8 ? 3 : 0, flags & 16,
                              "", 8, flags & 2, text, flags & 1, flags & 32, log);
    if (!sym.ok && w != 0)
        __builtin_trap();
    return 0;
}
