/*
 * Checks the text conversions. DAOD turns a date-and-time text into a day number whose fraction is
 * the time of day, and on text it cannot read it returns empty and logs a line. The field
 * functions read and write a QObject's properties by name as JSON text. TxowProbe gives one
 * property of each kind. A failed read from JSON must raise QzConversionError with a fixed message
 * and leave the field as it was.
 */
#include "common/conversions.h"

#include "core/qzerror.h"
#include "tests/support/otherprogram.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QObject>
#include <functional>

// An exchange object with one field of each kind.
class TxowProbe : public QObject {
    Q_OBJECT
    Q_PROPERTY(QDateTime DataDok MEMBER DataDok)
    Q_PROPERTY(QString Kod MEMBER Kod)
    Q_PROPERTY(int Termin MEMBER Termin)
    Q_PROPERTY(double Rabat MEMBER Rabat)

public:
    // These fields are reached only by property name, through the MEMBER properties above; the
    // number fields start at zero.
    QDateTime DataDok;
    QString Kod;
    int Termin = 0;
    double Rabat = 0;
};

namespace {

TEST(Daod, DateAttributeNumbers)
{
    // Whole days differ by their count: 2024-01-15 to 2025-03-14 is 424 days, and 81891 − 81467 =
    // 424. Noon adds 0.5. Fractions are written to ten places, and a whole day has no fraction.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"2024-01-15 00:00:00", "81467"},
        {"2024-01-15 12:00:00", "81467.5"},
        {"2025-05-07 06:30:00", "81945.2708333333"},
        {"2025-03-14 00:00:00", "81891"},
        {"2024/01/15 08:05:00", "81467.3368055556"},  // separators are not examined
        {"1899-12-30 00:00:00", "36161"},
    };
    TempDataDir data;
    for (const auto& c : cases)
        EXPECT_EQ(DAOD(c.in), QString(c.out)) << c.in;
    // Readable dates must leave nothing in the log of the temporary data directory.
    EXPECT_TRUE(data.LogLines().isEmpty());
}

// A wall-clock value is a day and an hour like any other, also the hours a
// clock change skips or repeats in the zone of the run.
TEST(Daod, ClockChangeHoursAreNotMoved)
{
    otherprogram::TimeZone zone("Europe/Warsaw");
    TempDataDir data;
    // In Warsaw, 02:30 is skipped on 2024-03-31 and repeated on 2024-10-27, yet both keep the
    // fraction 2.5 / 24 = 0.1041666667, not shifted by an hour.
    EXPECT_EQ(DAOD("2024-03-31 02:30:00"), "81543.1041666667");
    EXPECT_EQ(DAOD("2024-10-27 02:30:00"), "81753.1041666667");
    // The leap day is accepted, and 23:59:59 gives 86399 / 86400 = 0.9999884259.
    EXPECT_EQ(DAOD("2024-02-29 23:59:59"), "81512.9999884259");
}

TEST(Daod, UnreadableTextGivesEmptyAndALogLine)
{
    TempDataDir data;
    // A date with no time, 30 February, hour 24, letters in the year and empty text must each
    // fail.
    for (const char* in : {"2024-01-15", "2024-02-30 00:00:00", "2024-01-15 24:00:00", "abcd-01-15 00:00:00", ""}) {
        EXPECT_EQ(DAOD(in), QString()) << in;
        const QStringList log = data.LogLines();
        ASSERT_FALSE(log.isEmpty());
        // Each failure logs its own input in parentheses after DAOD.Err.
        EXPECT_TRUE(log.last().contains("DAOD.Err: (" + QString(in) + ") ")) << log.last().toStdString();
    }
    // The lower-level parser throws instead of logging, and it keeps the seconds.
    EXPECT_THROW(DateTimeFromPositions("2024-01-15"), QzError);
    EXPECT_EQ(DateTimeFromPositions("2025-05-07 06:30:59"), QDateTime(QDate(2025, 5, 7), QTime(6, 30, 59)));
}

}  // namespace

namespace {

TEST(JsonFieldConversions, BothWays)
{
    TxowProbe o;
    o.DataDok = QDateTime(QDate(2025, 5, 7), QTime(6, 30, 5));
    o.Kod = "Łódź";
    o.Termin = 14;
    o.Rabat = 1.5;
    EXPECT_EQ(DateTimeFieldToJson(o, "DataDok"), "2025-05-07 06:30:05");
    EXPECT_EQ(TextFieldToJson(o, "Kod"), "Łódź");
    // A property of int type comes out as its decimal text.
    EXPECT_EQ(TextFieldToJson(o, "Termin"), "14");
    EXPECT_EQ(FloatFieldToJson(o, "Rabat"), "1.5");
    // A name with no property throws rather than giving empty text.
    EXPECT_THROW(TextFieldToJson(o, "Brak"), QzError);

    // Slashes are read like dashes on the way in too.
    DateTimeFieldFromJson(o, "DataDok", "2024/01/15 08:05:00");
    EXPECT_EQ(o.DataDok, QDateTime(QDate(2024, 1, 15), QTime(8, 5)));
    TextFieldFromJson(o, "Termin", "30");
    EXPECT_EQ(o.Termin, 30);
    FloatFieldFromJson(o, "Rabat", "12.25");
    EXPECT_DOUBLE_EQ(o.Rabat, 12.25);

    struct Bad {
        std::function<void()> call;
        const char* message;
    } bad[] = {
        {[&] { DateTimeFieldFromJson(o, "DataDok", "2024-01-15"); }, "Cannot un-marshal field \"DataDok\" using value:\"2024-01-15\""},
        {[&] { FloatFieldFromJson(o, "Rabat", "1,5"); }, "Cannot un-marshal field \"Rabat\" using value:\"1,5\""},
        {[&] { TextFieldFromJson(o, "Brak", "x"); }, "Cannot un-marshal field \"Brak\" using value:\"x\""},
    };
    // Each call must throw QzConversionError; a call that returns is reported with its expected
    // message.
    for (const auto& b : bad) {
        try {
            b.call();
            ADD_FAILURE() << b.message;
        } catch (const QzConversionError& e) {
            EXPECT_EQ(e.Message(), QString(b.message));
            EXPECT_EQ(e.ClassName(), "EConversionError");
        }
    }
    // The rejected "1,5", with a comma as the decimal mark, left Rabat at the value set before.
    EXPECT_DOUBLE_EQ(o.Rabat, 12.25);
}

}  // namespace

#include "conversions_test.moc"
