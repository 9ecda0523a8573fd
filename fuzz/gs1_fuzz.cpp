// The GS1 element-string parser: any text, every pass consuming input and
// every value no longer than its element allows.
#include "trade/barcodes/gs1iz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString s = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TIZList l;
    l.ParseStr(MasterIZList(), s);
    if (l.Items.size() > s.size())
        __builtin_trap();
    for (const TIZ& r : l.Items)
        if (r.Kod.size() > 99 || r.IZ.size() > 4)
            __builtin_trap();
    return 0;
}
