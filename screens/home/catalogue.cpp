// Catalogue grouping, filtering and the texts of the home screen's cards and menu.
#include "home/catalogue.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "store/db.h"
#include "ui_text.h"
#include "users/auth.h"

namespace Catalogue {

namespace {

// Turns product and variant records into the sorted items of the home catalogue, and works out the
// texts, sizes and menu entries shown with them. group() builds the items; filter() and
// byBarcode() answer with positions in that same list, which mean nothing once it is replaced or
// reordered. read() loads on the spot, while readAhead() keeps its result in a static that
// takeReadAhead() gives out once, if neither table has changed. The menu functions narrow one
// fixed table by the current user's permissions.
constexpr double kNarrowBody = 980;  // the width the column count of 2..5 is reckoned on
constexpr double kBodyMax = 1760;    // the widest the catalogue's column grows
constexpr double kCardWidth = 190;   // the narrowest a card gets before a column goes
constexpr double kCardMax = 240;     // the widest a card gets before a column comes
constexpr double kPadding = 12;      // each side of the body, also the cards' outer gap

// 3.0 gives "3" and 2.5 gives "2.5"; fractions keep at most 12 significant digits.
QString wholeOrDecimal(double number) {
    if (number == std::floor(number)) return QString::number(static_cast<long long>(number));
    return QString::number(number, 'g', 12);
}

}  // namespace

std::vector<Item> group(std::vector<Record> products, std::vector<Record> variants) {
    std::map<std::int64_t, std::size_t> byProduct;  // product key → its position in items
    std::vector<Item> items;
    items.reserve(products.size());
    for (Record& product : products) {
        const auto id = wholeNumber(product.value("id", Record()));
        if (!id) continue;
        // The position is noted before the item is added, so it is the item's own index. With a
        // repeated id emplace keeps the first product: the later one gets no variants and is
        // dropped below.
        byProduct.emplace(*id, items.size());
        Item item;
        item.product = std::move(product);
        items.push_back(std::move(item));
    }
    for (Record& variant : variants) {
        // 5 and 5.0 name the same product.
        const auto id = wholeNumber(variant.value("productId", Record()));
        if (!id) continue;
        const auto it = byProduct.find(*id);
        if (it != byProduct.end()) items[it->second].variants.push_back(std::move(variant));
    }
    // This must come before the totals, which take the first variant of each item. It shifts the
    // items, so the positions in byProduct are not to be used after it.
    std::erase_if(items, [](const Item& item) { return item.variants.empty(); });
    for (Item& item : items) {
        // The first price is the yardstick for the others: prices 499, 450, 499 give a lowest
        // price of 450 and onePrice false.
        const double first = numberField(item.variants.front(), "salePrice");
        item.lowestPrice = first;
        for (const Record& variant : item.variants) {
            const double price = numberField(variant, "salePrice");
            item.stock += numberField(variant, "qty");
            item.lowestPrice = std::min(item.lowestPrice, price);
            if (price != first) item.onePrice = false;
            const QString barcode = textField(variant, "barcode").toLower();
            if (!barcode.isEmpty()) item.barcodes.push_back(barcode);
        }
        item.searchText =
            (textField(item.product, "name") + QLatin1Char(' ') + textField(item.product, "brand") +
             QLatin1Char(' ') + textField(item.product, "category"))
                .toLower();
    }
    // Positions are sorted instead of items: each name is lower-cased once, not at every
    // comparison, and each item is moved only once. The stable sort leaves products of the same
    // name in the order they were read.
    std::vector<QString> names;
    names.reserve(items.size());
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        order[i] = i;
        names.push_back(textField(items[i].product, "name").toLower());
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
    std::vector<Item> sorted;
    sorted.reserve(items.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(items[i]));
    return sorted;
}

QStringList categories(const std::vector<Item>& items) {
    std::set<QString> found;  // QString's order compares character codes: capitals first
    for (const Item& item : items) {
        const QString category = textField(item.product, "category").trimmed();
        if (!category.isEmpty()) found.insert(category);
    }
    return QStringList(found.begin(), found.end());
}

std::vector<int> filter(const std::vector<Item>& items, const QString& search,
                        const QString& category) {
    // The category must match exactly, capitals included. The search text may stand anywhere in
    // name, brand or category, but a barcode counts only when it is whole: "123" does not find
    // "12345".
    const QString query = search.trimmed().toLower();
    std::vector<int> kept;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        if (!category.isEmpty() && textField(item.product, "category").trimmed() != category)
            continue;
        if (!query.isEmpty() && !item.searchText.contains(query) && !item.barcodes.contains(query))
            continue;
        kept.push_back(static_cast<int>(i));
    }
    return kept;
}

std::optional<Found> byBarcode(const std::vector<Item>& items, const QString& code) {
    const QString query = code.trimmed().toLower();
    if (query.isEmpty()) return std::nullopt;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The barcodes list leaves out empty codes, so a place in it is not a variant's index; the
        // variants are searched again for that. When several carry the code, the first item's
        // first match wins.
        if (!items[i].barcodes.contains(query)) continue;
        const std::vector<Record>& variants = items[i].variants;
        for (std::size_t v = 0; v < variants.size(); ++v)
            if (textField(variants[v], "barcode").toLower() == query)
                return Found{static_cast<int>(i), static_cast<int>(v)};
    }
    return std::nullopt;
}

int columns(double width) {
    // A width of 800 gives 800 / 190 = 4.2, so 4 columns; 300 gives 1, raised to 2; from 980
    // upwards it stays at 5.
    const int fit = static_cast<int>(std::floor(std::min(width, kNarrowBody) / kCardWidth));
    return std::clamp(fit, 2, 5);
}

Grid grid(double width) {
    Grid g;
    g.bodyWidth = std::min(kBodyMax, width);
    g.sideMargin = (width - g.bodyWidth) / 2 + kPadding;
    // Up to a laptop's width the columns are those of 190-pixel cards; a counter monitor adds
    // columns instead of stretching the cards, so that photos stay of a size one reads at once.
    const double inner = g.bodyWidth - 2 * kPadding;
    // At a width of 1920 the body is 1760 and the inner width 1736: 1736 / 240 = 7.2 is rounded up
    // to 8, more than the 5 of columns(). The cells are then 217 wide and 228 + 84 = 312 high.
    g.columns = std::max(columns(width), static_cast<int>(std::ceil(inner / kCardMax)));
    // Rounded down, so that the columns together never exceed the inner width.
    g.cellWidth = std::floor(inner / g.columns);
    g.cellHeight = std::round(g.cellWidth * 1.05) + 84;
    return g;
}

QString stockLine(double stock) {
    if (stock <= 0) return QStringLiteral("Out of stock");
    return wholeOrDecimal(stock) + QStringLiteral(" in stock");
}

QString priceLine(const Item& item) {
    const QString money = ui::money(item.lowestPrice);
    return item.onePrice ? money : QStringLiteral("from ") + money;
}

QString variantChip(const Record& variant) {
    QStringList parts;
    for (const char* field : {"size", "color"}) {
        const QString part = textField(variant, field).trimmed();
        if (!part.isEmpty()) parts.push_back(part);
    }
    const QString name =
        parts.isEmpty() ? QStringLiteral("Standard") : parts.join(QStringLiteral(" · "));
    const double qty = numberField(variant, "qty");
    // A chip shows whole pieces only: 2.7 becomes "2", and a negative quantity "0".
    const QString stock =
        qty <= 0 ? QStringLiteral("0") : QString::number(static_cast<long long>(std::floor(qty)));
    return name + QStringLiteral("  (") + stock + QLatin1Char(')');
}

namespace {

// The items read ahead, with the version each table had when the read began.
struct ReadAhead {
    std::uint64_t products = 0;
    std::uint64_t variants = 0;
    std::optional<std::vector<Item>> items;
};

ReadAhead& readAheadStore() {
    static ReadAhead r;
    return r;
}

}  // namespace

std::vector<Item> read() {
    return group(Db::allWithout(Db::products, "photo"), Db::all(Db::variants));
}

// Runs on the worker thread and takes no lock, so the result may be taken only after the opening
// has finished.
void readAhead() {
    ReadAhead& r = readAheadStore();
    r.items.reset();
    try {
        // The versions are noted before the read: a write that comes during it makes them differ
        // later, and the result is then discarded instead of shown out of date.
        r.products = Db::version(Db::products);
        r.variants = Db::version(Db::variants);
        r.items = read();
    } catch (const std::exception&) {
        // The home screen reads the catalogue itself and says so if that fails too.
        r.items.reset();
    }
}

std::optional<std::vector<Item>> takeReadAhead() {
    ReadAhead& r = readAheadStore();
    // Emptied even when the versions no longer match, so a stale catalogue does not stay in memory
    // and a second call gets nothing.
    std::optional<std::vector<Item>> taken = std::exchange(r.items, std::nullopt);
    if (!taken || r.products != Db::version(Db::products) ||
        r.variants != Db::version(Db::variants))
        return std::nullopt;
    return taken;
}

Record withProduct(const Item& item, int variant) {
    // The item itself stays as it is, since the product is added to a copy. An index outside the
    // variants throws std::out_of_range.
    Record copy = item.variants.at(static_cast<std::size_t>(variant));
    copy["product"] = item.product;
    return copy;
}

int firstChosen(const std::vector<Record>& variants) {
    for (std::size_t i = 0; i < variants.size(); ++i)
        if (numberField(variants[i], "qty") > 0) return static_cast<int>(i);
    // Also the answer for an empty list, so the caller must know there is a variant before using
    // it; items from group() have at least one.
    return 0;
}

const std::vector<Entry>& menu() {
    // Built once and never changed, so the Entry pointers that entry(), visibleMenu() and
    // bottomBar() hand out stay valid until the program ends.
    static const std::vector<Entry> entries = {
        {"newSale", "sale", "New Bill", "bill", "NewSaleScreen", true},
        {"bills", "sale", "Sale Bills", "list", "SalesListScreen", true},
        {"orders", "sale", "Online Orders", "cart", "OnlineOrdersScreen", false},
        {"purchase", "purchase", "Purchase", "truck", "PurchasesScreen", false},
        {"expense", "expense", "Expense", "wallet", "ExpensesScreen", false, "expense"},
        {"generalPurchase", "general", "General Purchase", "tag", "ExpensesScreen", false,
         "general"},
        {"stock", "stock", "Stock", "box", "StockScreen", true},
        {"suppliers", "suppliers", "Suppliers", "people", "SuppliersScreen", false},
        {"reports", "reports", "Reports", "chart", "ReportsScreen", true},
        {"users", "users", "Users", "user", "UsersScreen", false},
        {"settings", "settings", "Settings", "settings", "SettingsScreen", false},
        {"backup", "backup", "Backup", "backup", "BackupScreen", false},
        {"sync", "admin", "Sync", "sync", "SyncScreen", false},
        {"recycleBin", "admin", "Recycle Bin", "bin", "RecycleBinScreen", false},
    };
    return entries;
}

const Entry* entry(const QString& key) {
    for (const Entry& row : menu())
        if (key == QLatin1String(row.key)) return &row;
    return nullptr;
}

bool visible(const Entry& entry) {
    const QString permission = QLatin1String(entry.permission);
    // "admin" is a question of role, so it is answered by isAdmin() and not looked up as a
    // permission.
    if (permission == QLatin1String("admin")) return Auth::isAdmin();
    return Auth::can(permission);
}

std::vector<const Entry*> visibleMenu() {
    std::vector<const Entry*> shown;
    for (const Entry& entry : menu())
        if (visible(entry)) shown.push_back(&entry);
    return shown;
}

std::vector<const Entry*> bottomBar() {
    std::vector<const Entry*> quick;
    for (const Entry* entry : visibleMenu())
        if (entry->quick) quick.push_back(entry);
    // A user with only "stock" has one quick entry and gets no bar; "sale" alone brings two, New
    // Bill and Sale Bills.
    if (quick.size() < 2) quick.clear();
    return quick;
}

}  // namespace Catalogue
