// GST arithmetic. Every rounding is to the nearest, halves away from zero, on doubles, in the
// order written here: the same figures must come out on every device and in every document.
#include "sales/gst.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "store/settings.h"

namespace gst {

namespace {

// The four settings the rules read, taken at the moment of the call. A value of the wrong
// type falls back to the built-in default rather than failing inside a redraw.
// A percent cut to its whole part; settings and records are not type-checked, so a wild value
// is held to a range an int can take.
int wholePercent(double value) {
    return static_cast<int>(std::clamp(std::trunc(value), -1e6, 1e6));
}

struct Rules {
    bool pricesIncludeGst;
    int low;
    int high;
    double threshold;

    static Rules current() {
        const Record& s = Db::settings();
        const auto flag = s.find("pricesIncludeGst");
        return Rules{flag != s.end() && flag->is_boolean() ? flag->get<bool>() : true,
                     wholePercent(numberField(s, "gstLow", 5)),
                     wholePercent(numberField(s, "gstHigh", 18)),
                     numberField(s, "gstThreshold", 2500)};
    }

    int rate(double fixedRate, double testPrice) const {
        if (fixedRate >= 0) return wholePercent(fixedRate);
        // Exact comparison: a price equal to the limit takes the low rate.
        return testPrice <= threshold ? low : high;
    }
};

const char* const smallWords[] = {"Zero",    "One",     "Two",       "Three",    "Four",
                                  "Five",    "Six",     "Seven",     "Eight",    "Nine",
                                  "Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                                  "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
const char* const tensWords[] = {"",      "",      "Twenty",  "Thirty", "Forty",
                                 "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

// The Indian scale: Hundred, Thousand, Lakh, Crore; the count of crores is spelled the same way.
QString words(std::int64_t n) {
    if (n < 20) return QString::fromLatin1(smallWords[n]);
    if (n < 100) {
        QString text = QString::fromLatin1(tensWords[n / 10]);
        if (n % 10) text += QLatin1Char(' ') + QString::fromLatin1(smallWords[n % 10]);
        return text;
    }
    struct Scale {
        std::int64_t unit;
        const char* name;
    };
    static const Scale scales[] = {
        {10'000'000, "Crore"}, {100'000, "Lakh"}, {1'000, "Thousand"}, {100, "Hundred"}};
    for (const Scale& scale : scales) {
        if (n < scale.unit) continue;
        QString text = words(n / scale.unit) + QLatin1Char(' ') + QString::fromLatin1(scale.name);
        if (n % scale.unit) text += QLatin1Char(' ') + words(n % scale.unit);
        return text;
    }
    return {};
}

}  // namespace

double r2(double x) {
    return std::round(x * 100) / 100;
}

int resolveGstRate(double fixedRate, double testPrice) {
    return Rules::current().rate(fixedRate, testPrice);
}

Record calcLine(double discountPct, double price, double fixedRate, double qty) {
    const Rules rules = Rules::current();
    const double unit = price * (1 - discountPct / 100);
    int rate = 0;
    double net = unit;
    if (rules.pricesIncludeGst) {
        // The price rule always tests the price with the low rate's tax taken out, whatever
        // rate then applies.
        rate = rules.rate(fixedRate, unit / (1 + rules.low / 100.0));
        net = unit / (1 + rate / 100.0);
    } else {
        rate = rules.rate(fixedRate, unit);
    }
    const double taxable = r2(net * qty);
    const double tax = std::round(rate * taxable / 100 * 100) / 100;
    Record line = Record::object();
    line["unitNet"] = r2(unit);
    line["gstRate"] = rate;
    line["taxable"] = taxable;
    line["tax"] = tax;
    line["total"] = r2(taxable + tax);
    return line;
}

namespace {

template <typename Lines>
Record billOf(const Lines& lines, bool interState) {
    double taxableSum = 0, taxSum = 0, totalSum = 0;
    std::map<std::int64_t, std::pair<double, double>> byRate;
    for (const Record& line : lines) {
        const double taxable = numberField(line, "taxable");
        const double tax = numberField(line, "tax");
        taxableSum += taxable;
        taxSum += tax;
        totalSum += numberField(line, "total");
        const std::int64_t rate = wholePercent(numberField(line, "gstRate"));
        auto& entry = byRate[rate];
        // Rounded at each step, so a rate's figures match what a running sum shows.
        entry.first = r2(entry.first + taxable);
        entry.second = r2(entry.second + tax);
    }
    const double grandTotal = std::round(totalSum);
    const double tax = r2(taxSum);
    // The odd paisa goes to CGST.
    const double cgst = interState ? 0.0 : r2(taxSum / 2);
    Record bill = Record::object();
    bill["taxable"] = r2(taxableSum);
    bill["tax"] = tax;
    bill["cgst"] = cgst;
    bill["sgst"] = interState ? 0.0 : r2(taxSum - cgst);
    bill["igst"] = interState ? tax : 0.0;
    bill["roundOff"] = r2(grandTotal - totalSum);
    bill["grandTotal"] = grandTotal;
    Record rates = Record::array();
    for (const auto& [rate, sums] : byRate) {
        Record entry = Record::object();
        entry["rate"] = rate;
        entry["taxable"] = sums.first;
        entry["tax"] = sums.second;
        rates.push_back(std::move(entry));
    }
    bill["byRate"] = std::move(rates);
    return bill;
}

}  // namespace

Record calcBill(const Record& lines, bool interState) {
    if (!lines.is_array()) return billOf(Record::array(), interState);
    return billOf(lines, interState);
}

Record calcBill(const std::vector<Record>& lines, bool interState) {
    return billOf(lines, interState);
}

QString amountInWords(double amount) {
    // Only a negative rate typed on a line makes a negative total; say it as such.
    if (amount < 0) return QStringLiteral("Minus ") + amountInWords(-amount);
    auto rupees = static_cast<std::int64_t>(std::floor(amount));
    auto paise =
        static_cast<std::int64_t>(std::round((amount - static_cast<double>(rupees)) * 100));
    // An amount a hair below a whole rupee must not read as a hundred paise.
    if (paise >= 100) {
        rupees += 1;
        paise = 0;
    }
    QString text = words(rupees) + QStringLiteral(" Rupees");
    if (paise > 0) text += QStringLiteral(" and ") + words(paise) + QStringLiteral(" Paise");
    return text + QStringLiteral(" Only");
}

}  // namespace gst
