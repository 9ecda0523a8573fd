// The allowance line reader of the payroll import: field split, the
// "YYYY-MM-DD" date, the "." amount and the month end.
#include "mail_crm/payroll.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TLiniaDodatku l;
    QString blad;
    if (CzytajLinieDodatku(line, l, blad)) {
        // A line read has a date, and its month end lies in the same month, at its last moment.
        if (!l.data.isValid() || l.koniec.date().month() != l.data.month() || l.koniec.date() < l.data ||
            l.koniec.time().msec() != 999)
            __builtin_trap();
    } else if (blad.isEmpty()) {
        __builtin_trap();
    }
    TCurrency c = 0;
    CzytajKwote(line, c);
    return 0;
}
