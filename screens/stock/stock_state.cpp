// Stock screen: loads every product and variant, filters on each keystroke and chip change,
// and opens the editor, the barcode lookup and the labels.
#include "stock/stock_state.h"

#include <algorithm>
#include <map>

#include <QPointer>

#include "errors.h"
#include "kit/live_reload.h"
#include "kit/shell.h"
#include "stock/products.h"
#include "store/db.h"
#include "store/settings.h"
#include "ui_text.h"
#include "users/auth.h"

namespace {

qint64 keyOf(const Record& record) {
    return static_cast<qint64>(numberField(record, "id"));
}

QString lowered(const QString& text) {
    return text.toLower();
}

}  // namespace

StockState::StockState(QObject* parent) : QObject(parent) {
    // The rows ask by position, but m_open holds product keys, because positions change when a
    // reload sorts anew. The callback translates one into the other.
    m_rows.isOpen = [this](int product) {
        return m_open.count(keyOf(m_rows.products()[static_cast<std::size_t>(product)].product)) >
               0;
    };
    new LiveReload(this, [this] { load(); });
    load();
}

// Builds the new list in local variables and replaces totals, open products and rows only after
// both stores have been read, so an exception while reading leaves the last ones in place. The
// user's rights and the low-stock limit are set before that.
bool StockState::load() {
    bool read = true;
    m_canEdit = Auth::can(QStringLiteral("stock_edit"));
    m_canLabels = Auth::can(QStringLiteral("labels"));
    try {
        const Record& settings = Db::settings();
        m_lowStock = numberField(settings, "lowStock");
        m_lowText = numberText(settings.value("lowStock", Record(0)));
        std::vector<Record> productRecords = Db::all(Db::products);
        // Sorted on the lowered name once, not lowered again at every comparison.
        std::vector<std::pair<QString, std::size_t>> order;
        order.reserve(productRecords.size());
        for (std::size_t i = 0; i < productRecords.size(); ++i)
            order.emplace_back(lowered(textField(productRecords[i], "name")), i);
        // Products of the same name keep the order in which the store gave them, so they don't
        // swap places from one reload to the next.
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Stock::Product> products(order.size());
        std::map<qint64, std::size_t> at;
        for (std::size_t i = 0; i < order.size(); ++i) {
            // Each index occurs once in the order, so every record is moved out exactly once. The
            // key is then read from the new place, as the old record has been emptied.
            products[i].product = std::move(productRecords[order[i].second]);
            at.emplace(keyOf(products[i].product), i);
        }
        // Variants whose product is gone still count in the totals.
        double pieces = 0;
        double value = 0;
        for (Record& v : Db::all(Db::variants)) {
            const double qty = numberField(v, "qty");
            // Added before the owner is looked up, so that a variant without a product is counted.
            // Two variants with 3 pieces at 100 and 2 pieces at 50 make 5 pieces and a value of
            // 400.
            pieces += qty;
            value += qty * numberField(v, "purchasePrice");
            const auto owner = at.find(static_cast<qint64>(numberField(v, "productId")));
            if (owner == at.end()) continue;
            Stock::Product& p = products[owner->second];
            p.pieces += qty;
            // The record is moved away here, so everything needed from it has to be read above.
            p.variants.push_back(std::move(v));
        }
        // A separate pass, because a product's variants are complete only after the loop above.
        // The words are joined by spaces into one text, so a search may run across fields: "shirt
        // men" finds name "Shirt" with category "Men".
        for (Stock::Product& p : products) {
            QStringList words{textField(p.product, "name"), textField(p.product, "category"),
                              textField(p.product, "brand")};
            for (const Record& v : p.variants)
                words << textField(v, "barcode") << textField(v, "size") << textField(v, "color");
            p.searchText = lowered(words.join(QLatin1Char(' ')));
        }
        m_pieces = pieces;
        m_value = value;
        // Keys of products that are gone are dropped, so m_open doesn't gather dead keys over many
        // reloads.
        std::set<qint64> stillThere;
        for (const qint64 key : m_open)
            if (at.count(key)) stillThere.insert(key);
        m_open = std::move(stillThere);
        // Two steps, because lines() reads the products from m_rows: they have to be there before
        // the rows to show can be worked out.
        m_rows.setProducts(std::move(products), m_lowStock, {});
        m_rows.showLines(lines());
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not load the stock. Try again.")));
        read = false;
    }
    // Set after a failed read as well: it means that a load was tried, not that it succeeded.
    m_loaded = true;
    emit loaded();
    // emptyText is announced by this signal, not by loaded, and a load can change it too.
    emit filterChanged();
    return read;
}

std::vector<Stock::Line> StockState::lines() const {
    std::vector<Stock::Line> shown;
    const QString query = lowered(m_search);
    const auto& products = m_rows.products();
    for (std::size_t i = 0; i < products.size(); ++i) {
        const Stock::Product& p = products[i];
        // Keeps a product when at least one variant is at or below the limit. One without variants
        // is dropped, since none_of is true for an empty range.
        if (m_lowOnly && std::none_of(p.variants.begin(), p.variants.end(), [&](const Record& v) {
                return numberField(v, "qty") <= m_lowStock;
            }))
            continue;
        // An empty search is contained in every text, so it lets all products through.
        if (!p.searchText.contains(query)) continue;
        const int product = static_cast<int>(i);
        shown.push_back({product, -1});
        // An open product shows all its variants, also those that neither match the search nor are
        // low: the filters choose products, not variants.
        if (m_open.count(keyOf(p.product)))
            for (std::size_t v = 0; v < p.variants.size(); ++v)
                shown.push_back({product, static_cast<int>(v)});
    }
    return shown;
}

void StockState::refilter() {
    // The rows change before the signal, because emptyText looks at the row count when it is read
    // again.
    m_rows.showLines(lines());
    emit filterChanged();
}

void StockState::setSearch(const QString& text) {
    if (m_search == text) return;
    m_search = text;
    refilter();
}

void StockState::setLowOnly(bool on) {
    if (m_lowOnly == on) return;
    m_lowOnly = on;
    refilter();
}

QString StockState::lowChip() const {
    return QStringLiteral("Low stock only (\u2264 ") + m_lowText + QLatin1Char(')');
}

// The totals are over the whole stock as loaded; search and chip don't change them.
QString StockState::totals() const {
    return QStringLiteral("Total: ") + numberText(Record(m_pieces)) +
           QStringLiteral(" pcs  \u2022  ") + ui::money(m_value) + QStringLiteral("  ");
}

QString StockState::emptyText() const {
    if (!m_loaded || m_rows.rowCount() > 0) return {};
    return QStringLiteral("No products. Press + below to add a product.");
}

void StockState::toggle(int row) {
    if (row < 0 || row >= m_rows.rowCount()) return;
    // Taken before the rows change, as the row number may mean another line afterwards. A
    // variant's row leads to its product, so tapping it shuts that product.
    const int product = m_rows.lineAt(row).product;
    const qint64 key = keyOf(m_rows.products()[static_cast<std::size_t>(product)].product);
    // erase returns 0 when the key was not there, which means the product was shut and is now
    // opened.
    if (!m_open.erase(key)) m_open.insert(key);
    m_rows.showLines(lines());
    // After showLines, so that a view reading the last-row mark again sees the variants already
    // added or removed.
    m_rows.openChanged(product);
}

void StockState::openEditor(const QVariantMap& properties) {
    // The state may be gone by the time the editor closes; the pointer is then null and the reload
    // is left out. The editor's result is not looked at, so the list is read again however it
    // closed.
    QPointer<StockState> self(this);
    ui::push(QStringLiteral("ProductEditScreen"), properties, [self](const QVariant&) {
        if (self) self->load();
    });
}

void StockState::edit(int row) {
    if (!m_canEdit || row < 0 || row >= m_rows.rowCount()) return;
    const int product = m_rows.lineAt(row).product;
    openEditor({{QStringLiteral("productId"),
                 keyOf(m_rows.products()[static_cast<std::size_t>(product)].product)}});
}

void StockState::newProduct() {
    // With no productId given, the editor stays at its starting -1, a new product.
    if (m_canEdit) openEditor({});
}

void StockState::findByBarcode() {
    QPointer<StockState> self(this);
    ui::push(QStringLiteral("ScanScreen"), {}, [self](const QVariant& code) {
        // Only a text result is a code; a screen closed with anything else, such as no value, does
        // nothing.
        if (self && code.typeId() == QMetaType::QString) self->openBarcode(code.toString());
    });
}

void StockState::openBarcode(const QString& code) {
    if (code.trimmed().isEmpty()) return;
    const auto variant = Db::variantByBarcode(code);
    if (!variant) {
        ui::toast(QStringLiteral("This barcode is not in stock"));
        return;
    }
    // A variant whose product was deleted is found, but there is nothing to open.
    const auto product =
        Db::get(Db::products, static_cast<std::int64_t>(numberField(*variant, "productId")));
    // Without the right to edit, a known barcode opens nothing and shows no toast.
    if (product && m_canEdit) openEditor({{QStringLiteral("productId"), keyOf(*product)}});
}

void StockState::printLabels() {
    if (m_canLabels) ui::push(QStringLiteral("LabelPrintScreen"));
}
