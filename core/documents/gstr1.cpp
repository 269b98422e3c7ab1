// The GSTR-1 file. Each bill goes to one section: a valid customer GSTIN makes it a B2B
// invoice; an inter-state bill to an unregistered customer above the limit of its day is a B2C
// large invoice; every other bill is summed into the B2C small rows by place of supply and
// rate. A credit note follows its bill: a note against a B2B invoice is listed under the
// customer's GSTIN, one against a B2C large invoice on its own, and one against a B2C small
// supply comes off that supply's row. Amounts are rounded to paise after every addition, so
// each row matches a hand tally.
#include "documents/gstr1.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include <simdjson.h>

#include <QRegularExpression>

#include "errors.h"
#include "sales/eway.h"
#include "sales/gst.h"
#include "store/settings.h"

namespace gstin {

namespace {

const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

int valueOf(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'Z') return u - u'A' + 10;
    return -1;
}

}  // namespace

char checkCharacter(const QString& first14) {
    if (first14.size() < 14) return '\0';
    // Every second character counts double; a product is folded to its two base-36 digits.
    int sum = 0;
    for (int i = 0; i < 14; ++i) {
        const int value = valueOf(first14[i]);
        if (value < 0) return '\0';
        const int product = value * (i % 2 == 0 ? 1 : 2);
        sum += product / 36 + product % 36;
    }
    return alphabet[(36 - sum % 36) % 36];
}

QString problem(const QString& text) {
    if (text.size() != 15)
        return QStringLiteral("the GSTIN has %1 characters, not 15").arg(text.size());
    static const QRegularExpression form(
        QStringLiteral("^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z]Z[0-9A-Z]$"));
    if (!form.match(text).hasMatch())
        return QStringLiteral("the GSTIN is not in the form 24ABCDE1234F1Z5");
    // 97 and 99 are the portal's codes for other territories and the centre's jurisdiction.
    const int state = text.left(2).toInt();
    if (Eway::stateName(state).isEmpty() && state != 97 && state != 99)
        return QStringLiteral("the GSTIN starts with %1, which is not a state code")
            .arg(text.left(2));
    if (QLatin1Char(checkCharacter(text.left(14))) != text[14])
        return QStringLiteral(
            "the GSTIN's last character does not match the rest (a character "
            "is mistyped)");
    return {};
}

}  // namespace gstin

namespace {

using Element = simdjson::dom::element;
using Object = simdjson::dom::object;
using Sale = Report::Sale;
using CreditNote = Report::CreditNote;
using Item = Report::Item;
using Field = Report::Field;

// A text as it is and a whole number as its digits, else "".
std::string stringOf(Element e) {
    std::string_view v;
    if (!e.get(v)) return std::string(v);
    std::int64_t whole = 0;
    if (!e.get(whole)) return std::to_string(whole);
    return {};
}

std::string stringOf(const Field& f) {
    if (f.isText()) return std::string(f.text());
    if (f.kind() == Field::Kind::Whole) return std::to_string(f.wholeNumber());
    return {};
}

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The day key of a bill's date, 2025-03-05.
std::string_view dayOf(const Sale& bill) {
    return bill.date.text().substr(0, 10);
}

// The customer GSTIN in capitals, as the portal takes it; "" for none.
std::string customerGstin(const Sale& bill) {
    std::string text(trimmed(stringOf(bill.customerGstin)));
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string_view hsnOf(const Item& line) {
    return trimmed(line.hsn.text());
}

// The customer's state saved with the bill's e-way details.
std::optional<int> customerState(const Sale& bill) {
    const auto code = Eway::toInt(Record(stringOf(bill.ewayState)));
    if (!code || Eway::stateName(code).isEmpty()) return std::nullopt;
    return static_cast<int>(*code);
}

// The text of a stored date field, when the record has one in [first, after).
std::optional<std::string> dateIn(Object o, const std::string& first, const std::string& after) {
    std::string_view date;
    if (o["date"].get(date) || date < first || date >= after) return std::nullopt;
    return std::string(date);
}

// The numbers of the month's records of a store (bills, credit notes) that wait in the recycle
// bin, by the field that holds them.
std::vector<std::string> deletedNumbers(const Db::Snapshot& snapshot, Db::Store store,
                                        std::string_view numberField, QDate from, QDate to) {
    const std::string first = Db::dayKey(from), after = Db::dayKey(to.addDays(1));
    std::vector<std::pair<std::string, std::string>> found;
    simdjson::dom::parser parser;
    for (const auto& [key, text] : snapshot.texts(Db::trash)) {
        Object entry, sale;
        std::string_view kind;
        simdjson::dom::array items;
        if (parser.parse(text.data(), text.size()).get(entry) || entry["kind"].get(kind) ||
            kind != store.name || entry["items"].get(items) || items.size() == 0 ||
            items.at(0)["d"].get(sale))
            continue;
        if (auto date = dateIn(sale, first, after)) {
            Element number;
            if (!sale[numberField].get(number)) found.emplace_back(*date, stringOf(number));
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& [date, number] : found)
        out.push_back(std::move(number));
    return out;
}

// 4 to 8 digits, as the portal takes HSN codes of goods.
bool hsnCode(std::string_view text) {
    return text.size() >= 4 && text.size() <= 8 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The rates the portal lists.
bool listedRate(double rate) {
    static const std::array<double, 13> rates{0, 0.1, 0.25, 1, 1.5, 3, 5, 6, 7.5, 12, 18, 28, 40};
    return std::find(rates.begin(), rates.end(), rate) != rates.end();
}

Record rateValue(double rate) {
    if (rate == static_cast<double>(static_cast<std::int64_t>(rate)))
        return Record(static_cast<std::int64_t>(rate));
    return Record(rate);
}

Record quantityValue(double qty) {
    const double q = gst::r2(qty);
    if (q == static_cast<double>(static_cast<std::int64_t>(q)))
        return Record(static_cast<std::int64_t>(q));
    return Record(q);
}

std::string twoDigits(int code) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", code);
    return text;
}

// 2025-03-05 → 05-03-2025.
std::string portalDay(std::string_view day) {
    if (day.size() != 10) return std::string(day);
    std::string out;
    out.reserve(10);
    out.append(day.substr(8, 2)).append("-").append(day.substr(5, 2)).append("-");
    return out.append(day.substr(0, 4));
}

// Inter-state invoices to unregistered customers above this value are listed one by one; the
// limit was lowered from 2.5 lakh to 1 lakh for invoices from 1 August 2024.
double largeLimit(std::string_view day) {
    return day < "2024-08-01" ? 250000 : 100000;
}

// CGST takes the odd paisa, as on the bill.
std::pair<double, double> halves(double tax) {
    const double cgst = gst::r2(tax / 2);
    return {cgst, gst::r2(tax - cgst)};
}

struct Amounts {
    double txval = 0, iamt = 0, camt = 0, samt = 0;

    void add(double taxable, double tax, bool inter) {
        txval = gst::r2(txval + taxable);
        if (inter) {
            iamt = gst::r2(iamt + tax);
        } else {
            const auto [c, s] = halves(tax);
            camt = gst::r2(camt + c);
            samt = gst::r2(samt + s);
        }
    }
    // The tax members of the supply's kind, as the portal lists them.
    void writeTax(Record& to, bool inter) const {
        if (inter) {
            to["iamt"] = iamt;
        } else {
            to["camt"] = camt;
            to["samt"] = samt;
        }
        to["csamt"] = 0;
    }
};

struct RateSum {
    double taxable = 0, tax = 0;
};

using RateSums = std::vector<std::pair<double, RateSum>>;

// A bill's taxable value and tax per rate, rates ascending, in `rates`, which the caller keeps
// from bill to bill so that it is not made again for each.
const RateSums& byRate(const Sale& bill, RateSums& rates) {
    rates.clear();
    for (const Item& line : bill.items) {
        const double rate = line.gstRate.number();
        auto it = std::lower_bound(rates.begin(), rates.end(), rate,
                                   [](const auto& r, double v) { return r.first < v; });
        if (it == rates.end() || it->first != rate) it = rates.insert(it, {rate, RateSum{}});
        RateSum& sum = it->second;
        sum.taxable = gst::r2(sum.taxable + line.taxable);
        sum.tax = gst::r2(sum.tax + line.tax);
    }
    return rates;
}

Record items(const Sale& bill, RateSums& rates) {
    Record out = Record::array();
    std::int64_t num = 0;
    for (const auto& [rate, sum] : byRate(bill, rates)) {
        Amounts split;
        split.add(sum.taxable, sum.tax, bill.interState);
        Record det = Record::object();
        det["txval"] = split.txval;
        det["rt"] = rateValue(rate);
        split.writeTax(det, bill.interState);
        out.push_back(Record{{"num", ++num}, {"itm_det", std::move(det)}});
    }
    return out;
}

enum class Section { B2B, B2CL, B2CS, Left };

struct Placed {
    Section section = Section::Left;
    std::string pos;  // two digits; "" when the bill says nothing of the customer's state
    std::string gstin;
    QString gstinProblem;
};

// Where a bill goes and its place of supply.
Placed place(const Sale& bill, int shopState, const std::string& shopPos, bool asUnregistered) {
    Placed p;
    p.gstin = customerGstin(bill);
    const QString gstinText = QString::fromStdString(p.gstin);
    const bool unregistered = gstinText.isEmpty() || gstinText == QLatin1String("URP");
    if (!unregistered) {
        p.gstinProblem = gstin::problem(gstinText);
        if (p.gstinProblem.isEmpty()) {
            p.section = Section::B2B;
            p.pos = p.gstin.substr(0, 2);
            return p;
        }
        if (!asUnregistered) return p;  // left out until corrected or chosen otherwise
    }
    if (!bill.interState) {
        p.pos = shopPos;
    } else {
        // The state saved with the bill's e-way details; else, for a GSTIN reported as
        // unregistered, the state its first two digits name.
        std::optional<int> state = customerState(bill);
        if (!state && !unregistered && gstinText.size() >= 2)
            if (const auto code = Eway::toInt(Record(gstinText.left(2).toStdString()));
                code && !Eway::stateName(code).isEmpty())
                state = static_cast<int>(*code);
        if (state && *state != shopState) p.pos = twoDigits(*state);
    }
    p.section = bill.interState && gst::r2(bill.grandTotal) > largeLimit(dayOf(bill))
                    ? Section::B2CL
                    : Section::B2CS;
    return p;
}

// The HSN summary: one row per code and rate, found by hashing, since a month's lines are
// many and its codes few.
class HsnRows {
public:
    // The bill's lines; a credit note's with sign -1, as they come off the table.
    void add(const Sale& bill, double sign = 1) {
        for (const Item& line : bill.items) {
            // 0.0 and -0.0 are one rate.
            const Key key{hsnOf(line), line.gstRate.number() + 0.0};
            const auto [it, added] = m_at.try_emplace(key, m_rows.size());
            if (added) m_rows.push_back({key, {}});
            Row& row = m_rows[it->second].second;
            row.qty += sign * line.qty.number();
            row.amounts.add(sign * line.taxable, sign * line.tax, bill.interState);
        }
    }
    Record data() const;

private:
    using Key = std::pair<std::string_view, double>;
    struct Row {
        double qty = 0;
        Amounts amounts;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::string_view>()(k.first) * 31 + std::hash<double>()(k.second);
        }
    };
    std::vector<std::pair<Key, Row>> m_rows;
    std::unordered_map<Key, std::size_t, KeyHash> m_at;
};

Record HsnRows::data() const {
    // By code, then rate.
    std::vector<const std::pair<Key, Row>*> sorted;
    sorted.reserve(m_rows.size());
    for (const auto& row : m_rows)
        sorted.push_back(&row);
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
    Record out = Record::array();
    std::int64_t num = 0;
    for (const auto* entry : sorted) {
        const auto& [key, row] = *entry;
        Record r = Record::object();
        r["num"] = ++num;
        r["hsn_sc"] = std::string(key.first);
        r["desc"] = "";
        r["uqc"] = "PCS";
        r["qty"] = quantityValue(row.qty);
        r["rt"] = rateValue(key.second);
        r["txval"] = row.amounts.txval;
        r["iamt"] = row.amounts.iamt;
        r["camt"] = row.amounts.camt;
        r["samt"] = row.amounts.samt;
        r["csamt"] = 0;
        out.push_back(std::move(r));
    }
    return out;
}

// The number series of one kind of document in the month: the text before the trailing digits
// names a series (INV-, INV-3-). Every number from its lowest to its highest was issued; those
// that are not live documents now were cancelled, whether they wait in the recycle bin or were
// purged from it.
struct DocumentNumber {
    std::string text;
    bool live = false;
};

Record numberSeries(const std::vector<DocumentNumber>& documents) {
    struct Series {
        std::string_view prefix;
        bool digits = false;  // a text without trailing digits is a series of its own
    };
    struct Number {
        std::uint32_t series = 0;
        std::int64_t n = 0;
        const std::string* text = nullptr;
        bool live = false;
    };
    std::vector<Series> series;
    std::vector<Number> numbers;
    numbers.reserve(documents.size());
    for (const DocumentNumber& d : documents) {
        const std::string_view text = d.text;
        if (text.empty()) continue;
        std::size_t digits = text.size();
        while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9')
            --digits;
        Series s{text, false};
        Number number{0, 0, &d.text, d.live};
        // Up to 18 digits read as a number; a longer run counts as a number of its own.
        if (digits < text.size() && text.size() - digits <= 18) {
            s = {text.substr(0, digits), true};
            std::from_chars(text.data() + digits, text.data() + text.size(), number.n);
        }
        // A month has a few series, one for each device.
        auto it = std::find_if(series.begin(), series.end(), [&](const Series& e) {
            return e.digits == s.digits && e.prefix == s.prefix;
        });
        if (it == series.end()) it = series.insert(series.end(), s);
        number.series = static_cast<std::uint32_t>(it - series.begin());
        numbers.push_back(number);
    }
    // Series by their text, the one without digits first; then by number, a live document first
    // among equal numbers, so that a number counts once and as live.
    std::vector<std::uint32_t> rank(series.size());
    {
        std::vector<std::uint32_t> order(series.size());
        for (std::uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return std::tie(series[a].prefix, series[a].digits) <
                   std::tie(series[b].prefix, series[b].digits);
        });
        for (std::uint32_t i = 0; i < order.size(); ++i)
            rank[order[i]] = i;
    }
    std::sort(numbers.begin(), numbers.end(), [&](const Number& a, const Number& b) {
        return std::tuple(rank[a.series], a.n, !a.live) < std::tuple(rank[b.series], b.n, !b.live);
    });

    Record docs = Record::array();
    std::int64_t num = 0;
    for (std::size_t first = 0; first < numbers.size();) {
        std::size_t end = first;
        std::int64_t issued = 0;
        for (; end < numbers.size() && numbers[end].series == numbers[first].series; ++end)
            if (numbers[end].live && (end == first || numbers[end].n != numbers[end - 1].n))
                ++issued;
        const Number& low = numbers[first];
        const Number& high = numbers[end - 1];
        const std::int64_t total = series[low.series].digits ? high.n - low.n + 1 : 1;
        docs.push_back(Record{{"num", ++num},
                              {"from", *low.text},
                              {"to", *high.text},
                              {"totnum", total},
                              {"cancel", total - std::min(issued, total)},
                              {"net_issue", std::min(issued, total)}});
        first = end;
    }
    return docs;
}

// The live documents' numbers, then the deleted ones'.
template <typename T>
std::vector<DocumentNumber> numbersOf(const std::vector<T>& live, const Field T::*number,
                                      const std::vector<std::string>& deleted) {
    std::vector<DocumentNumber> out;
    out.reserve(live.size() + deleted.size());
    for (const T& d : live)
        out.push_back({stringOf(d.*number), true});
    for (const std::string& text : deleted)
        out.push_back({text, false});
    return out;
}

// The portal's document kinds: 1 invoices for outward supply, 5 credit notes.
Record documents(const std::vector<std::pair<int, std::vector<DocumentNumber>>>& kinds) {
    Record det = Record::array();
    for (const auto& [kind, numbers] : kinds)
        if (Record docs = numberSeries(numbers); !docs.empty())
            det.push_back(Record{{"doc_num", kind}, {"docs", std::move(docs)}});
    return Record{{"doc_det", std::move(det)}};
}

}  // namespace

bool Gstr1::wholeMonth(QDate from, QDate to) {
    return from.isValid() && from.day() == 1 && to == from.addMonths(1).addDays(-1);
}

Gstr1 Gstr1::build(QDate from, QDate to) {
    return build(*Db::snapshot(), Db::settings(), from, to);
}

Gstr1 Gstr1::build(const Db::Snapshot& snapshot, const Record& settings, QDate from, QDate to) {
    if (!wholeMonth(from, to))
        throw UserError(QStringLiteral(
            "The GSTR-1 file is made for one whole month: choose its first to its last day."));
    const QString shop = textField(settings, "gstin").trimmed().toUpper();
    if (shop.isEmpty()) throw UserError(QStringLiteral("Add the shop's GSTIN in Settings first."));
    if (const QString why = gstin::problem(shop); !why.isEmpty())
        throw UserError(QStringLiteral("The shop's GSTIN in Settings is wrong: ") + why + ".");
    Gstr1 g;
    g.m_month = from;
    g.m_gstin = shop.toStdString();
    g.m_shopState = shop.left(2).toInt();
    g.m_bills = Report::loadBills(snapshot, from, to);
    g.m_cancelled = deletedNumbers(snapshot, Db::sales, "invoiceNo", from, to);
    g.m_cancelledNotes = deletedNumbers(snapshot, Db::creditNotes, "creditNoteNo", from, to);

    // The bill of each credit note: the month's own, else one of the day the note names, read
    // as the month's are. Bill numbers are the shop's own, never given twice.
    const auto numbered = [](const std::vector<Sale>& bills, const std::string& number) {
        const auto it = std::find_if(bills.begin(), bills.end(), [&](const Sale& b) {
            return stringOf(b.invoiceNo) == number;
        });
        return it == bills.end() ? std::optional<Sale>() : std::optional<Sale>(*it);
    };
    std::unordered_map<std::string, std::size_t> inMonth;
    for (std::size_t i = 0; i < g.m_bills.sales.size(); ++i)
        inMonth.emplace(stringOf(g.m_bills.sales[i].invoiceNo), i);
    std::map<std::string, std::size_t> days;  // the day of a note's bill → its bills in m_earlier
    for (const CreditNote& note : g.m_bills.creditNotes) {
        const std::string number = stringOf(note.invoiceNo);
        if (const auto it = inMonth.find(number); it != inMonth.end()) {
            g.m_originals.emplace_back(g.m_bills.sales[it->second]);
            continue;
        }
        const std::string day(note.invoiceDate.text().substr(0, 10));
        const QDate date = QDate::fromString(QString::fromStdString(day), Qt::ISODate);
        if (!date.isValid()) {
            g.m_originals.emplace_back();
            continue;
        }
        auto [at, added] = days.try_emplace(day, g.m_earlier.size());
        if (added) g.m_earlier.push_back(Report::loadBills(snapshot, date, date));
        g.m_originals.push_back(numbered(g.m_earlier[at->second].sales, number));
    }
    return g;
}

QString Gstr1::period() const {
    return m_month.toString(QStringLiteral("MMyyyy"));
}

QString Gstr1::fileName() const {
    return QStringLiteral("GSTR1_") + period() + QStringLiteral(".json");
}

namespace {

// What keeps a supply out of the file: the GSTIN, place of supply and tax kind of its bill, and
// the HSN codes and rates of its lines (a credit note's own lines, its bill's place).
void addProblems(std::vector<Gstr1::Problem>& out, const Field& number, const Sale& bill,
                 const Placed& p, const std::string& shopPos, const Sale& lines) {
    // Made only for a document that has a problem, which few have.
    const auto named = [&number] { return QString::fromStdString(stringOf(number)); };
    if (p.section == Section::Left) {
        out.push_back({named(),
                       QStringLiteral("customer GSTIN ") + QString::fromStdString(p.gstin) +
                           QStringLiteral(": ") + p.gstinProblem,
                       true});
        return;
    }
    if (p.pos.empty())
        out.push_back({named(), QStringLiteral("inter-state bill without the customer's state "
                                               "(choose the State on its e-way bill form)")});
    // The portal takes IGST exactly when the place of supply is another state.
    if (p.section == Section::B2B && (p.pos == shopPos) == bill.interState)
        out.push_back(
            {named(), bill.interState
                          ? QStringLiteral("the customer GSTIN is of your state but the bill "
                                           "has IGST (make the bill again without inter-state)")
                          : QStringLiteral("the customer GSTIN is of another state but the "
                                           "bill has CGST+SGST (make the bill again as "
                                           "inter-state)")});
    std::set<std::string> once;
    for (const Item& line : lines.items) {
        const double rate = line.gstRate.number();
        const auto quoted = [&line] {
            return QLatin1Char('"') + QString::fromStdString(stringOf(line.name)) +
                   QLatin1Char('"');
        };
        if (!hsnCode(hsnOf(line)) && once.insert(stringOf(line.name)).second)
            out.push_back({named(), QStringLiteral("HSN code missing or wrong for ") + quoted() +
                                        QStringLiteral(" (4 to 8 digits)")});
        if (!listedRate(rate))
            out.push_back({named(), QStringLiteral("GST rate ") + QString::number(rate) +
                                        QStringLiteral("% of ") + quoted() +
                                        QStringLiteral(" is not a rate of the portal")});
    }
}

}  // namespace

std::vector<Gstr1::Problem> Gstr1::problems(bool asUnregistered) const {
    std::vector<Problem> out;
    const std::string shopPos = twoDigits(m_shopState);
    for (const Sale& bill : m_bills.sales)
        addProblems(out, bill.invoiceNo, bill, place(bill, m_shopState, shopPos, asUnregistered),
                    shopPos, bill);
    for (std::size_t i = 0; i < m_bills.creditNotes.size(); ++i) {
        const CreditNote& note = m_bills.creditNotes[i];
        if (const auto& bill = m_originals[i]) {
            addProblems(out, note.creditNoteNo, *bill,
                        place(*bill, m_shopState, shopPos, asUnregistered), shopPos, note);
        } else {
            // Its bill tells where the note goes; without it the note has no place.
            out.push_back({QString::fromStdString(stringOf(note.creditNoteNo)),
                           QStringLiteral("its bill ") +
                               QString::fromStdString(stringOf(note.invoiceNo)) +
                               QStringLiteral(" is no longer stored (restore the bill from the "
                                              "recycle bin or delete the credit note)")});
        }
    }
    return out;
}

QByteArray Gstr1::json(bool asUnregistered) const {
    std::map<std::string, Record> b2b, b2cl;
    std::map<std::pair<std::string, double>, Amounts> b2cs;
    HsnRows hsnB2b, hsnB2c;
    // The HSN summary comes in two tables, supplies to registered and to unregistered
    // customers, from the return of May 2025.
    const bool split = m_month >= QDate(2025, 5, 1);
    const std::string shopPos = twoDigits(m_shopState);
    RateSums rates;
    for (const Sale& bill : m_bills.sales) {
        const Placed p = place(bill, m_shopState, shopPos, asUnregistered);
        if (p.section == Section::Left) continue;
        if (p.section == Section::B2CS) {
            for (const auto& [rate, sum] : byRate(bill, rates))
                b2cs[{p.pos, rate}].add(sum.taxable, sum.tax, bill.interState);
        } else {
            Record inv = Record::object();
            inv["inum"] = stringOf(bill.invoiceNo);
            inv["idt"] = portalDay(dayOf(bill));
            inv["val"] = gst::r2(bill.grandTotal);
            if (p.section == Section::B2B) {
                inv["pos"] = p.pos;
                inv["rchrg"] = "N";
                inv["inv_typ"] = "R";
            }
            inv["itms"] = items(bill, rates);
            auto [it, added] =
                (p.section == Section::B2B ? b2b : b2cl)
                    .try_emplace(p.section == Section::B2B ? p.gstin : p.pos, Record::array());
            it->second.push_back(std::move(inv));
        }
        (p.section == Section::B2B || !split ? hsnB2b : hsnB2c).add(bill);
    }
    std::map<std::string, Record> cdnr;
    Record cdnur = Record::array();
    for (std::size_t i = 0; i < m_bills.creditNotes.size(); ++i) {
        const CreditNote& note = m_bills.creditNotes[i];
        if (!m_originals[i]) continue;
        const Placed p = place(*m_originals[i], m_shopState, shopPos, asUnregistered);
        if (p.section == Section::Left) continue;
        if (p.section == Section::B2CS) {
            for (const auto& [rate, sum] : byRate(note, rates))
                b2cs[{p.pos, rate}].add(-sum.taxable, -sum.tax, note.interState);
        } else {
            Record nt = Record::object();
            if (p.section == Section::B2CL) nt["typ"] = "B2CL";
            nt["ntty"] = "C";
            nt["nt_num"] = stringOf(note.creditNoteNo);
            nt["nt_dt"] = portalDay(dayOf(note));
            nt["pos"] = p.pos;
            if (p.section == Section::B2B) {
                nt["rchrg"] = "N";
                nt["inv_typ"] = "R";
            }
            nt["val"] = gst::r2(note.grandTotal);
            nt["itms"] = items(note, rates);
            if (p.section == Section::B2B)
                cdnr.try_emplace(p.gstin, Record::array()).first->second.push_back(std::move(nt));
            else
                cdnur.push_back(std::move(nt));
        }
        (p.section == Section::B2B || !split ? hsnB2b : hsnB2c).add(note, -1);
    }

    Record file = Record::object();
    file["gstin"] = m_gstin;
    file["fp"] = period().toStdString();
    file["version"] = "GST3.2.1";
    file["hash"] = "hash";
    if (!b2b.empty()) {
        Record& section = file["b2b"] = Record::array();
        for (auto& [ctin, invoices] : b2b)
            section.push_back(Record{{"ctin", ctin}, {"inv", std::move(invoices)}});
    }
    if (!b2cl.empty()) {
        Record& section = file["b2cl"] = Record::array();
        for (auto& [pos, invoices] : b2cl)
            section.push_back(Record{{"pos", pos}, {"inv", std::move(invoices)}});
    }
    if (!b2cs.empty()) {
        Record& section = file["b2cs"] = Record::array();
        for (const auto& [key, sum] : b2cs) {
            const bool inter = key.first != shopPos;
            Record row = Record::object();
            row["sply_ty"] = inter ? "INTER" : "INTRA";
            row["rt"] = rateValue(key.second);
            row["typ"] = "OE";
            row["pos"] = key.first;
            row["txval"] = sum.txval;
            sum.writeTax(row, inter);
            section.push_back(std::move(row));
        }
    }
    if (!cdnr.empty()) {
        Record& section = file["cdnr"] = Record::array();
        for (auto& [ctin, notes] : cdnr)
            section.push_back(Record{{"ctin", ctin}, {"nt", std::move(notes)}});
    }
    if (!cdnur.empty()) file["cdnur"] = std::move(cdnur);
    file["hsn"] = split ? Record{{"hsn_b2b", hsnB2b.data()}, {"hsn_b2c", hsnB2c.data()}}
                        : Record{{"data", hsnB2b.data()}};
    file["doc_issue"] = documents(
        {{1, numbersOf(m_bills.sales, &Sale::invoiceNo, m_cancelled)},
         {5, numbersOf(m_bills.creditNotes, &CreditNote::creditNoteNo, m_cancelledNotes)}});
    return QByteArray::fromStdString(file.dump(2, ' ', false, Record::error_handler_t::replace));
}
