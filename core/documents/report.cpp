// The period figures. Sums are kept unrounded and rounded once where a figure is shown, except
// in the HSN rows, whose running values are rounded after each addition so that every row
// matches a hand tally of the bills.
#include "documents/report.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <type_traits>
#include <unordered_map>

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
using Field = Report::Field;

// The texts of one slice of records and the lines of its bills, kept in blocks that the report
// takes over whole: a field is a pointer into them, never an allocation of its own.
class Keeper {
public:
    Field text(std::string_view bytes, Field::Kind kind = Field::Kind::Text) {
        if (bytes.empty()) return Field::text({}, kind);
        if (bytes.size() > m_left) {
            const std::size_t size = std::max(block, bytes.size());
            // Not cleared: the part of a block that stays unused is never touched.
            m_blocks.push_back(std::unique_ptr<char[]>(new char[size]));
            m_at = m_blocks.back().get();
            m_left = size;
        }
        char* const at = m_at;
        std::memcpy(at, bytes.data(), bytes.size());
        m_at += bytes.size();
        m_left -= bytes.size();
        return Field::text(std::string_view(at, bytes.size()), kind);
    }

    // The value as stored: texts, numbers (whole or real as written), true/false and null
    // straight from the parse; a list or map as its JSON text.
    Field of(Element e) {
        switch (e.type()) {
            case simdjson::dom::element_type::STRING:
                return text(e.get_string().value_unsafe());
            case simdjson::dom::element_type::INT64:
                return Field::whole(e.get_int64().value_unsafe());
            case simdjson::dom::element_type::UINT64:
                return Field::unsignedWhole(e.get_uint64().value_unsafe());
            case simdjson::dom::element_type::DOUBLE:
                return Field::real(e.get_double().value_unsafe());
            case simdjson::dom::element_type::BOOL:
                return Field::boolean(e.get_bool().value_unsafe());
            case simdjson::dom::element_type::NULL_VALUE:
                return Field();
            default:
                return text(simdjson::to_string(e), Field::Kind::Json);
        }
    }
    // A text field, null when it is not a text.
    Field textOnly(Element e) {
        std::string_view v;
        return e.get(v) ? Field() : text(v);
    }
    // A number as stored, whole 0 when it is not a number.
    Field storedNumber(Element e) {
        return e.is_int64() || e.is_uint64() || e.is_double() ? of(e) : Field::whole(0);
    }
    // A field of the map as stored, null when missing.
    Field of(Object o, std::string_view field) {
        Element e;
        return o[field].get(e) ? Field() : of(e);
    }

    // Room for a bill's n lines, side by side, where they stay.
    std::span<Report::Item> lines(std::size_t n) {
        if (n > m_linesLeft) {
            const std::size_t size = std::max(linesBlock, n);
            // Raw room: a line is made only where one goes, and the rest is never touched.
            m_lineBlocks.emplace_back(
                static_cast<Report::Item*>(::operator new(size * sizeof(Report::Item))));
            m_linesAt = m_lineBlocks.back().get();
            m_linesLeft = size;
        }
        for (std::size_t i = 0; i < n; ++i)
            new (m_linesAt + i) Report::Item();
        const std::span<Report::Item> out(m_linesAt, n);
        m_linesAt += n;
        m_linesLeft -= n;
        return out;
    }

    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<std::unique_ptr<Report::Item, Report::RawDelete>> m_lineBlocks;

private:
    static constexpr std::size_t block = 64 * 1024;
    static constexpr std::size_t linesBlock = 1024;
    char* m_at = nullptr;
    std::size_t m_left = 0;
    Report::Item* m_linesAt = nullptr;
    std::size_t m_linesLeft = 0;
};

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

// A number field, 0 when missing or not a number.
double number(Object o, std::string_view field) {
    Element e;
    return o[field].get(e) ? 0 : numberOf(e);
}

// The text a grouping key takes: a text as it is, "Other" when missing or null, anything else
// as its JSON text (made only for those, which no saved record holds).
struct GroupKey {
    std::string_view text;
    std::string made;
    explicit GroupKey(const Field& value) {
        if (value.isText()) {
            text = value.text();
        } else if (value.isNull()) {
            text = "Other";
        } else {
            made = value.record().dump();
            text = made;
        }
    }
};

template <typename T, typename F>
double sumOf(const std::vector<T>& rows, F field) {
    double total = 0;
    for (const T& r : rows)
        total += field(r);
    return total;
}

template <typename T, typename K, typename A>
Report::Totals grouped(const std::vector<T>& rows, K key, A amount) {
    // Few groups (payment modes, expense categories): found by their bytes, made into texts once.
    std::vector<std::pair<std::string, double>> sums;
    for (const T& r : rows) {
        const GroupKey k(key(r));
        auto it = std::find_if(sums.begin(), sums.end(),
                               [&](const auto& e) { return e.first == k.text; });
        if (it == sums.end()) {
            sums.emplace_back(std::string(k.text), 0.0);
            it = sums.end() - 1;
        }
        it->second += amount(r);
    }
    Report::Totals out;
    out.reserve(sums.size());
    for (const auto& [text, sum] : sums)
        out.emplace_back(QString::fromStdString(text), sum);
    return out;
}

// One pass over a line's fields: a bill has two or three lines of a dozen fields each.
Report::Item itemOf(Object item, Keeper& keep) {
    Report::Item line;
    for (const auto field : item) {
        const std::string_view k = field.key;
        if (k == "name")
            line.name = keep.of(field.value);
        else if (k == "size")
            line.size = keep.of(field.value);
        else if (k == "color")
            line.color = keep.of(field.value);
        else if (k == "hsn")
            line.hsn = keep.textOnly(field.value);
        else if (k == "qty")
            line.qty = keep.storedNumber(field.value);
        else if (k == "discountPct")
            line.discountPct = keep.storedNumber(field.value);
        else if (k == "gstRate")
            line.gstRate = keep.storedNumber(field.value);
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

// One field of a bill into `s`, or false when a bill has no such field. A credit note is read
// the same, as the part of a bill it gives back. The lines go to the keeper's list.
bool billField(Report::Sale& s, std::string_view k, Element v, Keeper& keep) {
    if (k == "invoiceNo") {
        s.invoiceNo = keep.of(v);
    } else if (k == "customerName") {
        s.customerName = keep.of(v);
    } else if (k == "customerPhone") {
        s.customerPhone = keep.of(v);
    } else if (k == "customerGstin") {
        s.customerGstin = keep.of(v);
    } else if (k == "paymentMode") {
        s.paymentMode = keep.of(v);
    } else if (k == "createdBy") {
        s.createdBy = keep.of(v);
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
    } else if (k == "payments") {
        // Only a bill that spends a credit note has payment lines; the note's come first.
        simdjson::dom::array payments;
        if (v.get(payments)) return true;
        for (Element p : payments) {
            std::string_view mode;
            Element amount;
            if (!p["mode"].get(mode) && mode.starts_with("Credit note") && !p["amount"].get(amount))
                s.byCreditNote += numberOf(amount);
        }
    } else if (k == "eway") {
        Object eway;
        if (!v.get(eway)) s.ewayState = keep.of(eway, "toState");
    } else if (k == "items") {
        simdjson::dom::array items;
        if (v.get(items)) return true;
        const std::span<Report::Item> lines = keep.lines(items.size());
        std::size_t at = 0;
        for (Element e : items) {
            Object item;
            // A line that is not a map is a line of nothing.
            if (!e.get(item)) lines[at] = itemOf(item, keep);
            ++at;
        }
        s.items = lines;
    } else {
        return false;
    }
    return true;
}

// The date is read by the caller.
Report::Sale saleOf(Object o, Keeper& keep) {
    Report::Sale s;
    for (const auto field : o)
        billField(s, field.key, field.value, keep);
    return s;
}

Report::CreditNote creditNoteOf(Object o, Keeper& keep) {
    Report::CreditNote n;
    for (const auto field : o) {
        const std::string_view k = field.key;
        if (billField(n, k, field.value, keep)) continue;
        if (k == "creditNoteNo")
            n.creditNoteNo = keep.of(field.value);
        else if (k == "invoiceDate")
            n.invoiceDate = keep.of(field.value);
        else if (k == "reason")
            n.reason = keep.of(field.value);
        else if (k == "refundMode")
            n.refundMode = keep.of(field.value);
    }
    return n;
}

Report::Purchase purchaseOf(Object o, Keeper& keep) {
    Report::Purchase p;
    p.supplierName = keep.of(o, "supplierName");
    p.billNo = keep.of(o, "billNo");
    p.note = keep.of(o, "note");
    p.taxable = number(o, "taxable");
    p.tax = number(o, "tax");
    p.total = number(o, "total");
    p.paid = number(o, "paid");
    return p;
}

Report::Spending spendingOf(Object o, Keeper& keep) {
    Report::Spending e;
    e.category = keep.of(o, "category");
    e.note = keep.of(o, "note");
    e.mode = keep.of(o, "mode");
    e.item = keep.of(o, "item");
    e.vendor = keep.of(o, "vendor");
    e.amount = number(o, "amount");
    e.gst = number(o, "gst");
    return e;
}

}  // namespace

static_assert(std::is_trivially_destructible_v<Report::Item>);

struct Report::Storage {
    std::vector<std::unique_ptr<char[]>> texts;
    std::vector<std::unique_ptr<Item, RawDelete>> items;
};

namespace {

// Reads the records of one store that fall in the period, each as `make` takes it from its
// text, in date order and then key order. The texts are parsed on a few threads, each keeping
// what it reads in blocks of its own that go to the report's storage.
template <typename T, typename Make>
std::vector<T> read(const Db::Snapshot& snapshot, Db::Store store, QDate from, QDate to,
                    Report::Storage& storage, Make make) {
    const auto texts = snapshot.texts(store, Db::dateRange(from, to));
    const std::string first = Db::dayKey(from);
    const std::string after = Db::dayKey(to.addDays(1));
    std::vector<T> parsed(texts.size());
    std::vector<char> taken(texts.size(), 0);
    std::mutex kept;
    Db::inParallel(texts.size(), [&](std::size_t begin, std::size_t end) {
        Keeper keep;
        simdjson::dom::parser parser;
        std::size_t longest = 0;
        for (std::size_t i = begin; i < end; ++i)
            longest = std::max(longest, texts[i].second.size());
        if (parser.allocate(std::max<std::size_t>(longest, 64))) throw std::bad_alloc();
        for (std::size_t i = begin; i < end; ++i) {
            Object o;
            if (parser.parse(texts[i].second.data(), texts[i].second.size()).get(o)) continue;
            std::string_view date;
            if (o["date"].get(date) || date < first || date >= after) continue;
            parsed[i] = make(o, keep);
            parsed[i].date = keep.text(date);
            taken[i] = 1;
        }
        const std::lock_guard lock(kept);
        for (auto& b : keep.m_blocks)
            storage.texts.push_back(std::move(b));
        for (auto& b : keep.m_lineBlocks)
            storage.items.push_back(std::move(b));
    });
    // The texts come in key order; only the records in it move up, keeping that order.
    std::size_t n = 0;
    for (std::size_t i = 0; i < parsed.size(); ++i)
        if (taken[i]) parsed[n++] = parsed[i];
    // Not shrunk: the candidates are nearly all in the period, and a copy would cost more.
    parsed.resize(n);
    const auto byDate = [](const T& a, const T& b) { return a.date.text() < b.date.text(); };
    // Records saved one after another are mostly in date order already.
    if (!std::is_sorted(parsed.begin(), parsed.end(), byDate))
        std::stable_sort(parsed.begin(), parsed.end(), byDate);
    return parsed;
}

}  // namespace

double Report::Field::number() const {
    switch (m_kind) {
        case Kind::Whole:
            return static_cast<double>(m_whole);
        case Kind::Unsigned:
            return static_cast<double>(m_unsigned);
        case Kind::Real:
            return m_real;
        default:
            return 0;
    }
}

std::int64_t Report::Field::wholeNumber() const {
    switch (m_kind) {
        case Kind::Whole:
            return m_whole;
        case Kind::Unsigned:
            return static_cast<std::int64_t>(m_unsigned);
        case Kind::Real:
            return static_cast<std::int64_t>(m_real);
        default:
            return 0;
    }
}

Record Report::Field::record() const {
    switch (m_kind) {
        case Kind::Null:
            return Record();
        case Kind::Text:
            return Record(std::string(m_text, m_size));
        case Kind::Whole:
            return Record(m_whole);
        case Kind::Unsigned:
            return Record(m_unsigned);
        case Kind::Real:
            return Record(m_real);
        case Kind::Bool:
            return Record(m_bool);
        case Kind::Json:
            return Record::parse(std::string_view(m_text, m_size));
    }
    return Record();
}

QString textOf(const Report::Field& value) {
    const std::string_view t = value.text();
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

Report Report::load(QDate from, QDate to) {
    return load(*Db::snapshot(), from, to);
}

namespace {

// The sums every figure and export asks for, in one pass over the bills or the credit notes.
template <typename Sums, typename T>
void addUp(const std::vector<T>& bills, Sums& sums) {
    double cost = 0;
    for (const Report::Sale& bill : bills) {
        sums.sale += bill.grandTotal;
        sums.taxable += bill.taxable;
        sums.cgst += bill.cgst;
        sums.sgst += bill.sgst;
        sums.igst += bill.igst;
        for (const Report::Item& item : bill.items)
            cost += item.costPrice * item.qty.number();
    }
    sums.cost = gst::r2(cost);
}

}  // namespace

Report::Bills Report::loadBills(const Db::Snapshot& snapshot, QDate from, QDate to) {
    auto storage = std::make_shared<Storage>();
    Bills bills{read<Sale>(snapshot, Db::sales, from, to, *storage, saleOf),
                read<CreditNote>(snapshot, Db::creditNotes, from, to, *storage, creditNoteOf),
                {}};
    bills.storage = std::move(storage);
    return bills;
}

Report Report::load(const Db::Snapshot& snapshot, QDate from, QDate to) {
    Report r(from, to);
    auto storage = std::make_shared<Storage>();
    r.m_sales = read<Sale>(snapshot, Db::sales, from, to, *storage, saleOf);
    r.m_creditNotes = read<CreditNote>(snapshot, Db::creditNotes, from, to, *storage, creditNoteOf);
    r.m_purchases = read<Purchase>(snapshot, Db::purchases, from, to, *storage, purchaseOf);
    r.m_expenses = read<Spending>(snapshot, Db::expenses, from, to, *storage, spendingOf);
    r.m_general = read<Spending>(snapshot, Db::general, from, to, *storage, spendingOf);
    r.m_storage = std::move(storage);
    addUp(r.m_sales, r.m_sums);
    addUp(r.m_creditNotes, r.m_returns);
    // A bill's total counts under its payment mode, except the part an exchange bill paid with
    // a credit note, which counts under "Credit note": the modes then say what came in how.
    static const Field byNote = Field::text("Credit note");
    std::vector<std::pair<const Field*, double>> paid;
    paid.reserve(r.m_sales.size());
    for (const Sale& s : r.m_sales) {
        paid.emplace_back(&s.paymentMode, s.grandTotal - s.byCreditNote);
        if (s.byCreditNote != 0) paid.emplace_back(&byNote, s.byCreditNote);
    }
    r.m_sums.byMode = grouped(
        paid, [](const auto& p) -> const Field& { return *p.first; },
        [](const auto& p) { return p.second; });
    return r;
}

double Report::d(const Record& value) {
    return value.is_number() ? gst::r2(value.get<double>()) : 0;
}

double Report::sale() const {
    return m_sums.sale;
}
double Report::saleTaxable() const {
    return m_sums.taxable;
}
double Report::cgst() const {
    return m_sums.cgst;
}
double Report::sgst() const {
    return m_sums.sgst;
}
double Report::igst() const {
    return m_sums.igst;
}
double Report::outputGst() const {
    return gst::r2(cgst() + sgst() + igst());
}
double Report::inputGst() const {
    return gst::r2(sumOf(m_purchases, [](const Purchase& p) { return p.tax; }) +
                   sumOf(m_general, [](const Spending& g) { return g.gst; }));
}
double Report::gstPayable() const {
    return gst::r2(outputGst() - returnGst() - inputGst());
}
double Report::returns() const {
    return m_returns.sale;
}
double Report::returnTaxable() const {
    return m_returns.taxable;
}
double Report::returnCgst() const {
    return m_returns.cgst;
}
double Report::returnSgst() const {
    return m_returns.sgst;
}
double Report::returnIgst() const {
    return m_returns.igst;
}
double Report::returnGst() const {
    return gst::r2(returnCgst() + returnSgst() + returnIgst());
}
double Report::returnCost() const {
    return m_returns.cost;
}
double Report::returnMargin() const {
    return gst::r2(returnTaxable() - returnCost());
}
double Report::netSale() const {
    return gst::r2(sale() - returns());
}
double Report::netTaxable() const {
    return gst::r2(saleTaxable() - returnTaxable());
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
        m_expenses, [](const Spending& e) -> const Field& { return e.category; },
        [](const Spending& e) { return e.amount; });
}
Report::Totals Report::byMode() const {
    return m_sums.byMode;
}

double Report::cost() const {
    return m_sums.cost;
}
double Report::grossProfit() const {
    return gst::r2(saleTaxable() - cost() - returnMargin());
}
double Report::netProfit() const {
    return gst::r2(grossProfit() - expense() - generalTotal());
}

namespace {

struct ViewHash {
    std::size_t operator()(std::string_view v) const { return std::hash<std::string_view>()(v); }
};

// A running sum of quantities as addNumbers keeps it: whole while every part was whole.
struct Quantity {
    bool whole = true;
    std::int64_t wholeSum = 0;
    double realSum = 0;
    void add(const Field& q) {
        if (whole && q.isWhole()) {
            wholeSum += q.wholeNumber();
            return;
        }
        if (whole) realSum = static_cast<double>(wholeSum);
        whole = false;
        realSum += q.number();
    }
    Record record() const { return whole ? Record(wholeSum) : Record(realSum); }
};

}  // namespace

Report::Totals Report::topItems() const {
    // Keyed by the stored name's bytes: only the names that make the list become texts.
    std::vector<std::pair<std::string_view, double>> all;
    std::unordered_map<std::string_view, std::size_t, ViewHash> at;
    for (const Sale& s : m_sales) {
        for (const Item& item : s.items) {
            const auto [it, added] = at.emplace(item.name.text(), all.size());
            if (added) all.emplace_back(item.name.text(), 0.0);
            all[it->second].second += item.qty.number();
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
    struct HsnSums {
        std::string_view hsn;
        Field rate;
        Quantity qty;
        double taxable = 0, cgst = 0, sgst = 0, igst = 0, total = 0;
    };
    std::vector<HsnSums> rows;
    // By code and rate; equal rates have equal shortest digits, so this is the same grouping as
    // the code followed by the rate's text.
    struct KeyHash {
        std::size_t operator()(const std::pair<std::string_view, double>& k) const {
            return std::hash<std::string_view>()(k.first) * 31 + std::hash<double>()(k.second);
        }
    };
    std::unordered_map<std::pair<std::string_view, double>, std::size_t, KeyHash> at;
    for (const Sale& s : m_sales) {
        for (const Item& item : s.items) {
            // 0.0 and -0.0 are one rate, as they were as map keys.
            const double rate = item.gstRate.number() + 0.0;
            const auto [it, added] = at.emplace(std::pair(item.hsn.text(), rate), rows.size());
            if (added) rows.push_back(HsnSums{item.hsn.text(), item.gstRate, {}});
            HsnSums& row = rows[it->second];
            row.qty.add(item.qty);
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
        order.emplace_back(
            QString::fromUtf8(rows[i].hsn.data(), static_cast<qsizetype>(rows[i].hsn.size())) +
                shortestNumber(rows[i].rate.number()),
            i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<HsnRow> sorted;
    sorted.reserve(rows.size());
    for (const auto& [text, i] : order) {
        const HsnSums& r = rows[i];
        sorted.push_back(
            HsnRow{QString::fromUtf8(r.hsn.data(), static_cast<qsizetype>(r.hsn.size())),
                   r.rate.record(), r.qty.record(), r.taxable, r.cgst, r.sgst, r.igst, r.total});
    }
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

double Report::RateRow::netTaxable() const {
    return gst::r2(soldTaxable - returnedTaxable);
}
double Report::RateRow::netTax() const {
    return gst::r2(soldTax - returnedTax);
}

std::vector<Report::RateRow> Report::netByRate() const {
    std::vector<RateRow> rows;
    // Few rates: found by their number, 0.0 and -0.0 being one.
    std::vector<double> rates;
    const auto rowOf = [&](const Item& item) -> RateRow& {
        const double rate = item.gstRate.number() + 0.0;
        const auto at = std::find(rates.begin(), rates.end(), rate);
        if (at != rates.end()) return rows[static_cast<std::size_t>(at - rates.begin())];
        rates.push_back(rate);
        rows.push_back(RateRow{item.gstRate.record()});
        return rows.back();
    };
    for (const Sale& s : m_sales) {
        for (const Item& item : s.items) {
            RateRow& row = rowOf(item);
            row.soldTaxable = gst::r2(row.soldTaxable + item.taxable);
            row.soldTax = gst::r2(row.soldTax + item.tax);
        }
    }
    for (const CreditNote& n : m_creditNotes) {
        for (const Item& item : n.items) {
            RateRow& row = rowOf(item);
            row.returnedTaxable = gst::r2(row.returnedTaxable + item.taxable);
            row.returnedTax = gst::r2(row.returnedTax + item.tax);
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const RateRow& a, const RateRow& b) {
        return Report::d(a.rate) < Report::d(b.rate);
    });
    return rows;
}

std::vector<Report::SummaryRow> Report::summaryRows() const {
    const QString indent = QStringLiteral("   ");
    // The credit-note lines show only in a period that has credit notes, so that a period
    // without returns reads as it always has.
    const bool returned = !m_creditNotes.empty();
    std::vector<SummaryRow> rows{{"Sale bills", bills()},
                                 {"Total sale (incl. GST)", gst::r2(sale())}};
    for (const auto& [mode, amount] : byMode())
        rows.push_back({indent + mode, gst::r2(amount)});
    if (returned) {
        rows.push_back({"Credit notes", static_cast<int>(m_creditNotes.size())});
        rows.push_back({"Returns (credit notes, incl. GST)", gst::r2(returns())});
        rows.push_back({"Net sale (incl. GST)", netSale()});
    }
    rows.push_back({"Taxable value of sales", gst::r2(saleTaxable())});
    if (returned) {
        rows.push_back({"Taxable value of returns", gst::r2(returnTaxable())});
        rows.push_back({"Net taxable value", netTaxable()});
    }
    rows.push_back({"CGST collected", gst::r2(cgst())});
    rows.push_back({"SGST collected", gst::r2(sgst())});
    rows.push_back({"IGST collected", gst::r2(igst())});
    if (returned) {
        rows.push_back({"CGST on returns", gst::r2(returnCgst())});
        rows.push_back({"SGST on returns", gst::r2(returnSgst())});
        rows.push_back({"IGST on returns", gst::r2(returnIgst())});
    }
    rows.push_back({"GST paid on purchases (input)", inputGst()});
    rows.push_back({returned ? "Approx. GST payable (output - returns - input)"
                             : "Approx. GST payable (output - input)",
                    gstPayable()});
    rows.push_back({"Purchase", gst::r2(purchase())});
    rows.push_back({"Due to suppliers", purchaseDue()});
    rows.push_back({"Expense", gst::r2(expense())});
    for (const auto& [category, amount] : expenseByCategory())
        rows.push_back({indent + category, gst::r2(amount)});
    rows.push_back({"General purchase", gst::r2(generalTotal())});
    rows.push_back({"Cost of goods sold", cost()});
    if (returned) rows.push_back({"Margin of returned pieces", returnMargin()});
    rows.push_back({"Gross profit (estimate)", grossProfit()});
    rows.push_back({"Net profit after expenses (estimate)", netProfit()});
    return rows;
}
