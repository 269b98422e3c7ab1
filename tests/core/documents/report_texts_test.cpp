// The report exports' fast texts read exactly as the shared forms they stand for: money as
// ui::money without its sign, days as the date parser reads them, numbers as their shortest
// digits.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>

#include <QDateTime>

#include "documents/number_text.h"
#include "documents/report_texts.h"
#include "ui_text.h"

namespace {

// The function under test appends to a buffer, so the wrapper starts with an empty one and returns
// just what was added.
std::string money(double amount) {
    std::string out;
    report_texts::appendMoney(out, amount);
    return out;
}

std::string day(const char* text) {
    std::string out;
    report_texts::appendDay(out, text);
    return out;
}

// The day as the date parsers read it: what every text that is not a plain day goes through.
std::string parsedDay(const QString& text) {
    // The stricter forms with a time are tried first and the plain date last. A text that none of
    // them can read gives an empty string.
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid()) moment = QDateTime::fromString(text, Qt::ISODate);
    const QDate d = moment.isValid() ? moment.date() : QDate::fromString(text, Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")).toStdString() : std::string();
}

// The fixed amounts cover half paise, both zeros, the places where grouping starts, very large
// values and those that are not finite.
TEST(ReportTexts, MoneyIsTheSharedFormWithoutTheRupeeSign) {
    std::vector<double> amounts{0,       -0.0,        0.004,   0.005,           -0.005,  0.05,
                                1,       12.5,        99.995,  999.999,         1000,    123456.78,
                                -1e5,    -9876543.21, 1e13,    123456789012.34, 9.99e14, 1e16,
                                -2.5e17, NAN,         INFINITY};
    // The fixed seed gives the same amounts on each run. They are whole paise from -10,000,000.00
    // to 9,999,999.99.
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i)
        amounts.push_back(static_cast<double>(random() % 2000000000) / 100 - 1e7);
    for (const double a : amounts)
        EXPECT_EQ(money(a), ui::money(a).remove(QChar(0x20B9)).toStdString()) << a;
    // A literal is checked too. Digits are grouped as three and then in twos, and .891 is rounded
    // to .89.
    EXPECT_EQ(money(1234567.891), "12,34,567.89");
    EXPECT_EQ(money(-0.05), "-0.05");
}

TEST(ReportTexts, DaysReadAsTheDateParserReadsThem) {
    // Impossible days and times, zones, blanks and unpadded parts are here so that any shortcut
    // for plain days hands the rest to the same rules as the parser.
    for (const char* text :
         {"2025-03-05", "2025-03-05T14:07", "2025-03-05T14:07:00", "2025-03-05T14:07:00.123",
          "2025-03-05T23:59:59", "2025-03-05T24:00:00", "2025-03-05T14:60:00", "2025-02-29",
          "2024-02-29T10:00", "2025-13-01", "2025-03-05T14:07:00+05:30", "2025-03-05T14:07:00Z",
          "2025-03-05 14:07", "2025-3-5", "05-03-2025", "", "soon"})
        EXPECT_EQ(day(text), parsedDay(QString::fromLatin1(text))) << text;
    // The loop would also pass if both sides gave nothing, so one result is spelled out.
    EXPECT_EQ(day("2025-03-05T14:07:00"), "05-03-2025");
}

TEST(ReportTexts, AmountsInPaiseHaveTheirShortestDigits) {
    std::mt19937_64 random(11);
    for (int i = 0; i < 200000; ++i) {
        // The range is from -10^15 to 10^15 - 1 paise, that is up to ten million million rupees
        // either way.
        const long long paise =
            static_cast<long long>(random() % 2000000000000000ULL) - 1000000000000000LL;
        const double v = static_cast<double>(paise) / 100;
        char digits[64];
        // to_chars gives the shortest digits that read back as the same double. It writes no
        // closing zero, so the end comes from its result.
        const auto end = std::to_chars(digits, digits + sizeof digits, v);
        const std::string shortest(digits, end.ptr);
        // It switches to an exponent where that is shorter, such as 1e+05 for 100000; those
        // amounts are passed over.
        if (shortest.find('e') != std::string::npos) continue;
        ASSERT_EQ(shortestDigits(v), shortest) << paise;
    }
}

}  // namespace
