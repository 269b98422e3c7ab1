// The QML text helpers: money as every screen shows it, whole numbers rounded to the nearest.
#include "kit/texts.h"

#include <gtest/gtest.h>

namespace {

// Checks the number and date texts that QML shows: a table of values for whole, and one sample
// each for money and dayText.
struct WholeCase {
    double value;
    const char* text;
};

class Whole : public ::testing::TestWithParam<WholeCase> {};

TEST_P(Whole, RoundsAndGroupsIndianStyle) {
    EXPECT_EQ(Texts().whole(GetParam().value), QString::fromUtf8(GetParam().text));
}

// 1234567.6 rounds to 1234568, then groups as three digits from the right and pairs after that:
// 12,34,568. The half in 2.5 goes up to 3, and a minus sign stays outside the grouping.
INSTANTIATE_TEST_SUITE_P(Numbers, Whole,
                         ::testing::Values(WholeCase{0, "0"}, WholeCase{7, "7"},
                                           WholeCase{2.5, "3"}, WholeCase{999.4, "999"},
                                           WholeCase{1234567.6, "12,34,568"},
                                           WholeCase{-1500, "-1,500"}));

TEST(Texts, MoneyAndDaysAreTheSharedOnes) {
    const Texts texts;
    EXPECT_EQ(texts.money(100000), QString::fromUtf8("₹1,00,000.00"));
    EXPECT_EQ(texts.dayText(QDate(2025, 3, 5)), QStringLiteral("05 Mar 2025"));
}

}  // namespace
