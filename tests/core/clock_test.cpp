// The clock's ISO text, written by hand, against the pattern it stands for.
#include <gtest/gtest.h>

#include "clock.h"

// Each moment is checked twice, against a literal and against Qt's own formatting, so both must
// agree: year 987 pads to 0987, 7 ms to 007, year 12345 keeps its five digits, and an invalid
// QDateTime gives an empty string.
TEST(ClockTest, IsoTextPadsEveryPartAndMatchesQtsPattern) {
    const std::vector<std::pair<QDateTime, QString>> cases{
        {QDateTime(QDate(2025, 3, 5), QTime(16, 7)), QStringLiteral("2025-03-05T16:07:00.000")},
        {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999)),
         QStringLiteral("2024-12-31T23:59:59.999")},
        {QDateTime(QDate(987, 1, 2), QTime(0, 0, 1, 7)), QStringLiteral("0987-01-02T00:00:01.007")},
        {QDateTime(QDate(12345, 6, 7), QTime(8, 9)), QStringLiteral("12345-06-07T08:09:00.000")},
        {QDateTime(), QString()},
    };
    for (const auto& [moment, text] : cases) {
        EXPECT_EQ(Clock::iso(moment), text) << text.toStdString();
        EXPECT_EQ(Clock::iso(moment), moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    }
}
