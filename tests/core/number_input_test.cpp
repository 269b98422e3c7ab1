// Typed numbers: the Indian and Western comma habits read alike; anything else is no number.
#include "number_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Feeds typed strings through ui::typedNumber and checks the number read or the refusal, then
// checks the two helpers a form field uses, numberNote and typedOrZero. A row without a value
// means the text must be refused, which is not the same as reading 0.
struct TypedCase {
    const char* text;
    std::optional<double> value;
};

TEST(TypedNumber, ReadsCommasOfBothHabitsAndRefusesWhatItCannotRead) {
    // The group before the decimal point needs three digits after its comma, while earlier groups
    // may have two or three: "1,29,999.50" and "129,999.50" both give 129999.5, but "1,2" and
    // "1,2999" are refused.
    const std::vector<TypedCase> cases{
        {"1,299.50", 1299.5},
        {"1299.5", 1299.5},
        {" 1299.50 ", 1299.5},
        {"1,29,999.50", 129999.5},
        {"129,999.50", 129999.5},
        {"1,00,000", 100000},
        {"12,34,567", 1234567},
        {"\u20b9 1,299.50", 1299.5},
        {"Rs. 500", 500},
        {"rs500", 500},
        {".5", 0.5},
        {"7.", 7},
        {"-3", -3},
        {"0", 0},
        {"\u00a012\u00a0", 12},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1,2", std::nullopt},
        {"1299,50", std::nullopt},
        {"1,2999", std::nullopt},
        {",500", std::nullopt},
        {"1,,000", std::nullopt},
        {".", std::nullopt},
        {"1e3", std::nullopt},
        {"inf", std::nullopt},
        {"\u0967\u0968", std::nullopt},  // Devanagari digits
    };
    for (const TypedCase& c : cases) {
        const auto got = ui::typedNumber(QString::fromUtf8(c.text));
        EXPECT_EQ(got.has_value(), c.value.has_value()) << c.text;
        // EXPECT_EQ does not stop the test, so both sides are checked again before they are
        // dereferenced.
        if (got && c.value) {
            EXPECT_DOUBLE_EQ(*got, *c.value) << c.text;
        }
    }
}

TEST(TypedNumber, AFieldSaysSoOnlyWhenItHoldsTextThatIsNoNumber) {
    // An empty field is refused by typedNumber, yet it gets no note and counts as 0.
    EXPECT_EQ(ui::numberNote(QStringLiteral("")), QString());
    EXPECT_EQ(ui::numberNote(QStringLiteral("1,299.50")), QString());
    EXPECT_EQ(ui::numberNote(QStringLiteral("12..5")), QStringLiteral("Enter a number"));
    EXPECT_DOUBLE_EQ(ui::typedOrZero(QStringLiteral("")), 0);
    EXPECT_DOUBLE_EQ(ui::typedOrZero(QStringLiteral("2,500")), 2500);
}

}  // namespace
