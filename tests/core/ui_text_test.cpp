// The shared texts: Indian money form, English day and moment texts, numbers typed by users.
#include <gtest/gtest.h>
#include <QLocale>

#include "ui_text.h"

// Readable failure messages for texts.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

struct MoneyCase {
    double amount;
    const char* text;
};

TEST(UiMoney, IndianGroupingTwoDecimalsAndHalvesAwayFromZero) {
    const std::vector<MoneyCase> cases{
        {0, "₹0.00"},
        {5, "₹5.00"},
        {999, "₹999.00"},
        {1000, "₹1,000.00"},
        {99999.5, "₹99,999.50"},
        {100000, "₹1,00,000.00"},
        {1234567.891, "₹12,34,567.89"},
        {123456789012, "₹1,23,45,67,89,012.00"},
        // Past the range of whole-number types an amount is still written digit by digit.
        {1e20, "₹10,00,00,00,00,00,00,00,00,000.00"},
        {-12.5, "-₹12.50"},
        {-1234567.891, "-₹12,34,567.89"},
        // Halves that a double holds exactly, so the rounding rule alone decides them.
        {0.125, "₹0.13"},
        {-0.125, "-₹0.13"},
        {2.375, "₹2.38"},
        {10.625, "₹10.63"},
        // Carrying into the rupees and grouping after rounding, not before.
        {99999.999, "₹1,00,000.00"},
        // A minus sign only when something below zero is left after rounding.
        {-0.004, "₹0.00"},
    };
    for (const MoneyCase& c : cases)
        EXPECT_EQ(ui::money(c.amount), QString::fromUtf8(c.text)) << c.amount;
}

// The program speaks English whatever language the system runs in.
class UiDates : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override { QLocale::setDefault(m_saved); }
    QLocale m_saved;
};

TEST_F(UiDates, DayTextUsesEnglishMonthAbbreviations) {
    EXPECT_EQ(ui::dayText(QDate(2025, 3, 5)), "05 Mar 2025");
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(ui::dayText(QDate(2024, m, 28)), QStringLiteral("28 %1 2024").arg(months[m - 1]));
}

struct DateTextCase {
    const char* text;
    const char* shown;
};

TEST_F(UiDates, DateTextReadsIsoMomentsAndLeavesOtherTextAlone) {
    const std::vector<DateTextCase> cases{
        {"2025-03-05T16:07:00.000", "05 Mar 2025, 04:07 PM"},
        {"2025-03-05T16:07:00", "05 Mar 2025, 04:07 PM"},
        // The 12-hour clock has no hour 0: midnight and noon both read 12.
        {"2025-03-05T00:00:00.000", "05 Mar 2025, 12:00 AM"},
        {"2025-03-05T00:59:59.999", "05 Mar 2025, 12:59 AM"},
        {"2025-03-05T12:00:00.000", "05 Mar 2025, 12:00 PM"},
        {"2025-12-31T23:59:00.000", "31 Dec 2025, 11:59 PM"},
        {"", ""},
        {"yesterday", "yesterday"},
        {"05/03/2025 16:07", "05/03/2025 16:07"},
        {"2025-13-45T99:00:00.000", "2025-13-45T99:00:00.000"},
    };
    for (const DateTextCase& c : cases)
        EXPECT_EQ(ui::dateText(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown)) << c.text;
}

struct NumCase {
    const char* text;
    double value;
};

TEST(UiNumOf, ReadsTrimmedDecimalsAndGivesZeroForAnythingElse) {
    const std::vector<NumCase> cases{
        {" 12.5 ", 12.5}, {"\t7\n", 7}, {"0.5", 0.5}, {".5", 0.5}, {"-3", -3},
        {"1e3", 1000},    {"", 0},      {"   ", 0},   {"abc", 0},  {"12abc", 0},
        {"12.5.1", 0},    {"1,000", 0}, {"inf", 0},   {"nan", 0},  {"\u00a012\u00a0", 12},
    };
    for (const NumCase& c : cases)
        EXPECT_DOUBLE_EQ(ui::numOf(QString::fromUtf8(c.text)), c.value) << c.text;
}

}  // namespace
