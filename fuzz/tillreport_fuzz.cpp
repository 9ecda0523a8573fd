// The six-line TXT till report reader: code-page detection, the line count,
// the store number, amounts with "," or "." and the report date; no database.
#include "cash/shop/shopsales.h"
#include "cash/shop/tillreport.h"

#include <QDateTime>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList linie;
    const bool szesc = LinieRaportuTxt(bytes, linie);
    int n = szesc ? 1 : 0;
    for (const QString& l : linie) {
        double v = 0;
        n += KwotaZTekstu(l, v) ? 1 : 0;
        QDateTime d;
        n += DataZTekstu(l, d) ? 1 : 0;
        n += NumerSklepuTxt(l) > 0 ? 1 : 0;
        n += int(NazwaPoImporcie(l, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5))).size());
    }
    return n < 0 ? 1 : 0;
}
