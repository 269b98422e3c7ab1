// GST arithmetic: line and bill figures under both price modes, rounding, and amounts in words.
#include "sales/gst.h"

#include "store/settings.h"
#include "test_support.h"

namespace {

Record json(const char* text) {
    return Record::parse(text);
}

class GstTest : public FreshDb {
protected:
    // The base SetUp runs first so that there is a database to save into. This sets the limit
    // alone; the tests below save just the keys they change.
    void SetUp() override {
        FreshDb::SetUp();
        Db::saveSettings(json(R"({"gstThreshold": 500})"));
    }
};

struct LineCase {
    const char* name;
    // `discount` is a percentage of the price. A `fixedRate` of -1 leaves the rate to the price
    // limit, while 12 overrides it.
    double price, discount, qty, fixedRate;
    int rate;
    double taxable, tax, total;
};

// Prices include GST, low 5, high 18, limit 500.
const LineCase withGst[] = {
    {"A", 105, 0, 2, -1, 5, 200.00, 10.00, 210.00},
    {"B", 599, 10, 1, -1, 18, 456.86, 82.23, 539.09},
    {"C: the limit itself is low", 525, 0, 1, -1, 5, 500.00, 25.00, 525.00},
    {"D", 526, 0, 1, -1, 18, 445.76, 80.24, 526.00},
    {"E: a paisa over the price", 580, 0, 1, -1, 18, 491.53, 88.48, 580.01},
    {"full discount: nothing, at the low rate", 999, 100, 3, -1, 5, 0, 0, 0},
    {"fixed rate ignores the limit", 112, 0, 3, 12, 12, 300, 36, 336},
    {"fixed rate cut to its whole part", 112, 0, 1, 12.9, 12, 100, 12, 112},
};

// Prices without GST, same rates and limit.
const LineCase withoutGst[] = {
    {"at the limit", 500, 0, 1, -1, 5, 500, 25, 525},
    {"a paisa over", 500.01, 0, 1, -1, 18, 500.01, 90.00, 590.01},
    {"fixed 12", 100, 0, 3, 12, 12, 300, 36, 336},
};

void expectLine(const LineCase& c) {
    SCOPED_TRACE(c.name);
    // The arguments go discount, price, fixed rate, quantity, which is not the order of the
    // struct's fields. All four are doubles, so the compiler would not notice a swap.
    const Record line = gst::calcLine(c.discount, c.price, c.fixedRate, c.qty);
    EXPECT_EQ(line["gstRate"], c.rate);
    // JSON numbers 5 and 5.0 compare equal, so the check above would accept a real rate; this one
    // pins the stored type.
    EXPECT_TRUE(line["gstRate"].is_number_integer());
    EXPECT_DOUBLE_EQ(line["taxable"].get<double>(), c.taxable);
    EXPECT_DOUBLE_EQ(line["tax"].get<double>(), c.tax);
    EXPECT_DOUBLE_EQ(line["total"].get<double>(), c.total);
}

}  // namespace

TEST_F(GstTest, LinesWithPricesIncludingGst) {
    // Line B: 599 less 10% is 539.10, which without 18% is 456.86; the tax on that is 82.23, and
    // the total is the sum of the rounded parts, 539.09. The limit is held against the price
    // without tax: 525 / 1.05 = 500 stays low, 526 / 1.05 = 500.95 does not.
    for (const LineCase& c : withGst)
        expectLine(c);
    const Record b = gst::calcLine(10, 599, -1, 1);
    EXPECT_EQ(b.dump(),
              R"({"unitNet":539.1,"gstRate":18,"taxable":456.86,"tax":82.23,"total":539.09})");
}

TEST_F(GstTest, LinesWithPricesWithoutGst) {
    Db::saveSettings(json(R"({"pricesIncludeGst": false})"));
    for (const LineCase& c : withoutGst)
        expectLine(c);
}

TEST_F(GstTest, RatesAreWholeEvenWhenSettingsHoldRealNumbers) {
    Db::saveSettings(json(R"({"gstLow": 5.0, "gstHigh": 18.0, "gstThreshold": 500.0})"));
    EXPECT_EQ(gst::resolveGstRate(-1, 500), 5);
    EXPECT_EQ(gst::resolveGstRate(-1, 500.001), 18);
    // A fixed rate of 0 is a rate of its own, not a missing one, so a price far over the limit
    // still bears no tax.
    EXPECT_EQ(gst::resolveGstRate(0, 10000), 0);
    EXPECT_TRUE(gst::calcLine(0, 105, -1, 1)["gstRate"].is_number_integer());
}

TEST_F(GstTest, BillOfAAndBInTheSameStateAndAnother) {
    Record lines = Record::array();
    lines.push_back(gst::calcLine(0, 105, -1, 2));
    lines.push_back(gst::calcLine(10, 599, -1, 1));
    // The tax of 92.23 halves to 46.115: cgst takes the rounded 46.12 and sgst the remaining
    // 46.11, so the two still add up. The line totals 210.00 + 539.09 = 749.09 round to 749, which
    // leaves -0.09.
    EXPECT_EQ(gst::calcBill(lines, false).dump(),
              R"({"taxable":656.86,"tax":92.23,"cgst":46.12,"sgst":46.11,"igst":0.0,)"
              R"("roundOff":-0.09,"grandTotal":749.0,"byRate":[{"rate":5,"taxable":200.0,)"
              R"("tax":10.0},{"rate":18,"taxable":456.86,"tax":82.23}]})");
    EXPECT_EQ(gst::calcBill(lines, true).dump(),
              R"({"taxable":656.86,"tax":92.23,"cgst":0.0,"sgst":0.0,"igst":92.23,)"
              R"("roundOff":-0.09,"grandTotal":749.0,"byRate":[{"rate":5,"taxable":200.0,)"
              R"("tax":10.0},{"rate":18,"taxable":456.86,"tax":82.23}]})");
}

TEST_F(GstTest, BillEdges) {
    EXPECT_EQ(gst::calcBill(Record::array(), false).dump(),
              R"({"taxable":0.0,"tax":0.0,"cgst":0.0,"sgst":0.0,"igst":0.0,"roundOff":0.0,)"
              R"("grandTotal":0.0,"byRate":[]})");

    // Same rate twice, listed after a higher one: merged, rounded at each step, rates ascending.
    const Record merged =
        gst::calcBill(json(R"([{"gstRate": 18, "taxable": 10.01, "tax": 1.8, "total": 11.81},
                 {"gstRate": 5, "taxable": 0.104, "tax": 0.004, "total": 0.11},
                 {"gstRate": 5, "taxable": 0.104, "tax": 0.004, "total": 0.11}])"),
                      false);
    // 0.104 rounds to 0.10, then 0.10 + 0.104 to 0.20; rounding once at the end would give 0.21.
    // The tax stays 0.0 in the same way instead of reaching 0.01.
    EXPECT_EQ(merged["byRate"].dump(),
              R"([{"rate":5,"taxable":0.2,"tax":0.0},{"rate":18,"taxable":10.01,"tax":1.8}])");

    const Record paisa = gst::calcBill(
        json(R"([{"gstRate": 5, "taxable": 0.2, "tax": 0.01, "total": 0.21}])"), false);
    // Half a paisa rounds up into cgst, and sgst gets what is left, here nothing.
    EXPECT_DOUBLE_EQ(paisa["cgst"].get<double>(), 0.01);
    EXPECT_DOUBLE_EQ(paisa["sgst"].get<double>(), 0.0);

    struct Rounding {
        double total, grandTotal, roundOff;
    };
    for (const Rounding& r : {Rounding{100.50, 101, 0.50}, Rounding{100.49, 100, -0.49}}) {
        Record lines = Record::array();
        Record line = Record::object();
        // Taxable and tax stay 0 to show that the grand total comes from the lines' own totals.
        line["gstRate"] = 5;
        line["taxable"] = 0;
        line["tax"] = 0;
        line["total"] = r.total;
        lines.push_back(line);
        const Record bill = gst::calcBill(lines, false);
        EXPECT_DOUBLE_EQ(bill["grandTotal"].get<double>(), r.grandTotal) << r.total;
        EXPECT_DOUBLE_EQ(bill["roundOff"].get<double>(), r.roundOff) << r.total;
    }
}

TEST(GstRounding, HalvesGoAwayFromZero) {
    // 0.125 is exact in binary, so this is a true half and not one blurred by representation.
    EXPECT_DOUBLE_EQ(gst::r2(0.125), 0.13);
    EXPECT_DOUBLE_EQ(gst::r2(-0.125), -0.13);
    EXPECT_DOUBLE_EQ(gst::r2(14.9985), 15.0);
    EXPECT_DOUBLE_EQ(gst::r2(2.5), 2.5);
}

TEST(GstWords, IndianScale) {
    const std::pair<double, const char*> cases[] = {
        {125000, "One Lakh Twenty Five Thousand Rupees Only"},
        {105, "One Hundred Five Rupees Only"},
        {0, "Zero Rupees Only"},
        {0.5, "Zero Rupees and Fifty Paise Only"},
        {100000, "One Lakh Rupees Only"},
        {10000000, "One Crore Rupees Only"},
        {1000000000, "One Hundred Crore Rupees Only"},
        {749, "Seven Hundred Forty Nine Rupees Only"},
        {20.07, "Twenty Rupees and Seven Paise Only"},
        {1.999, "Two Rupees Only"},
        {-12, "Minus Twelve Rupees Only"},
    };
    // The amount is rounded to paise before it is split, so 1.999 reads as two rupees and not as
    // one rupee and a hundred paise.
    for (const auto& [amount, text] : cases)
        EXPECT_EQ(gst::amountInWords(amount).toStdString(), text) << amount;
}
