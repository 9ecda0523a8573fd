/*
 * Writes dates and times as fixed-width text by placing digits straight into a buffer, converts
 * them to and from day numbers counted from 1899-12-30, reads the local time now and parses
 * ISO-shaped text digit by digit. The only shared state is the cached minute and UTC offset in
 * TerazLokalnieMs, which TerazLokalnie splits into a day and a time of day.
 */
#include "core/datyczas.h"

#include <atomic>
#include <cmath>

namespace {

constexpr qint64 kMsDnia = 86400000;

QDate Poczatek()
{
    return QDate(1899, 12, 30);
}

// `width` digits of `v` at `at` (the fields of a date and time).
void Cyfry(char* buf, int at, int v, int width)
{
    // Fills from the right and drops digits beyond width: v 7 with width 2 gives "07"; callers
    // pass only non-negative values.
    for (int i = width - 1; i >= 0; --i, v /= 10)
        buf[at + i] = char('0' + v % 10);
}

// "yyyy-MM-dd" of a day of the years 0..9999 into its first 10 bytes.
void CyfryDaty(char* buf, int y, int mo, int d)
{
    Cyfry(buf, 0, y, 4);
    buf[4] = '-';
    Cyfry(buf, 5, mo, 2);
    buf[7] = '-';
    Cyfry(buf, 8, d, 2);
}

}  // namespace

QString TekstDaty(const QDate& dzien)
{
    if (!dzien.isValid())
        return QString();
    int y = 0, mo = 0, d = 0;
    dzien.getDate(&y, &mo, &d);
    // Only years 0 to 9999 fit the four digit places; others go through Qt's formatter.
    if (y < 0 || y > 9999)
        return dzien.toString(u"yyyy-MM-dd");
    char buf[10];
    CyfryDaty(buf, y, mo, d);
    return QString::fromLatin1(buf, 10);
}

QString TekstDatyCzasu(const QDate& dzien, const QTime& czasPodany)
{
    if (!dzien.isValid())
        return QString();
    const QTime czas = czasPodany.isValid() ? czasPodany : QTime(0, 0);
    int y = 0, mo = 0, d = 0;
    dzien.getDate(&y, &mo, &d);
    if (y < 0 || y > 9999)
        return QDateTime(dzien, czas, Qt::UTC).toString(u"yyyy-MM-dd HH:mm:ss.zzz");
    char buf[23];
    CyfryDaty(buf, y, mo, d);
    buf[10] = ' ';
    Cyfry(buf, 11, czas.hour(), 2);
    buf[13] = ':';
    Cyfry(buf, 14, czas.minute(), 2);
    buf[16] = ':';
    Cyfry(buf, 17, czas.second(), 2);
    buf[19] = '.';
    Cyfry(buf, 20, czas.msec(), 3);
    return QString::fromLatin1(buf, 23);
}

QString TekstDatyCzasu(const QDateTime& dt)
{
    if (!dt.isValid())
        return QString();
    return TekstDatyCzasu(dt.date(), dt.time());
}

double LiczbaDatyCzasu(const QDate& dzien, const QTime& czas)
{
    if (!dzien.isValid())
        return 0;
    // 1900-01-01 12:00 is 2 days plus 0.5, so 2.5; an invalid time adds nothing.
    const qint64 dni = Poczatek().daysTo(dzien);
    const double ulamek = czas.isValid() ? czas.msecsSinceStartOfDay() / double(kMsDnia) : 0.0;
    return dni < 0 ? double(dni) - ulamek : double(dni) + ulamek;
}

bool DataCzasZLiczby(double liczba, QDate& dzien, QTime& czas)
{
    dzien = QDate();
    czas = QTime();
    // Years 1..9999: from -693593 to 2958465.99999...
    if (!std::isfinite(liczba) || liczba <= -693594.0 || liczba >= 2958466.0)
        return false;
    const double cale = std::trunc(liczba);
    // The fraction is taken without sign: -1.25 gives day -1, 1899-12-29, with 21600000 ms, 06:00.
    qint64 ms = std::llround(std::fabs(liczba - cale) * double(kMsDnia));
    qint64 dni = qint64(cale);
    if (ms >= kMsDnia) {  // rounded up to the next midnight, away from zero as the fraction counts
        ms -= kMsDnia;
        dni += liczba < 0 ? -1 : 1;
    }
    const QDate d = Poczatek().addDays(dni);
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        return false;
    dzien = d;
    czas = QTime::fromMSecsSinceStartOfDay(int(ms));
    return true;
}

qint64 TerazLokalnieMs()
{
    // The minute and its offset (seconds, biased to stay positive) in one
    // word, so that threads read them together.
    constexpr qint64 kBias = qint64(1) << 19;
    // The low 20 bits hold the offset plus 2^19 seconds and the rest the minute, so an offset of
    // 3600 is stored as 527888. The starting -1 never matches a minute, so the first call asks the
    // system.
    static std::atomic<qint64> zapamietane{-1};
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    const qint64 m = utc >= 0 ? utc / 60000 : -1;
    const qint64 z = zapamietane.load(std::memory_order_relaxed);
    qint64 offS;
    // Relaxed order is enough because the pair sits in one word, and a race only makes another
    // thread ask the system again; before 1970 (m is -1) nothing is cached.
    if (m >= 0 && z >= 0 && (z >> 20) == m) {
        offS = (z & ((qint64(1) << 20) - 1)) - kBias;
    } else {
        offS = QDateTime::fromMSecsSinceEpoch(utc, Qt::LocalTime).offsetFromUtc();
        if (m >= 0)
            zapamietane.store((m << 20) | (offS + kBias), std::memory_order_relaxed);
    }
    return utc + offS * 1000;
}

void TerazLokalnie(QDate& dzien, QTime& czas)
{
    const qint64 ms = TerazLokalnieMs();
    // Rounds toward minus infinity before 1970: ms -1 gives day -1, 1969-12-31, and 86399999 ms,
    // 23:59:59.999.
    const qint64 dni = ms >= 0 ? ms / kMsDnia : (ms - kMsDnia + 1) / kMsDnia;
    dzien = QDate(1970, 1, 1).addDays(dni);
    czas = QTime::fromMSecsSinceStartOfDay(int(ms - dni * kMsDnia));
}

bool DataCzasIsoZTekstu(QStringView t, QDate& dzien, QTime& czas)
{
    const qsizetype n = t.size();
    // Lengths of a date, then with hh:mm, with :ss, and with a dot and one to three digits; 20, a
    // dot with no digits, is refused.
    if (n != 10 && n != 16 && n != 19 && !(n >= 21 && n <= 23))
        return false;
    auto cyfry = [&t](qsizetype od, qsizetype ile, int& w) {
        w = 0;
        for (qsizetype i = od; i < od + ile; ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            w = w * 10 + (c - u'0');
        }
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, ms = 0;
    if (!cyfry(0, 4, y) || t[4] != u'-' || !cyfry(5, 2, mo) || t[7] != u'-' || !cyfry(8, 2, d))
        return false;
    if (n > 10) {
        if ((t[10] != u' ' && t[10] != u'T') || !cyfry(11, 2, h) || t[13] != u':' || !cyfry(14, 2, mi))
            return false;
        if (n > 16 && (t[16] != u':' || !cyfry(17, 2, se)))
            return false;
        if (n > 19) {
            if (t[19] != u'.' || !cyfry(20, n - 20, ms))
                return false;
            // ".5" reads 5 and is multiplied twice to 500 ms; ".123" stays 123.
            for (qsizetype k = n - 20; k < 3; ++k)
                ms *= 10;  // ".5" is half a second
        }
    }
    // Out-of-range fields give an invalid QDate or QTime, and the function still returns true.
    dzien = QDate(y, mo, d);
    czas = QTime(h, mi, se, ms);
    return true;
}
