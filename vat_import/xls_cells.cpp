/*
 * Turns sheet cell texts into amounts and dates: amounts take a comma as the decimal point, and a
 * date is split at the first separator found.
 */
#include "vat_import/xls_cells.h"

#include "core/qzerror.h"
#include "vat_import/vatr_format.h"

namespace xlscells {

TCurrency KwotaZTekstu(const QString& text)
{
    QString t = text;
    t.replace(',', '.');
    return CurrencyFromDotText(t);
}

QDate TekstNaDate(const QString& text)
{
    int p1 = -1;
    QChar sep;
    // The separator is the first of ".", "-" and "/" found in the text, tried in that order, and
    // the second separator must be the same character.
    for (QChar c : {QChar('.'), QChar('-'), QChar('/')}) {
        const int p = int(text.indexOf(c));
        if (p >= 0) {
            p1 = p;
            sep = c;
            break;
        }
    }
    if (p1 < 0)
        return kBrakDaty;
    const int p2 = int(text.indexOf(sep, p1 + 1));
    if (p2 < 0)
        return kBrakDaty;
    const QString a = text.left(p1), b = text.mid(p1 + 1, p2 - p1 - 1), c = text.mid(p2 + 1);
    QString rok, mies, dzien;
    // A four-digit part first means year-month-day, last means day-month-year: "05.03.2014" gives
    // day 5, month 3, year 2014.
    if (a.size() == 4) {
        rok = a;
        mies = b;
        dzien = c;
    } else if (c.size() == 4) {
        rok = c;
        mies = b;
        dzien = a;
    } else {
        return kBrakDaty;
    }
    bool ok = false;
    int y = rok.toInt(&ok);
    // An unreadable year becomes 1900 so the check below returns kBrakDaty, as a real year 1900
    // also does.
    if (!ok)
        y = 1900;
    int m = mies.toInt(&ok);
    if (!ok)
        m = 0;
    int d = dzien.toInt(&ok);
    if (!ok)
        d = 0;
    if (y == 1900 || m < 1 || m > 12 || d < 1 || d > 31)
        return kBrakDaty;
    // 31.02.2014 passes the 1..31 range check, so it reaches here and throws.
    const QDate r(y, m, d);
    if (!r.isValid())
        throw QzError("'" + text + "' nie jest poprawną datą", "EConvertError");
    return r;
}

}  // namespace xlscells
