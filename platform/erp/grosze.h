#pragma once
// Amounts kept to the grosz.
#include "platform/erp/oledecimal.h"

#include <QString>
#include <cmath>

// Whether an amount read from its text as a currency (four decimals kept)
// holds a part of a grosz: among the decimals kept, or a digit past them
// that the reading rounded away ("12.34001"). Books and registers are kept
// to the grosz, so such an amount is refused, never rounded.
inline bool CzescGrosza(const QString& tekst, TCurrency odczytana)
{
    if (odczytana % 100 != 0)
        return true;
    const QString t = QString(tekst.trimmed()).replace(u',', u'.');
    if (t.contains(u'e', Qt::CaseInsensitive))
        return std::fabs(t.toDouble() * 10000.0 - double(odczytana)) > 1e-2;
    if (const qsizetype kropka = t.indexOf(u'.'); kropka >= 0)
        for (qsizetype i = kropka + 3; i < t.size(); ++i)
            if (t[i] != u'0')
                return true;
    return false;
}
