#include "common/conversions.h"

#include "common/core/qzerror.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

namespace {

TEST(Daod, DateAttributeNumbers)
{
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
    EXPECT_TRUE(data.LogLines().isEmpty());
}

TEST(Daod, UnreadableTextGivesEmptyAndALogLine)
{
    TempDataDir data;
    for (const char* in : {"2024-01-15", "2024-02-30 00:00:00", "2024-01-15 24:00:00", "abcd-01-15 00:00:00", ""}) {
        EXPECT_EQ(DAOD(in), QString()) << in;
        const QStringList log = data.LogLines();
        ASSERT_FALSE(log.isEmpty());
        EXPECT_TRUE(log.last().contains("DAOD.Err: (" + QString(in) + ") ")) << log.last().toStdString();
    }
    EXPECT_THROW(DateTimeFromPositions("2024-01-15"), QzError);
    EXPECT_EQ(DateTimeFromPositions("2025-05-07 06:30:59"), QDateTime(QDate(2025, 5, 7), QTime(6, 30, 59)));
}

}  // namespace
