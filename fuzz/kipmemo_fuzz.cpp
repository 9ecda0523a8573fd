// The payout-category memo reader: a line split at "|" and written again.
#include "mail_crm/payroll.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& line : text.split('\n')) {
        TKipMemoLinia l;
        const int n = CzytajKipMemo(line, l);
        if (n < 0 || n > 255)
            __builtin_trap();
        // Whatever a line held, the fields read write and read back the same.
        TKipMemoLinia back;
        CzytajKipMemo(KipMemoTekst(l), back);
        if (back.lplId != l.lplId || back.nazwa != l.nazwa || back.praId != l.praId || back.katId != l.katId ||
            back.katOpis != l.katOpis)
            __builtin_trap();
    }
    return 0;
}
