#include "common/conversions.h"

#include "common/core/log.h"
#include "common/core/textutils.h"

namespace {

// The strict text-to-integer conversion: optional leading blanks and sign,
// then decimal digits only.
int StrictInt(const QString& s)
{
    int i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool ok = false;
    const QString t = s.mid(i);
    const int v = (!t.isEmpty() && !t.contains(' ') && !t.contains('.')) ? t.toInt(&ok, 10) : 0;
    if (!ok)
        throw QzConvertError("'" + s + "' nie jest poprawną liczbą całkowitą");
    return v;
}

}  // namespace

QDateTime DateTimeFromPositions(const QString& text)
{
    const int y = StrictInt(text.mid(0, 4));
    const int mo = StrictInt(text.mid(5, 2));
    const int d = StrictInt(text.mid(8, 2));
    const int h = StrictInt(text.mid(11, 2));
    const int mi = StrictInt(text.mid(14, 2));
    const int s = StrictInt(text.mid(17, 2));
    const QDate date(y, mo, d);
    if (y < 1 || !date.isValid())
        throw QzConvertError("Nieprawidłowa data");
    const QTime time(h, mi, s, 0);
    if (!time.isValid())
        throw QzConvertError("Nieprawidłowy czas");
    return QDateTime(date, time);
}

QString DAOD(const QString& text)
{
    try {
        const QDateTime dt = DateTimeFromPositions(text);
        const qint64 days = QDate(1899, 12, 30).daysTo(dt.date());
        const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
        // Before 30 December 1899 the day count is negative and the time of day still counts away from zero.
        const double serial = (days < 0 ? double(days) - frac : double(days) + frac) + 36161;
        return FloatToStr(serial, FmtDot);
    } catch (const QzError& e) {
        LogToFile("DAOD.Err: (" + text + ") " + e.Message());
        return QString();
    }
}
