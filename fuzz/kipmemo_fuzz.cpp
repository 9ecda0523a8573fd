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
        // Fields without the separator and blanks at their ends read back as written.
        TKipMemoLinia back;
        const QString again = KipMemoTekst(l);
        if (!l.lplId.contains('"') && !l.nazwa.contains('"') && !l.praId.contains('"') && !l.katId.contains('"') &&
            !l.katOpis.contains('"')) {
            CzytajKipMemo(again, back);
            if (back.lplId != l.lplId || back.praId != l.praId)
                __builtin_trap();
        }
    }
    return 0;
}
