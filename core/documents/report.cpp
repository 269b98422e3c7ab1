// The period figures. Sums are kept unrounded and rounded once where a figure is shown, except
// in the HSN rows, whose running values are rounded after each addition so that every row
// matches a hand tally of the bills.
#include "documents/report.h"

#include <algorithm>
#include <map>
#include <optional>

#include <simdjson.h>

#include <QLocale>

#include "documents/number_text.h"
#include "sales/gst.h"
#include "store/db.h"

namespace {

const QLocale& english() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

using Element = simdjson::dom::element;
using Object = simdjson::dom::object;

// The value of a field as a Record: texts, numbers (whole or real as written), true/false and
// null straight from the parse; a list or map through its JSON text.
Record recordOf(Element e) {
    switch (e.type()) {
        case simdjson::dom::element_type::STRING:
            return Record(std::string(e.get_string().value_unsafe()));
        case simdjson::dom::element_type::INT64:
            return Record(e.get_int64().value_unsafe());
        case simdjson::dom::element_type::UINT64:
            return Record(e.get_uint64().value_unsafe());
        case simdjson::dom::element_type::DOUBLE:
            return Record(e.get_double().value_unsafe());
        case simdjson::dom::element_type::BOOL:
            return Record(e.get_bool().value_unsafe());
        case simdjson::dom::element_type::NULL_VALUE:
            return Record();
        default:
            return Record::parse(simdjson::to_string(e));
    }
}

// A field as stored, null when missing.
Record raw(Object o, std::string_view field) {
    Element e;
    return o[field].get(e) ? Record() : recordOf(e);
}

// A number field, 0 when missing or not a number.
double number(Object o, std::string_view field) {
    Element e;
    if (o[field].get(e)) return 0;
    switch (e.type()) {
        case simdjson::dom::element_type::INT64:
            return static_cast<double>(e.get_int64().value_unsafe());
        case simdjson::dom::element_type::UINT64:
            return static_cast<double>(e.get_uint64().value_unsafe());
        case simdjson::dom::element_type::DOUBLE:
            return e.get_double().value_unsafe();
        default:
            return 0;
    }
}

QString text(Object o, std::string_view field) {
    std::string_view v;
    if (o[field].get(v)) return {};
    return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
}

// The text a grouping key takes: a text as it is, "Other" when missing or null, anything else
// as its JSON text.
QString keyText(const Record& value) {
    if (value.is_null()) return QStringLiteral("Other");
    return value.is_string() ? QString::fromStdString(value.get<std::string>())
                             : QString::fromStdString(value.dump());
}

template <typename T, typename F>
double sumOf(const std::vector<T>& rows, F field) {
    double total = 0;
    for (const T& r : rows)
        total += field(r);
    return total;
}

template <typename T, typename K, typename A>
Report::Totals grouped(const std::vector<T>& rows, K key, A amount) {
    Report::Totals out;
    for (const T& r : rows) {
        const QString k = keyText(key(r));
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == k; });
        if (it == out.end()) {
            out.emplace_back(k, 0.0);
            it = out.end() - 1;
        }
        it->second += amount(r);
    }
    return out;
}

// Reads the records of one store that fall in the period, each as `make` takes it from its
// text, in date order and then key order. The texts are parsed on a few threads.
template <typename T, typename Make>
std::vector<T> read(const Db::Snapshot& snapshot, Db::Store store, QDate from, QDate to,
                    Make make) {
    const auto texts = snapshot.texts(store, Db::dateRange(from, to));
    const std::string first = Db::dayKey(from);
    const std::string after = Db::dayKey(to.addDays(1));
    struct Read {
        std::string date;
        std::optional<T> row;
    };
    std::vector<Read> parsed(texts.size());
    Db::inParallel(texts.size(), [&](std::size_t begin, std::size_t end) {
        simdjson::dom::parser parser;
        for (std::size_t i = begin; i < end; ++i) {
            Object o;
            if (parser.parse(texts[i].second.data(), texts[i].second.size()).get(o)) continue;
            std::string_view date;
            if (o["date"].get(date) || date < first || date >= after) continue;
            parsed[i].date = std::string(date);
            parsed[i].row.emplace(make(o));
        }
    });
    std::vector<std::size_t> order;
    order.reserve(parsed.size());
    for (std::size_t i = 0; i < parsed.size(); ++i)
        if (parsed[i].row) order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return parsed[a].date < parsed[b].date; });
    std::vector<T> out;
    out.reserve(order.size());
    for (const std::size_t i : order)
        out.push_back(std::move(*parsed[i].row));
    return out;
}

double numberOf(Element e) {
    switch (e.type()) {
        case simdjson::dom::element_type::INT64:
            return static_cast<double>(e.get_int64().value_unsafe());
        case simdjson::dom::element_type::UINT64:
            return static_cast<double>(e.get_uint64().value_unsafe());
        case simdjson::dom::element_type::DOUBLE:
            return e.get_double().value_unsafe();
        default:
            return 0;
    }
}

Record storedNumberOf(Element e) {
    return e.is_int64() || e.is_uint64() || e.is_double() ? recordOf(e) : Record(0);
}

QString textOf(Element e) {
    std::string_view v;
    if (e.get(v)) return {};
    return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
}

// One pass over a line's fields: a bill has two or three lines of a dozen fields each.
Report::Item itemOf(Object item) {
    Report::Item line;
    for (const auto field : item) {
        const std::string_view k = field.key;
        if (k == "name")
            line.name = recordOf(field.value);
        else if (k == "size")
            line.size = recordOf(field.value);
        else if (k == "color")
            line.color = recordOf(field.value);
        else if (k == "hsn")
            line.hsn = textOf(field.value);
        else if (k == "qty")
            line.qty = storedNumberOf(field.value);
        else if (k == "discountPct")
            line.discountPct = storedNumberOf(field.value);
        else if (k == "gstRate")
            line.gstRate = storedNumberOf(field.value);
        else if (k == "costPrice")
            line.costPrice = numberOf(field.value);
        else if (k == "price")
            line.price = numberOf(field.value);
        else if (k == "taxable")
            line.taxable = numberOf(field.value);
        else if (k == "tax")
            line.tax = numberOf(field.value);
        else if (k == "total")
            line.total = numberOf(field.value);
    }
    return line;
}

Report::Sale saleOf(Object o) {
    Report::Sale s;
    for (const auto field : o) {
        const std::string_view k = field.key;
        const Element v = field.value;
        if (k == "date") {
            s.date = textOf(v);
        } else if (k == "invoiceNo") {
            s.invoiceNo = recordOf(v);
        } else if (k == "customerName") {
            s.customerName = recordOf(v);
        } else if (k == "customerPhone") {
            s.customerPhone = recordOf(v);
        } else if (k == "customerGstin") {
            s.customerGstin = recordOf(v);
        } else if (k == "paymentMode") {
            s.paymentMode = recordOf(v);
        } else if (k == "createdBy") {
            s.createdBy = recordOf(v);
        } else if (k == "grandTotal") {
            s.grandTotal = numberOf(v);
        } else if (k == "taxable") {
            s.taxable = numberOf(v);
        } else if (k == "cgst") {
            s.cgst = numberOf(v);
        } else if (k == "sgst") {
            s.sgst = numberOf(v);
        } else if (k == "igst") {
            s.igst = numberOf(v);
        } else if (k == "roundOff") {
            s.roundOff = numberOf(v);
        } else if (k == "interState") {
            bool inter = false;
            s.interState = !v.get(inter) && inter;
        } else if (k == "items") {
            simdjson::dom::array items;
            if (v.get(items)) continue;
            s.items.reserve(items.size());
            for (Element e : items) {
                Object item;
                // A line that is not a map is a line of nothing.
                s.items.push_back(e.get(item) ? Report::Item{} : itemOf(item));
            }
        }
    }
    return s;
}

Report::Purchase purchaseOf(Object o) {
    Report::Purchase p;
    p.date = text(o, "date");
    p.supplierName = raw(o, "supplierName");
    p.billNo = raw(o, "billNo");
    p.note = raw(o, "note");
    p.taxable = number(o, "taxable");
    p.tax = number(o, "tax");
    p.total = number(o, "total");
    p.paid = number(o, "paid");
    return p;
}

Report::Spending spendingOf(Object o) {
    Report::Spending e;
    e.date = text(o, "date");
    e.category = raw(o, "category");
    e.note = raw(o, "note");
    e.mode = raw(o, "mode");
    e.item = raw(o, "item");
    e.vendor = raw(o, "vendor");
    e.amount = number(o, "amount");
    e.gst = number(o, "gst");
    return e;
}

}  // namespace

Report Report::load(QDate from, QDate to) {
    return load(*Db::snapshot(), from, to);
}

Report Report::load(const Db::Snapshot& snapshot, QDate from, QDate to) {
    Report r(from, to);
    r.m_sales = read<Sale>(snapshot, Db::sales, from, to, saleOf);
    r.m_purchases = read<Purchase>(snapshot, Db::purchases, from, to, purchaseOf);
    r.m_expenses = read<Spending>(snapshot, Db::expenses, from, to, spendingOf);
    r.m_general = read<Spending>(snapshot, Db::general, from, to, spendingOf);
    return r;
}

double Report::d(const Record& value) {
    return value.is_number() ? gst::r2(value.get<double>()) : 0;
}

double Report::sale() const {
    return sumOf(m_sales, [](const Sale& s) { return s.grandTotal; });
}
double Report::saleTaxable() const {
    return sumOf(m_sales, [](const Sale& s) { return s.taxable; });
}
double Report::cgst() const {
    return sumOf(m_sales, [](const Sale& s) { return s.cgst; });
}
double Report::sgst() const {
    return sumOf(m_sales, [](const Sale& s) { return s.sgst; });
}
double Report::igst() const {
    return sumOf(m_sales, [](const Sale& s) { return s.igst; });
}
double Report::outputGst() const {
    return gst::r2(cgst() + sgst() + igst());
}
double Report::inputGst() const {
    return gst::r2(sumOf(m_purchases, [](const Purchase& p) { return p.tax; }) +
                   sumOf(m_general, [](const Spending& g) { return g.gst; }));
}
double Report::gstPayable() const {
    return gst::r2(outputGst() - inputGst());
}
double Report::purchase() const {
    return sumOf(m_purchases, [](const Purchase& p) { return p.total; });
}
double Report::purchaseDue() const {
    return gst::r2(purchase() - sumOf(m_purchases, [](const Purchase& p) { return p.paid; }));
}
double Report::expense() const {
    return sumOf(m_expenses, [](const Spending& e) { return e.amount; });
}
double Report::generalTotal() const {
    return sumOf(m_general, [](const Spending& g) { return g.amount; });
}
Report::Totals Report::expenseByCategory() const {
    return grouped(
        m_expenses, [](const Spending& e) -> const Record& { return e.category; },
        [](const Spending& e) { return e.amount; });
}
Report::Totals Report::byMode() const {
    return grouped(
        m_sales, [](const Sale& s) -> const Record& { return s.paymentMode; },
        [](const Sale& s) { return s.grandTotal; });
}

double Report::cost() const {
    double total = 0;
    for (const Sale& s : m_sales)
        for (const Item& item : s.items)
            total += item.costPrice * item.qty.get<double>();
    return gst::r2(total);
}
double Report::grossProfit() const {
    return gst::r2(saleTaxable() - cost());
}
double Report::netProfit() const {
    return gst::r2(grossProfit() - expense() - generalTotal());
}

Report::Totals Report::topItems() const {
    // Keyed by the stored name's bytes: only the names that make the list become texts.
    std::vector<std::pair<std::string_view, double>> all;
    std::map<std::string_view, std::size_t> at;
    for (const Sale& s : m_sales) {
        for (const Item& item : s.items) {
            const std::string_view name =
                item.name.is_string() ? std::string_view(item.name.get_ref<const std::string&>())
                                      : std::string_view();
            const auto [it, added] = at.emplace(name, all.size());
            if (added) all.emplace_back(name, 0.0);
            all[it->second].second += item.qty.get<double>();
        }
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (all.size() > 10) all.resize(10);
    Totals out;
    for (const auto& [name, qty] : all)
        out.emplace_back(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), qty);
    return out;
}

std::vector<Report::HsnRow> Report::hsnSummary() const {
    std::vector<HsnRow> rows;
    // By code and rate; equal rates have equal shortest digits, so this is the same grouping as
    // the code followed by the rate's text.
    std::map<std::pair<QString, double>, std::size_t> at;
    for (const Sale& s : m_sales) {
        for (const Item& item : s.items) {
            const Record& rate = item.gstRate;
            const auto [it, added] =
                at.emplace(std::pair(item.hsn, rate.get<double>()), rows.size());
            if (added) rows.push_back(HsnRow{item.hsn, rate, Record(0)});
            HsnRow& row = rows[it->second];
            row.qty = addNumbers(row.qty, item.qty);
            row.taxable = gst::r2(row.taxable + item.taxable);
            // Each half is rounded on its own: 0.05 of tax adds 0.03 to both.
            if (s.interState) {
                row.igst = gst::r2(row.igst + item.tax);
            } else {
                row.cgst = gst::r2(row.cgst + item.tax / 2);
                row.sgst = gst::r2(row.sgst + item.tax / 2);
            }
            row.total = gst::r2(row.total + item.total);
        }
    }
    // The code and the rate's digits compared as one text: 12 sorts before 5.
    std::vector<std::pair<QString, std::size_t>> order;
    for (std::size_t i = 0; i < rows.size(); ++i)
        order.emplace_back(rows[i].hsn + shortestNumber(rows[i].rate.get<double>()), i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<HsnRow> sorted;
    sorted.reserve(rows.size());
    for (const auto& [text, i] : order)
        sorted.push_back(std::move(rows[i]));
    return sorted;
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
