/*
 * Tests for the date-time helpers, which turn wall-clock dates and times into text and into a day
 * number counted from 30 December 1899, and read them back. Every fixed case from kPrzypadki is
 * run with an otherprogram::TimeZone alive for each of three zone names, so that clock-change
 * hours and leap days must come out the same in every zone. LiczbaJakDotad gives the number each
 * case is expected to have. Further tests cover invalid and out-of-range input, the local clock,
 * and which ISO text shapes are accepted.
 */
#include "core/datyczas.h"
#include "tests/support/otherprogram.h"

#include <QByteArray>
#include <QDateTime>
#include <cmath>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// One fixed wall-clock moment and the exact text it must print as.
struct Przypadek {
    QDate dzien;
    QTime czas;
    const char* tekst;
};

const Przypadek kPrzypadki[] = {
    {QDate(2024, 3, 31), QTime(2, 30), "2024-03-31 02:30:00.000"},       // skipped by the spring change
    {QDate(2024, 3, 31), QTime(12, 0), "2024-03-31 12:00:00.000"},
    {QDate(2024, 10, 27), QTime(2, 30), "2024-10-27 02:30:00.000"},      // repeated by the autumn change
    {QDate(2024, 10, 27), QTime(23, 59, 59, 999), "2024-10-27 23:59:59.999"},
    {QDate(2024, 2, 29), QTime(0, 0), "2024-02-29 00:00:00.000"},        // leap days
    {QDate(2000, 2, 29), QTime(18, 45, 1, 7), "2000-02-29 18:45:01.007"},
    {QDate(1900, 3, 1), QTime(6, 0), "1900-03-01 06:00:00.000"},         // 1900 had no 29 February
    {QDate(1899, 12, 30), QTime(0, 0), "1899-12-30 00:00:00.000"},       // day 0
    {QDate(1899, 12, 30), QTime(6, 0), "1899-12-30 06:00:00.000"},
    {QDate(1899, 12, 29), QTime(6, 0), "1899-12-29 06:00:00.000"},       // -1.25
    {QDate(1, 1, 1), QTime(0, 0), "0001-01-01 00:00:00.000"},
    {QDate(9999, 12, 31), QTime(23, 59, 59, 999), "9999-12-31 23:59:59.999"},
};

// The number as it was worked out before (whole days and the fraction of
// the day, the fraction away from zero before 30 December 1899).
double LiczbaJakDotad(const QDate& d, const QTime& t)
{
    // Whole days from day 0, negative before it, so 1899-12-29 gives -1.
    const qint64 dni = QDate(1899, 12, 30).daysTo(d);
    const double ulamek = t.msecsSinceStartOfDay() / 86400000.0;
    // For dates before day 0 the fraction is subtracted: 1899-12-29 06:00 gives -1 - 0.25 = -1.25.
    return dni < 0 ? double(dni) - ulamek : double(dni) + ulamek;
}

TEST(DatyCzas, WallClockValuesRoundTripWithoutTheTimeZone)
{
    for (const char* tz : {"Europe/Warsaw", "UTC", "America/Sao_Paulo"}) {
        otherprogram::TimeZone strefa(tz);
        for (const Przypadek& p : kPrzypadki) {
            SCOPED_TRACE(std::string(tz) + " " + p.tekst);
            // The date-and-time overload and the UTC QDateTime overload must print the same text,
            // whatever the zone.
            EXPECT_EQ(TekstDatyCzasu(p.dzien, p.czas), QString::fromLatin1(p.tekst));
            EXPECT_EQ(TekstDatyCzasu(QDateTime(p.dzien, p.czas, Qt::UTC)), QString::fromLatin1(p.tekst));
            EXPECT_EQ(TekstDaty(p.dzien), p.dzien.toString(u"yyyy-MM-dd"));
            const double n = LiczbaDatyCzasu(p.dzien, p.czas);
            EXPECT_EQ(n, LiczbaJakDotad(p.dzien, p.czas));
            QDate d;
            QTime t;
            // Reading the number back must give the exact day and millisecond, which proves the
            // conversion loses nothing over the whole range.
            ASSERT_TRUE(DataCzasZLiczby(n, d, t));
            EXPECT_EQ(d, p.dzien);
            EXPECT_EQ(t, p.czas);
        }
    }
}

TEST(DatyCzas, NumbersOfKnownDaysAndOutOfRange)
{
    EXPECT_EQ(LiczbaDatyCzasu(QDate(1899, 12, 29), QTime(6, 0)), -1.25);
    // 2024-01-15 is 45306 days after day 0, and noon adds 0.5.
    EXPECT_EQ(LiczbaDatyCzasu(QDate(2024, 1, 15), QTime(12, 0)), 45306.5);
    EXPECT_EQ(LiczbaDatyCzasu(QDate(2024, 1, 15)), 45306.0);
    // An invalid date gives 0.0 even when the time is set.
    EXPECT_EQ(LiczbaDatyCzasu(QDate(), QTime(1, 0)), 0.0);
    QDate d;
    QTime t;
    // Rounded to the millisecond; a fraction that rounds to a whole day is the next midnight.
    ASSERT_TRUE(DataCzasZLiczby(45306.9999999999, d, t));
    // 0.9999999999 of a day is 86399999.99999 ms, which rounds to 86400000 and so to the next
    // midnight.
    EXPECT_EQ(d, QDate(2024, 1, 16));
    EXPECT_EQ(t, QTime(0, 0));
    // Numbers past both ends of the range, NaN and infinity are refused, and both outputs are left
    // invalid.
    for (double zla : {2958466.0, -693594.0, std::nan(""), HUGE_VAL}) {
        EXPECT_FALSE(DataCzasZLiczby(zla, d, t)) << zla;
        EXPECT_FALSE(d.isValid());
        EXPECT_FALSE(t.isValid());
    }
    EXPECT_EQ(TekstDatyCzasu(QDate()), QString());
    EXPECT_EQ(TekstDaty(QDate()), QString());
    EXPECT_EQ(TekstDatyCzasu(QDateTime()), QString());
    // An invalid time counts as midnight once the date is valid.
    EXPECT_EQ(TekstDatyCzasu(QDate(2024, 5, 6), QTime()), "2024-05-06 00:00:00.000");
    // A five-digit year has to match Qt's own formatting.
    EXPECT_EQ(TekstDatyCzasu(QDate(12345, 1, 2)), QDateTime(QDate(12345, 1, 2), QTime(0, 0)).toString("yyyy-MM-dd HH:mm:ss.zzz"));
}

TEST(DatyCzas, LocalNowIsTheWallClock)
{
    // In the zone of the run as it is (the offset is remembered for a minute).
    const QDateTime przed = QDateTime::currentDateTime();
    QDate d;
    QTime t;
    TerazLokalnie(d, t);
    const QDateTime po = QDateTime::currentDateTime();
    // Both sides are taken as UTC, so the comparison uses only the clock readings and no zone
    // shift.
    const QDateTime teraz(d, t, Qt::UTC);
    EXPECT_LE(QDateTime(przed.date(), przed.time(), Qt::UTC), teraz);
    EXPECT_LE(teraz, QDateTime(po.date(), po.time(), Qt::UTC));
}

}  // namespace

TEST(DatyCzas, IsoTextsReadInTheirShapesOnly)
{
    struct Case {
        const char* text;
        bool read;
        QDate day;
        QTime time;
    };
    const Case cases[] = {
        {"2024-03-31", true, {2024, 3, 31}, {0, 0}},
        {"2024-03-31 02:30", true, {2024, 3, 31}, {2, 30}},  // a clock-change hour stays
        {"2024-03-31T02:30:15", true, {2024, 3, 31}, {2, 30, 15}},
        {"2024-10-27 02:30:15.5", true, {2024, 10, 27}, {2, 30, 15, 500}},
        {"2024-10-27 02:30:15.05", true, {2024, 10, 27}, {2, 30, 15, 50}},
        {"2024-10-27 02:30:15.123", true, {2024, 10, 27}, {2, 30, 15, 123}},
        {"2024-02-30", true, QDate(), {0, 0}},  // the shape is right, the day is not
        {"2024-3-31", false, {}, {}},
        {"2024-03-31 2:30", false, {}, {}},
        {"2024-03-31_02:30", false, {}, {}},
        {"2024-03-31 02:30:15.1234", false, {}, {}},
        {"2024-03-31 02:30:15.", false, {}, {}},
        {"31.03.2024", false, {}, {}},
        {"２０２４-03-31", false, {}, {}},  // digits of another script
        {"", false, {}, {}},
    };
    for (const Case& c : cases) {
        QDate d;
        QTime t;
        const QString text = QString::fromUtf8(c.text);
        // "2024-02-30" reads as true with an invalid day, so whether the text was read and whether
        // the day is valid are checked apart.
        ASSERT_EQ(DataCzasIsoZTekstu(text, d, t), c.read) << c.text;
        if (!c.read)
            continue;
        EXPECT_EQ(d, c.day) << c.text;
        EXPECT_EQ(t, c.time) << c.text;
    }
}
