// zelmar-fixture: writes a deterministic five-year shop (catalogue, bills, purchases, expenses)
// through the record store, as the data the benchmarks run over.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QDate>
#include <QFileInfo>

#include "purchases/purchases.h"
#include "sales/gst.h"
#include "store/db.h"
#include "store/db_file.h"
#include "store/record.h"

namespace {

// splitmix64: fixed output on every platform and library, unlike the std distributions.
class Rng {
public:
    // The whole shop follows from this seed and the order of draws, so adding, dropping or moving
    // one draw changes what the later records get.
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next() {
        // The state only ever grows by the odd constant, wrapping at 64 bits, and the mixing works
        // on a copy, so the output never feeds back into the state.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. The remainder is taken unsigned, so n must be above zero: zero would
    // divide by zero.
    std::int64_t below(std::int64_t n) { return static_cast<std::int64_t>(next() % n); }
    // Both ends can come up: between(2, 5) is 2 + below(4), which gives 2, 3, 4 or 5.
    std::int64_t between(std::int64_t lo, std::int64_t hi) { return lo + below(hi - lo + 1); }
    // The draw is 0 to 99, so chance(8) holds for 0 to 7. It uses up one draw whatever the answer.
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        // Each slot is equally likely, so a table gives an entry more weight by repeating it.
        return items[below(N)];
    }

private:
    std::uint64_t m_state;
};

// Rounds to two decimals, halves away from zero: 1234.567 becomes 1234.57.
double money(double value) {
    return std::round(value * 100.0) / 100.0;
}

const QDate firstDay(2022, 1, 1);
const QDate lastDay(2026, 12, 31);
// Both end days count: daysTo gives 1825 and the result is 1826, with the leap day of 2024 in it.
// It must stay below the two dates, as they are initialised in order.
const std::int64_t dayCount = firstDay.daysTo(lastDay) + 1;

// The plural name goes into the product's category field; the singular item becomes part of the
// product's name.
struct Category {
    const char* name;
    const char* item;
};
const Category categories[] = {{"Shirts", "Shirt"},      {"T-Shirts", "T-Shirt"},
                               {"Kurtas", "Kurta"},      {"Sarees", "Saree"},
                               {"Jeans", "Jeans"},       {"Trousers", "Trousers"},
                               {"Dresses", "Dress"},     {"Lehengas", "Lehenga"},
                               {"Kidswear", "Kids Set"}, {"Innerwear", "Vest"}};
// The empty entry leaves about one product in seven without a brand.
const char* const brands[] = {
    "", "House Label", "Urban Weave", "Loom & Thread", "Cotton Crew", "Desi Drape", "Little Steps"};
const char* const adjectives[] = {"Classic", "Slim Fit", "Printed",     "Handloom", "Linen",
                                  "Festive", "Casual",   "Embroidered", "Checked",  "Plain"};
const char* const hsnCodes[] = {"6109", "6105", "6205", "6204", "6203", "6211", "5208"};
const char* const sizes[] = {"S", "M", "L", "XL", "XXL"};
const char* const colours[] = {"Black", "White", "Navy", "Maroon",  "Olive",
                               "Beige", "Grey",  "Red",  "Mustard", "Sky Blue"};
const char* const firstNames[] = {"Arjun", "Priya", "Rahul",  "Kavya",   "Vikram", "Sneha",
                                  "Imran", "Divya", "Suresh", "Lakshmi", "Anil",   "Fatima"};
const char* const lastNames[] = {"Sharma", "Patel", "Iyer", "Khan",  "Reddy",
                                 "Nair",   "Gupta", "Das",  "Joshi", "Menon"};
// The first user is listed twice and so gets about two records in five.
const char* const users[] = {"tamsel", "tamsel", "ravi", "meena", "joseph"};
const char* const expenseCategories[] = {"Rent",           "Electricity", "Salary",
                                         "Tea & Snacks",   "Transport",   "Repair",
                                         "Phone/Internet", "Other"};
const char* const expenseModes[] = {"Cash", "UPI", "Card", "Bank"};
// The position in this table matters: writePurchase uses one index for both the name here and the
// id in m_suppliers.
const char* const supplierNames[] = {"Shree Textiles", "Kaveri Garments", "Sunrise Apparels",
                                     "Noor Fabrics",   "Ganga Mills",     "Metro Fashions"};

// What bills and purchases need of a variant and its product, kept in memory so that the history
// is written without reading the catalogue back. A gst of -1 means the product sets no rate of its
// own.
struct Variant {
    std::int64_t id = 0;
    std::int64_t productId = 0;
    std::string name, size, colour, hsn, barcode;
    int gst = -1;
    double purchasePrice = 0;
    double salePrice = 0;
};

// A moment on the given day, `fraction` of the way through opening hours (10:00 to 21:00).
std::string momentOn(QDate day, double fraction) {
    // Halfway, 0.5, is 15.5 hours or 55,800,000 ms, printed as T15:30:00.000. A fraction below 1
    // keeps the time before 21:00.
    const int ms = static_cast<int>((10.0 + 11.0 * fraction) * 3600.0 * 1000.0);
    const int s = ms / 1000;
    return Db::dayKey(day) +
           QString::asprintf("T%02d:%02d:%02d.%03d", s / 3600, s / 60 % 60, s % 60, ms % 1000)
               .toStdString();
}

// Text that looks like the Base64 of a JPEG, different for every product so that nothing in the
// file repeats (or would compress) more than real photos do.
std::string photoText(Rng& rng) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Between 29,200 and 30,800 characters, a multiple of four as padded Base64 has to be.
    const std::int64_t length = 4 * rng.between(7300, 7700);
    std::string text = "/9j/4AAQSkZJRgABAQ";
    text.reserve(length);
    while (static_cast<std::int64_t>(text.size()) < length) {
        std::uint64_t bits = rng.next();
        // One 64-bit draw gives ten 6-bit indexes and leaves four bits unused. The length is
        // tested here too, so the text can end partway through a draw.
        for (int i = 0; i < 10 && static_cast<std::int64_t>(text.size()) < length; ++i, bits >>= 6)
            text += alphabet[bits & 63];
    }
    // Replaces the last character instead of adding one, which keeps the length a multiple of
    // four.
    text[length - 1] = '=';
    return text;
}

std::string phone(Rng& rng) {
    return std::to_string(rng.between(7000000000, 9999999999));
}

// Fifteen characters: a two-digit state prefix, ten for the PAN (five letters, four digits, a
// letter), "1Z" and a last letter. That last letter is drawn, not worked out from the others, so a
// check on it can fail.
std::string gstin(Rng& rng, bool otherState) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string pan;
    for (int i = 0; i < 5; ++i)
        pan += letters[rng.below(26)];
    pan += std::to_string(rng.between(1000, 9999));
    pan += letters[rng.below(26)];
    return (otherState ? "29" : "27") + pan + "1Z" + letters[rng.below(26)];
}

// Writes the catalogue, then the history. writeCatalogue has to run first: the history picks from
// m_suppliers and m_catalogue, and picking from an empty list would divide by zero in Rng::below.
class Shop {
public:
    Shop(double scale, Rng& rng) : m_rng(rng) {
        // Never below one, so that a tiny scale still gives every kind a record: at 0.0001 the
        // 2000 products round to 0 and become 1, while the 100000 sales become 10.
        auto scaled = [scale](double n) {
            return std::max<std::int64_t>(1, std::llround(n * scale));
        };
        m_productCount = scaled(2000);
        m_saleCount = scaled(100000);
        m_purchaseCount = scaled(5000);
        m_expenseCount = scaled(10000);
    }

    void writeCatalogue() {
        Db::transaction([&](Db::Txn& txn) {
            for (const char* name : supplierNames) {
                Record supplier = Record::object();
                supplier["name"] = name;
                supplier["phone"] = phone(m_rng);
                supplier["gstin"] = gstin(m_rng, false);
                supplier["address"] = "Market Road, Pune";
                // Ids are added in the order of supplierNames, which keeps the two lists in step.
                m_suppliers.push_back(Db::put(txn, Db::suppliers, std::nullopt, supplier));
            }
        });
        // Forty products with their five variants each: about 240 records per transaction.
        for (std::int64_t first = 0; first < m_productCount; first += 40) {
            Db::transaction([&](Db::Txn& txn) {
                // The last batch may be short: 100 products are written as 40, 40 and 20.
                for (std::int64_t p = first; p < std::min(first + 40, m_productCount); ++p)
                    writeProduct(txn);
            });
        }
    }

    // Bills, purchases and expenses in the order of their days, a few hundred per transaction.
    void writeHistory() {
        struct Kind {
            std::int64_t count;
            std::int64_t done = 0;
        };
        // The order counts twice: the addresses of the first two entries tell the kinds apart
        // below, and on equal positions the earlier entry goes first.
        Kind kinds[] = {{m_purchaseCount}, {m_expenseCount}, {m_saleCount}};
        // The day of item i of n: spread evenly, as a position in 1/n-day steps.
        auto dayPosition = [](const Kind& k) { return static_cast<double>(k.done) / k.count; };
        // The return inside the lambda leaves only the current transaction, so this flag is what
        // ends the outer loop. When the total is a multiple of 250, as the 115,000 records at full
        // scale are, a last transaction runs and writes nothing.
        bool more = true;
        while (more) {
            Db::transaction([&](Db::Txn& txn) {
                for (int n = 0; n < 250; ++n) {
                    Kind* next = nullptr;
                    // Takes the unfinished kind that is least far through its own count, which
                    // merges the three into one run of days. At full scale, after one record of
                    // each, nine more sales follow before the second expense, since 10/100000 ties
                    // with 1/10000 and the expense is listed first.
                    for (Kind& k : kinds)
                        if (k.done < k.count && (!next || dayPosition(k) < dayPosition(*next)))
                            next = &k;
                    if (!next) {
                        more = false;
                        return;
                    }
                    // The whole part is the day and the rest is how far through it. Sale 12345 of
                    // 100000 lands at 225.4197: 14 August 2022, at about 14:37. As done is below
                    // count here, the day stays within the five years.
                    const double at = dayPosition(*next) * static_cast<double>(dayCount);
                    const auto dayIndex = static_cast<std::int64_t>(at);
                    const QDate day = firstDay.addDays(dayIndex);
                    const double fraction = at - static_cast<double>(dayIndex);
                    if (next == &kinds[0])
                        writePurchase(txn, day);
                    else if (next == &kinds[1])
                        writeExpense(txn, day);
                    else
                        writeSale(txn, day, fraction);
                    // Counted after the write, so the first record of each kind falls on the first
                    // day.
                    ++next->done;
                }
            });
        }
    }

private:
    void writeProduct(Db::Txn& txn) {
        Record product = Record::object();
        const Category& category = m_rng.pick(categories);
        // Every earlier product left five variants in the catalogue, so size / 5 + 1 numbers
        // products from 1 and keeps names distinct. The 5 must match the number of entries in
        // sizes.
        const std::string name = std::string(m_rng.pick(adjectives)) + " " + category.item + " " +
                                 std::to_string(m_catalogue.size() / 5 + 1);
        product["name"] = name;
        product["category"] = category.name;
        product["brand"] = m_rng.pick(brands);
        product["hsn"] = m_rng.pick(hsnCodes);
        // About 80% get -1, and 5 and 12 get about 10% each. The second draw is made only for
        // products with a rate of their own.
        product["gst"] = m_rng.chance(80) ? -1 : (m_rng.chance(50) ? 5 : 12);
        product["photo"] = photoText(m_rng);
        // Stored before its variants, because each of them carries this id.
        const std::int64_t productId = Db::put(txn, Db::products, std::nullopt, product);

        const std::string colour = m_rng.pick(colours);
        // A multiple of ten from 150 to 3000, shared by the five sizes; each size then varies it
        // on its own.
        const double base = static_cast<double>(m_rng.between(15, 300) * 10);
        for (const char* size : sizes) {
            Variant v;
            v.productId = productId;
            v.name = name;
            v.size = size;
            v.colour = colour;
            v.hsn = product["hsn"].get<std::string>();
            v.gst = product["gst"].get<int>();
            v.barcode = "ZC" + std::to_string(100000 + Db::nextCounter(txn, "barcode"));
            // The factor is 0.90 to 1.10 in steps of 0.05. A purchase price of 500 gives 900 after
            // the markup and a sale price of 899.
            v.purchasePrice = money(base * (0.9 + 0.05 * static_cast<double>(m_rng.below(5))));
            // Shop prices end in 9: 499, 1299.
            v.salePrice = std::round(v.purchasePrice * 1.8 / 10.0) * 10.0 - 1.0;

            Record variant = Record::object();
            variant["productId"] = productId;
            variant["size"] = v.size;
            variant["color"] = v.colour;
            variant["barcode"] = v.barcode;
            variant["purchasePrice"] = v.purchasePrice;
            variant["salePrice"] = v.salePrice;
            // Not copied into Variant: sales are drawn without looking at stock, so a variant with
            // 0 here can still be sold.
            variant["qty"] = m_rng.between(0, 40);
            v.id = Db::put(txn, Db::variants, std::nullopt, variant);
            m_catalogue.push_back(std::move(v));
        }
    }

    void writeSale(Db::Txn& txn, QDate day, double fraction) {
        const bool business = m_rng.chance(8);
        // Only business bills can be inter-state, about 30% of them. The same flag picks the
        // GSTIN's state prefix and the tax split, so the two agree.
        const bool interState = business && m_rng.chance(30);
        Record sale = Record::object();
        sale["invoiceNo"] = "INV-" + std::to_string(Db::nextCounter(txn, "invoice"));
        sale["date"] = Db::dayKey(day);
        sale["createdAt"] = momentOn(day, fraction);
        // A business bill always has a name; other bills have one about 45% of the time. Missing
        // details are stored as empty text, so the fields are present on every bill.
        const bool named = business || m_rng.chance(45);
        sale["customerName"] =
            named ? std::string(m_rng.pick(firstNames)) + " " + m_rng.pick(lastNames)
                  : std::string();
        sale["customerPhone"] = named && m_rng.chance(80) ? phone(m_rng) : std::string();
        sale["customerGstin"] = business ? gstin(m_rng, interState) : std::string();
        static const char* const modes[] = {"Cash", "Cash", "UPI", "UPI", "UPI", "Card", "Credit"};
        sale["paymentMode"] = m_rng.pick(modes);
        sale["interState"] = interState;

        Record items = Record::array();
        // About 40% of bills have one line, and 2, 3, 4 and 5 lines get about 15% each.
        const std::int64_t lines = m_rng.chance(40) ? 1 : m_rng.between(2, 5);
        for (std::int64_t i = 0; i < lines; ++i) {
            // The same variant can come up twice in a bill and then stays as two lines. The
            // reference holds because the catalogue no longer grows once the history starts.
            const Variant& v =
                m_catalogue[m_rng.below(static_cast<std::int64_t>(m_catalogue.size()))];
            const std::int64_t qty = m_rng.chance(85) ? 1 : m_rng.between(2, 3);
            const std::int64_t discount = m_rng.chance(75) ? 0 : (m_rng.chance(50) ? 5 : 10);
            Record line = Record::object();
            line["variantId"] = v.id;
            line["productId"] = v.productId;
            line["name"] = v.name;
            line["size"] = v.size;
            line["color"] = v.colour;
            line["hsn"] = v.hsn;
            line["barcode"] = v.barcode;
            line["qty"] = qty;
            line["price"] = v.salePrice;
            line["discountPct"] = discount;
            line["productGst"] = v.gst;
            line["costPrice"] = v.purchasePrice;
            // The shop's own GST rules, with the default settings of a fresh database.
            const Record figures = gst::calcLine(static_cast<double>(discount), v.salePrice, v.gst,
                                                 static_cast<double>(qty));
            // The calculated figures are laid over the line, so they win wherever a key is already
            // set.
            for (auto it = figures.begin(); it != figures.end(); ++it)
                line[it.key()] = it.value();
            items.push_back(std::move(line));
        }
        // Has to come before the move below, which gives the lines away.
        const Record totals = gst::calcBill(items, interState);
        sale["items"] = std::move(items);
        for (auto it = totals.begin(); it != totals.end(); ++it)
            sale[it.key()] = it.value();
        sale["createdBy"] = m_rng.pick(users);
        Db::put(txn, Db::sales, std::nullopt, std::move(sale));
    }

    void writePurchase(Db::Txn& txn, QDate day) {
        // An index is drawn rather than using pick, since it has to find both the id and the name
        // of the same supplier.
        const std::size_t supplier =
            static_cast<std::size_t>(m_rng.below(static_cast<std::int64_t>(m_suppliers.size())));
        Record purchase = Record::object();
        purchase["date"] = Db::dayKey(day);
        purchase["supplierId"] = m_suppliers[supplier];
        purchase["supplierName"] = supplierNames[supplier];
        purchase["billNo"] = "B-" + std::to_string(m_rng.between(100, 9999));
        Record items = Record::array();
        double taxable = 0, tax = 0;
        const std::int64_t lines = m_rng.between(1, 6);
        for (std::int64_t i = 0; i < lines; ++i) {
            const Variant& v =
                m_catalogue[m_rng.below(static_cast<std::int64_t>(m_catalogue.size()))];
            const std::int64_t qty = m_rng.between(2, 20);
            // Built in the nested shape handed to purchaseLine, with the product's name one level
            // down, from the copy in memory.
            Record variant = Record::object();
            variant["id"] = v.id;
            variant["size"] = v.size;
            variant["color"] = v.colour;
            variant["product"] = Record::object();
            variant["product"]["name"] = v.name;
            // A variant without a rate of its own is bought at 5%.
            Record line = Db::purchaseLine(variant, static_cast<double>(qty), v.purchasePrice,
                                           v.gst >= 0 ? v.gst : 5);
            taxable += line["taxable"].get<double>();
            tax += line["tax"].get<double>();
            items.push_back(std::move(line));
        }
        purchase["items"] = std::move(items);
        // Rounded only after the sums are complete, so that small floating-point errors in them
        // don't reach the stored amounts.
        const double total = money(taxable + tax);
        purchase["taxable"] = money(taxable);
        purchase["tax"] = money(tax);
        purchase["total"] = total;
        // About 70% are paid in full; the others are half paid and leave a balance, 625.25 of
        // 1250.50 for example.
        purchase["paid"] = m_rng.chance(70) ? total : money(total * 0.5);
        purchase["note"] = m_rng.chance(90) ? "" : "Balance on next visit";
        purchase["createdBy"] = m_rng.pick(users);
        Db::put(txn, Db::purchases, std::nullopt, std::move(purchase));
    }

    void writeExpense(Db::Txn& txn, QDate day) {
        Record expense = Record::object();
        // Held as std::string so that the comparisons below compare the text, not pointers.
        const std::string category = m_rng.pick(expenseCategories);
        expense["date"] = Db::dayKey(day);
        // Rent is fixed and takes no draw. Salary is a whole number of thousands from 8000 to
        // 18000, and anything else is drawn in hundredths, from 20.00 to 3000.00.
        expense["amount"] = category == "Rent" ? 25000.0
                            : category == "Salary"
                                ? static_cast<double>(m_rng.between(8, 18) * 1000)
                                : money(static_cast<double>(m_rng.between(2000, 300000)) / 100.0);
        expense["mode"] = m_rng.pick(expenseModes);
        expense["category"] = category;
        expense["note"] = m_rng.chance(70) ? "" : "Paid at the counter";
        expense["createdBy"] = m_rng.pick(users);
        Db::put(txn, Db::expenses, std::nullopt, std::move(expense));
    }

    // Borrowed from main, so the generator must outlive the shop.
    Rng& m_rng;
    std::int64_t m_productCount = 0;
    std::int64_t m_saleCount = 0;
    std::int64_t m_purchaseCount = 0;
    std::int64_t m_expenseCount = 0;
    std::vector<std::int64_t> m_suppliers;
    std::vector<Variant> m_catalogue;
};

// Returns 2 for a wrong command line, which a caller can tell from the 1 of a failed run.
int usage() {
    std::fprintf(stderr, "usage: zelmar-fixture OUT_FILE [--scale F]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) return usage();
    double scale = 1.0;
    if (argc == 4) {
        if (std::string(argv[2]) != "--scale") return usage();
        char* end = nullptr;
        scale = std::strtod(argv[3], &end);
        // Text left after the number, as in "2x", is refused. Writing the test as !(scale > 0)
        // also turns away NaN, zero, negatives and an empty argument, which reads as 0.
        if (*end != '\0' || !(scale > 0)) return usage();
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Appending a shop to an existing file (perhaps a real one) would be a mess to undo.
    if (QFileInfo::exists(out)) {
        std::fprintf(stderr, "zelmar-fixture: %s already exists\n", argv[1]);
        return 1;
    }
    try {
        Db::open(out);
        // Checked before the first record is written; the throw ends in the handler below like any
        // store error.
        if (Db::device() != 0) throw std::logic_error("a fresh database has no sync device");
        // A fixed seed, so two runs at the same scale draw the same values.
        Rng rng(20261231);
        Shop shop(scale, rng);
        shop.writeCatalogue();
        shop.writeHistory();
        std::printf("%s: %lld bytes\n", argv[1], static_cast<long long>(Db::file().byteCount()));
    } catch (const std::exception& e) {
        // The output file is not removed here, so if it was already created, a second run on that
        // path stops at the check above until it is deleted.
        std::fprintf(stderr, "zelmar-fixture: %s\n", e.what());
        return 1;
    }
    return 0;
}
