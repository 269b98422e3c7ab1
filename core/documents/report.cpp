// The period figures. Sums are kept unrounded and rounded once where a figure is shown, except
// in the HSN rows, whose running values are rounded after each addition so that every row
// matches a hand tally of the bills.
#include "documents/report.h"

#include <algorithm>
#include <map>

#include <QLocale>

#include "documents/number_text.h"
#include "sales/gst.h"
#include "store/db.h"

namespace {

const QLocale& english() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

double num(const Record& record, const char* field) {
    return numberField(record, field, 0);
}

Record::array_t itemsOf(const Record& sale) {
    const auto it = sale.find("items");
    return it != sale.end() && it->is_array() ? it->get<Record::array_t>() : Record::array_t{};
}

QString keyText(const Record& record, const char* field) {
    const auto it = record.find(field);
    if (it == record.end() || it->is_null()) return QStringLiteral("Other");
    return it->is_string() ? QString::fromStdString(it->get<std::string>())
                           : QString::fromStdString(it->dump());
}

Report::Totals grouped(const std::vector<Record>& records, const char* key, const char* amount) {
    Report::Totals out;
    for (const Record& r : records) {
        const QString k = keyText(r, key);
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == k; });
        if (it == out.end()) {
            out.emplace_back(k, 0.0);
            it = out.end() - 1;
        }
        it->second += num(r, amount);
    }
    return out;
}

std::vector<Record> read(Db::Store store, QDate from, QDate to) {
    return Db::all(store, Db::dateRange(from, to), {{"date", true}});
}

std::vector<Record> read(const Db::Snapshot& snapshot, Db::Store store, QDate from, QDate to) {
    return snapshot.all(store, Db::dateRange(from, to), {{"date", true}});
}

}  // namespace

Report Report::load(QDate from, QDate to) {
    return Report(from, to, read(Db::sales, from, to), read(Db::purchases, from, to),
                  read(Db::expenses, from, to), read(Db::general, from, to));
}

Report Report::load(const Db::Snapshot& snapshot, QDate from, QDate to) {
    return Report(from, to, read(snapshot, Db::sales, from, to),
                  read(snapshot, Db::purchases, from, to), read(snapshot, Db::expenses, from, to),
                  read(snapshot, Db::general, from, to));
}

Report::Report(QDate from, QDate to, std::vector<Record> sales, std::vector<Record> purchases,
               std::vector<Record> expenses, std::vector<Record> general)
    : m_from(from),
      m_to(to),
      m_sales(std::move(sales)),
      m_purchases(std::move(purchases)),
      m_expenses(std::move(expenses)),
      m_general(std::move(general)) {}

double Report::sum(const std::vector<Record>& records, const char* field) {
    double total = 0;
    for (const Record& r : records)
        total += num(r, field);
    return total;
}

double Report::d(const Record& value) {
    return value.is_number() ? gst::r2(value.get<double>()) : 0;
}

double Report::sale() const {
    return sum(m_sales, "grandTotal");
}
double Report::saleTaxable() const {
    return sum(m_sales, "taxable");
}
double Report::cgst() const {
    return sum(m_sales, "cgst");
}
double Report::sgst() const {
    return sum(m_sales, "sgst");
}
double Report::igst() const {
    return sum(m_sales, "igst");
}
double Report::outputGst() const {
    return gst::r2(cgst() + sgst() + igst());
}
double Report::inputGst() const {
    return gst::r2(sum(m_purchases, "tax") + sum(m_general, "gst"));
}
double Report::gstPayable() const {
    return gst::r2(outputGst() - inputGst());
}
double Report::purchase() const {
    return sum(m_purchases, "total");
}
double Report::purchaseDue() const {
    return gst::r2(sum(m_purchases, "total") - sum(m_purchases, "paid"));
}
double Report::expense() const {
    return sum(m_expenses, "amount");
}
double Report::generalTotal() const {
    return sum(m_general, "amount");
}
Report::Totals Report::expenseByCategory() const {
    return grouped(m_expenses, "category", "amount");
}
Report::Totals Report::byMode() const {
    return grouped(m_sales, "paymentMode", "grandTotal");
}

double Report::cost() const {
    double total = 0;
    for (const Record& s : m_sales)
        for (const Record& item : itemsOf(s))
            total += num(item, "costPrice") * num(item, "qty");
    return gst::r2(total);
}
double Report::grossProfit() const {
    return gst::r2(saleTaxable() - cost());
}
double Report::netProfit() const {
    return gst::r2(grossProfit() - expense() - generalTotal());
}

Report::Totals Report::topItems() const {
    Totals all;
    std::map<QString, std::size_t> at;
    for (const Record& s : m_sales) {
        for (const Record& item : itemsOf(s)) {
            const QString name = textField(item, "name");
            const auto [it, added] = at.emplace(name, all.size());
            if (added) all.emplace_back(name, 0.0);
            all[it->second].second += num(item, "qty");
        }
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (all.size() > 10) all.resize(10);
    return all;
}

std::vector<Report::HsnRow> Report::hsnSummary() const {
    std::vector<HsnRow> rows;
    std::map<QString, std::size_t> at;
    for (const Record& s : m_sales) {
        const bool inter = s.value("interState", false) == true;
        for (const Record& item : itemsOf(s)) {
            const QString hsn = textField(item, "hsn");
            const auto rateIt = item.find("gstRate");
            const Record rate = rateIt != item.end() && rateIt->is_number() ? *rateIt : Record(0);
            const QString key = hsn + "|" + shortestNumber(rate.get<double>());
            const auto [it, added] = at.emplace(key, rows.size());
            if (added) rows.push_back(HsnRow{hsn, rate, Record(0)});
            HsnRow& row = rows[it->second];
            const double tax = num(item, "tax");
            row.qty = addNumbers(row.qty, item.value("qty", Record(0)));
            row.taxable = gst::r2(row.taxable + num(item, "taxable"));
            // Each half is rounded on its own: 0.05 of tax adds 0.03 to both.
            if (inter) {
                row.igst = gst::r2(row.igst + tax);
            } else {
                row.cgst = gst::r2(row.cgst + tax / 2);
                row.sgst = gst::r2(row.sgst + tax / 2);
            }
            row.total = gst::r2(row.total + num(item, "total"));
        }
    }
    // The code and the rate's digits compared as one text: 12 sorts before 5.
    std::stable_sort(rows.begin(), rows.end(), [](const HsnRow& a, const HsnRow& b) {
        return a.hsn + shortestNumber(a.rate.get<double>()) <
               b.hsn + shortestNumber(b.rate.get<double>());
    });
    return rows;
}

QString Report::period() const {
    return english().toString(m_from, QStringLiteral("dd MMM yyyy")) + " to " +
           english().toString(m_to, QStringLiteral("dd MMM yyyy"));
}

QString Report::fileName() const {
    return "ZELMAR_Report_" + english().toString(m_from, QStringLiteral("ddMMMyy")) + "_" +
           english().toString(m_to, QStringLiteral("ddMMMyy"));
}

std::vector<Report::SummaryRow> Report::summaryRows() const {
    const QString indent = QStringLiteral("   ");
    std::vector<SummaryRow> rows{{"Sale bills", bills()},
                                 {"Total sale (incl. GST)", gst::r2(sale())}};
    for (const auto& [mode, amount] : byMode())
        rows.push_back({indent + mode, gst::r2(amount)});
    rows.push_back({"Taxable value of sales", gst::r2(saleTaxable())});
    rows.push_back({"CGST collected", gst::r2(cgst())});
    rows.push_back({"SGST collected", gst::r2(sgst())});
    rows.push_back({"IGST collected", gst::r2(igst())});
    rows.push_back({"GST paid on purchases (input)", inputGst()});
    rows.push_back({"Approx. GST payable (output - input)", gstPayable()});
    rows.push_back({"Purchase", gst::r2(purchase())});
    rows.push_back({"Due to suppliers", purchaseDue()});
    rows.push_back({"Expense", gst::r2(expense())});
    for (const auto& [category, amount] : expenseByCategory())
        rows.push_back({indent + category, gst::r2(amount)});
    rows.push_back({"General purchase", gst::r2(generalTotal())});
    rows.push_back({"Cost of goods sold", cost()});
    rows.push_back({"Gross profit (estimate)", grossProfit()});
    rows.push_back({"Net profit after expenses (estimate)", netProfit()});
    return rows;
}
