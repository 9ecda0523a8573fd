// The logistic label's ZPL program with random field data: no data byte "^"
// or "~" may reach the program unescaped, so the program holds exactly the
// format's own commands whatever the data.
#include "trade/barcodes/etykieta.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList parts = s.split(QChar(0));
    TEtykietaLogistyczna e(800, 600, 203, 400);
    e.AddTxtField(1, 10, 10, 30, 30, "t", "", parts.value(0));
    e.AddLabeledTxtField(1, 10, 10, 20, 20, parts.value(1), 30, 30, "c", "", parts.value(2));
    e.AddBarcodeField(1, 10, 10, 0, 100, 30, 30, "b", parts.value(3), parts.value(4));
    TEtykietaLogistyczna empty(800, 600, 203, 400);
    const QString base = empty.GetZPLCode();
    const QString z = e.GetZPLCode();
    // Everything between ^FD and ^FS is data: no ^ or ~ in it.
    qsizetype i = 0;
    int fields = 0;
    while ((i = z.indexOf("^FD", i)) >= 0) {
        const qsizetype end = z.indexOf("^FS", i + 3);
        if (end < 0)
            __builtin_trap();
        const QStringView f = QStringView(z).mid(i + 3, end - i - 3);
        if (f.contains(u'^') || f.contains(u'~'))
            __builtin_trap();
        ++fields;
        i = end;
    }
    if (z.count(u'~') != base.count(u'~') || z.count("^XZ") != 2 || fields < 3)  // a bar code no set can take has no symbol field
        __builtin_trap();
    return 0;
}
