// Home screen: loads the catalogue and the new orders, filters on every change of the search
// or category, and opens the screens of the menu, the banners and the cart.
#include "home/home_state.h"

#include <QPointer>

#include "backup/backup_sheet.h"
#include "build_settings.h"
#include "home/photo_cache.h"
#include "home/product_sheet_state.h"
#include "kit/live_reload.h"
#include "kit/screen_prompts.h"
#include "kit/shell.h"
#include "online/sync.h"
#include "online/update.h"
#include "sales/cart.h"
#include "store/db.h"
#include "store/settings.h"
#include "users/auth.h"

namespace {

QVariantMap entryRow(const Catalogue::Entry& entry) {
    return {{QStringLiteral("label"), QString::fromUtf8(entry.label)},
            {QStringLiteral("icon"), QString::fromUtf8(entry.icon)}};
}

// The update dialog until its own screen exists: a question, and the download on "Yes".
QCoro::Task<bool> askToUpdate(Record info) {
    const bool install =
        co_await ui::ask(QStringLiteral("Update available"),
                         Updater::versionLine(info) + QStringLiteral("\n\nInstall it now?"));
    if (!install) co_return true;
    try {
        co_await Updater::installDesktopUpdate(info, {});
    } catch (const std::exception& e) {
        ui::toast(QString::fromUtf8(e.what()));
    }
    co_return false;
}

}  // namespace

HomeState::HomeState(QObject* parent) : QObject(parent) {
    new LiveReload(this, [this] { load(); });
    connect(&Cart::count(), &Cart::Count::changed, this, &HomeState::cartCountChanged);
    connect(&Sync::status(), &Sync::Status::changed, this, &HomeState::syncChanged);
    // A join or a disconnect changes the device number and raises the change counter.
    connect(this, &HomeState::loadedChanged, this, &HomeState::syncChanged);
    load();
}

QString HomeState::shopName() const {
    const QString name = textField(Db::settings(), "shopName").trimmed();
    return name.isEmpty() ? QStringLiteral("Shop") : name;
}

void HomeState::load() {
    m_canSale = Auth::can(QStringLiteral("sale"));
    m_canStock = Auth::can(QStringLiteral("stock"));
    try {
        std::vector<Catalogue::Item> items;
        if (showCatalogue()) items = Catalogue::group(Db::all(Db::products), Db::all(Db::variants));
        int orders = 0;
        if (m_canSale)
            orders =
                static_cast<int>(Db::all(Db::orders, Db::Filter::equals("status", "new")).size());
        m_items = std::move(items);
        m_newOrders = orders;
    } catch (const std::exception&) {
        // A failing read leaves the last shown catalogue.
    }
    // Photo texts are long: they are looked up once here, not on every keystroke.
    m_photos.clear();
    m_photos.reserve(m_items.size());
    for (const Catalogue::Item& item : m_items)
        m_photos.push_back(Photos::source(item.product.value("photo", Record())));
    m_lowStock = numberField(Db::settings(), "lowStock");
    m_categories = Catalogue::categories(m_items);
    if (!m_category.isEmpty() && !m_categories.contains(m_category)) m_category.clear();
    m_loaded = true;
    emit loadedChanged();
    refilter();
}

void HomeState::opened() {
    Backup::autoBackupIfDue();
    Updater::watch(this, askToUpdate);
}

void HomeState::setSearch(const QString& text) {
    if (m_search == text) return;
    m_search = text;
    refilter();
}

void HomeState::setCategory(const QString& category) {
    if (m_category == category) return;
    m_category = category;
    refilter();
}

void HomeState::refilter() {
    m_shown = Catalogue::filter(m_items, m_search, m_category);
    m_cards.clear();
    m_cards.reserve(static_cast<qsizetype>(m_shown.size()));
    for (int index : m_shown) {
        const Catalogue::Item& item = m_items[static_cast<std::size_t>(index)];
        m_cards.push_back(QVariantMap{
            {QStringLiteral("name"), textField(item.product, "name")},
            {QStringLiteral("photo"), m_photos[static_cast<std::size_t>(index)]},
            {QStringLiteral("stockLine"), Catalogue::stockLine(item.stock)},
            {QStringLiteral("lowStock"), item.stock <= m_lowStock},
            {QStringLiteral("priceLine"), Catalogue::priceLine(item)},
        });
    }
    emit filterChanged();
}

QString HomeState::collectionLine() const {
    return m_canSale ? QStringLiteral("Tap a product, pick the size and add it to the bill")
                     : QStringLiteral("Everything in the shop, with stock");
}

QString HomeState::heading() const {
    if (!m_category.isEmpty()) return m_category;
    if (!m_search.trimmed().isEmpty()) return QStringLiteral("Search results");
    return QStringLiteral("All products");
}

QString HomeState::countText() const {
    if (!m_loaded) return {};
    return QString::number(m_shown.size()) + QStringLiteral(" items");
}

QString HomeState::emptyText() const {
    if (!m_loaded || !m_shown.empty()) return {};
    if (!m_items.empty()) return QStringLiteral("Nothing matches this search.");
    if (Auth::can(QStringLiteral("stock_edit")))
        return QStringLiteral(
            "No products yet. Open Stock from the menu and add your first product.");
    return QStringLiteral("No products yet.");
}

QString HomeState::noAccessText() const {
    if (showCatalogue()) return {};
    if (!Catalogue::visibleMenu().empty())
        return QStringLiteral("Open the menu (top left) to use your features.");
    return QStringLiteral("You do not have access to any feature yet. Please ask the admin.");
}

QString HomeState::ordersBanner() const {
    if (m_newOrders <= 0) return {};
    return QString::number(m_newOrders) + QStringLiteral(" new online order") +
           (m_newOrders != 1 ? QStringLiteral("s") : QString());
}

QString HomeState::ordersBadge() const {
    if (m_newOrders <= 0) return {};
    return QString::number(m_newOrders) + QStringLiteral(" new");
}

void HomeState::setWidth(double width) {
    if (m_width == width) return;
    m_width = width;
    emit widthChanged();
}

int HomeState::cartCount() const {
    return Cart::count().value();
}

bool HomeState::syncShown() const {
    return Db::device() != 0;
}

bool HomeState::syncOk() const {
    return Sync::status().text() == QStringLiteral("ok");
}

QString HomeState::syncTip() const {
    return Sync::statusText(Sync::status().text());
}

QString HomeState::userName() const {
    return Auth::name();
}

QString HomeState::userInitial() const {
    const QString name = Auth::name().trimmed();
    return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

QVariantList HomeState::menu() const {
    QVariantList rows;
    for (const Catalogue::Entry* entry : Catalogue::visibleMenu()) {
        QVariantMap row = entryRow(*entry);
        const bool orders = QLatin1String(entry->screen) == QLatin1String("OnlineOrdersScreen");
        row.insert(QStringLiteral("badge"), orders ? ordersBadge() : QString());
        rows.push_back(row);
    }
    return rows;
}

QVariantList HomeState::bottomBar() const {
    const auto entries = Catalogue::bottomBar();
    if (entries.empty()) return {};
    // "Home" comes first and is always the selected item.
    QVariantList items{QVariantMap{{QStringLiteral("label"), QStringLiteral("Home")},
                                   {QStringLiteral("icon"), QStringLiteral("home")}}};
    for (const Catalogue::Entry* entry : entries)
        items.push_back(entryRow(*entry));
    return items;
}

QString HomeState::versionText() const {
    return QStringLiteral("Version ") + QString::fromUtf8(BuildSettings::version);
}

QString HomeState::logoSource() const {
    const QByteArray& logo = Db::builtinLogo();
    if (logo.isEmpty()) return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(logo.toBase64());
}

ProductSheetState* HomeState::sheet(int shownIndex) {
    if (shownIndex < 0 || shownIndex >= static_cast<int>(m_shown.size())) return nullptr;
    delete m_sheet;
    m_sheet = new ProductSheetState(
        m_items[static_cast<std::size_t>(m_shown[static_cast<std::size_t>(shownIndex)])], this);
    QQmlEngine::setObjectOwnership(m_sheet, QQmlEngine::CppOwnership);
    connect(m_sheet, &ProductSheetState::billRequested, this, &HomeState::openCart);
    return m_sheet;
}

void HomeState::open(const QString& screen, const QVariantMap& properties) {
    QPointer<HomeState> self(this);
    ui::push(screen, properties, [self](const QVariant&) {
        if (self) self->load();
    });
}

void HomeState::openEntry(const QString& label) {
    for (const Catalogue::Entry* entry : Catalogue::visibleMenu()) {
        if (QString::fromUtf8(entry->label) != label) continue;
        QVariantMap properties{{QStringLiteral("title"), label}};
        if (entry->kind) properties.insert(QStringLiteral("kind"), QString::fromUtf8(entry->kind));
        open(QString::fromUtf8(entry->screen), properties);
        return;
    }
}

void HomeState::openOrders() {
    if (m_canSale) open(QStringLiteral("OnlineOrdersScreen"), {{"title", "Online Orders"}});
}

void HomeState::newBill() {
    if (m_canSale) open(QStringLiteral("NewSaleScreen"), {{"title", "New Bill"}});
}

void HomeState::openCart() {
    if (Cart::lines().empty()) {
        ui::toast(QStringLiteral("The cart is empty. Tap a product to add it."));
        return;
    }
    QVariantList lines;
    for (const Cart::Line& line : Cart::lines())
        lines.push_back(QVariantMap{
            {QStringLiteral("variantId"), QVariant::fromValue(numberField(line.variant, "id"))},
            {QStringLiteral("qty"), QVariant::fromValue(line.qty)}});
    // The bill screen clears the cart once its bill is saved.
    open(QStringLiteral("NewSaleScreen"), {{"title", "New Bill"},
                                           {"startLines", lines},
                                           {"customerName", QString()},
                                           {"customerNumber", QString()},
                                           {"clearCartOnSave", true}});
}

void HomeState::logout() {
    Auth::setUser(std::nullopt);
    Shell::instance().resetTo(QStringLiteral("LoginScreen"), {{"firstOpen", false}});
}
