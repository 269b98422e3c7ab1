// Home screen: loads the catalogue and the new orders, filters on every change of the search
// or category, and opens the screens of the menu, the banners and the cart.
#include "home/home_state.h"

#include <QPointer>

#include "admin/update_state.h"
#include "backup/backup_sheet.h"
#include "build_settings.h"
#include "errors.h"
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

// Feeds the home screen and acts on its taps. load() reads the user's rights, the items and the
// new orders, then refills the cards, the chips, the menu and the quick bar; a change of search or
// category only filters the items already in memory. The texts are worked out from this state on
// each read, so QML sees a change only after the matching signal. A tapped card or a scanned code
// makes a product sheet, whose bill request leads to openCart(). While m_ahead is set, load() does
// nothing.
EntryModel::Entry entryRow(const Catalogue::Entry& entry) {
    return {QString::fromUtf8(entry.key), QString::fromUtf8(entry.label),
            QString::fromUtf8(entry.icon), QString(), false};
}

// The quick bar's rows: "Home" first, always the current entry, then the entries; none without
// entries.
std::vector<EntryModel::Entry> quickRows(const std::vector<const Catalogue::Entry*>& entries) {
    std::vector<EntryModel::Entry> rows;
    // Without this check the bar would hold a lone "Home" row, and showQuickBar(), which only
    // counts rows, would show it.
    if (entries.empty()) return rows;
    rows.push_back(
        {QStringLiteral("home"), QStringLiteral("Home"), QStringLiteral("home"), QString(), true});
    for (const Catalogue::Entry* entry : entries)
        rows.push_back(entryRow(*entry));
    return rows;
}

}  // namespace

HomeState::HomeState(QObject* parent) : QObject(parent) {
    // Goes through load(), so m_ahead holds back these reloads too.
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

// Everything that can fail is read into locals first and the models change only afterwards, so an
// exception while reading leaves the old cards, chips and order count together. The rights are set
// before that and apply even when the read fails.
bool HomeState::load() {
    if (m_ahead) return false;
    bool read = true;
    m_canSale = Auth::can(QStringLiteral("sale"));
    m_canStock = Auth::can(QStringLiteral("stock"));
    try {
        // Stays empty for a user with neither right, which clears any cards left from an earlier
        // load.
        std::vector<Catalogue::Item> items;
        // Read ahead while the login showed, when nothing changed since; the photos are read
        // for the cards on screen only (see CardModel).
        if (showCatalogue()) {
            auto ahead = Catalogue::takeReadAhead();
            items = ahead ? std::move(*ahead) : Catalogue::read();
        }
        // Stays 0 without the sale right, which hides both the banner and the badge.
        int orders = 0;
        if (m_canSale)
            orders =
                static_cast<int>(Db::all(Db::orders, Db::Filter::equals("status", "new")).size());
        const double lowStock = numberField(Db::settings(), "lowStock");
        const QStringList found = Catalogue::categories(items);
        std::vector<ChoiceModel::Choice> chips{{QStringLiteral("All"), QString()}};
        for (const QString& category : found)
            chips.push_back({category, category});
        // A chosen category that no item has any more falls back to "All"; otherwise the filter
        // below would leave no cards and no chip would match. This has to come before category()
        // is used for the filter.
        if (!found.contains(category())) m_categories.setChosen(QString());
        m_categories.setChoices(std::move(chips));
        // Filtered before the next line moves the items away.
        std::vector<int> shown = Catalogue::filter(items, m_search, category());
        m_cards.setItems(std::move(items), lowStock, std::move(shown));
        m_newOrders = orders;
    } catch (const std::exception& e) {
        // The last shown catalogue stays, and the staff learn that it may be old.
        ui::toast(failureText(e, QStringLiteral("Could not load the catalogue. Try again.")));
        read = false;
    }
    // Runs after a failed read as well, since the rights may have changed. It must follow the new
    // order count, which the menu's badge shows.
    fillMenus();
    m_loaded = true;
    emit loadedChanged();
    // The heading, the count and the empty text hang on this signal, not on loadedChanged, and a
    // load can change all three.
    emit filterChanged();
    return read;
}

// Switching it off only clears the flag and tells QML; the data comes with the load() that
// arrive() calls next.
void HomeState::setAhead(bool ahead) {
    if (m_ahead == ahead) return;
    m_ahead = ahead;
    if (m_ahead) {
        // The quick bar as an owner's or an admin's login shows it, every quick entry: a login
        // of theirs then leaves it as it is, and any other sets its own. The entries are the
        // program's, not the shop's.
        std::vector<const Catalogue::Entry*> all;
        for (const Catalogue::Entry& entry : Catalogue::menu())
            if (entry.quick) all.push_back(&entry);
        m_quickBar.setEntries(quickRows(all));
        // Needed for showQuickBar, which has no signal of its own.
        emit loadedChanged();
    }
    emit aheadChanged();
}

// The order matters: with the flag still set, load() would return at once and the user would get a
// screen without their data.
void HomeState::arrive() {
    setAhead(false);
    load();
    opened();
}

// A failed load has already shown its own toast, so only success is reported here.
void HomeState::reload() {
    if (load()) ui::toast(QStringLiteral("Catalogue reloaded"));
}

void HomeState::opened() {
    Backup::autoBackupIfDue();
    Updater::watch(this, ui::showUpdateDialog);
}

void HomeState::setSearch(const QString& text) {
    // Setting the same text again stops here, so a field bound both ways neither filters twice nor
    // sends signals in a circle.
    if (m_search == text) return;
    m_search = text;
    refilter();
}

void HomeState::setCategory(const QString& category) {
    // The parameter hides the method of the same name, hence this->.
    if (this->category() == category) return;
    m_categories.setChosen(category);
    refilter();
}

void HomeState::refilter() {
    m_cards.show(Catalogue::filter(m_cards.items(), m_search, category()));
    emit filterChanged();
}

QString HomeState::collectionLine() const {
    return m_canSale ? QStringLiteral("Tap a product, pick the size and add it to the bill")
                     : QStringLiteral("Everything in the shop, with stock");
}

// The category wins over the search: with "Shoes" chosen and "red" typed, the heading is "Shoes".
// A search of spaces alone does not count as one here.
QString HomeState::heading() const {
    if (!category().isEmpty()) return category();
    if (!m_search.trimmed().isEmpty()) return QStringLiteral("Search results");
    return QStringLiteral("All products");
}

QString HomeState::countText() const {
    if (!m_loaded) return {};
    return QString::number(m_cards.rowCount()) + QStringLiteral(" items");
}

// No cards while items are loaded means that the filter hid them all; no items at all means an
// empty catalogue, and only those who may edit stock are told how to fill it.
QString HomeState::emptyText() const {
    if (!m_loaded || m_cards.rowCount() > 0) return {};
    if (!m_cards.items().empty()) return QStringLiteral("Nothing matches this search.");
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

// One order gives "1 new online order", three give "3 new online orders", and none gives an empty
// text.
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
    // The columns, margins and cell sizes all come from this one grid, so they change together
    // under a single signal.
    m_grid = Catalogue::grid(width);
    emit widthChanged();
}

int HomeState::cartCount() const {
    return Cart::count().value();
}

bool HomeState::syncShown() const {
    // Device number 0 stands for a device that has not joined a shop.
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

// "anna" gives "A"; a blank name gives "?".
QString HomeState::userInitial() const {
    const QString name = Auth::name().trimmed();
    return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

void HomeState::fillMenus() {
    std::vector<EntryModel::Entry> menu;
    for (const Catalogue::Entry* entry : Catalogue::visibleMenu()) {
        EntryModel::Entry row = entryRow(*entry);
        // Only the menu's row gets the badge; the quick bar's rows are built without one.
        if (row.key == QLatin1String("orders")) row.badge = ordersBadge();
        menu.push_back(std::move(row));
    }
    m_menu.setEntries(std::move(menu));

    m_quickBar.setEntries(quickRows(Catalogue::bottomBar()));
}

QString HomeState::versionText() const {
    return QStringLiteral("Version ") + QString::fromUtf8(BuildSettings::version);
}

QString HomeState::logoSource() const {
    const QByteArray& logo = Db::builtinLogo();
    if (logo.isEmpty()) return {};
    // The picture travels inside the address itself, so QML needs neither a file nor an image
    // provider for it.
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(logo.toBase64());
}

ProductSheetState* HomeState::sheet(int row) {
    const Catalogue::Item* item = m_cards.itemAt(row);
    return item ? makeSheet(*item) : nullptr;
}

ProductSheetState* HomeState::scan(const QString& code) {
    // Searches all loaded items, not just the cards on screen, so a search or category in force
    // cannot hide a scanned product. The position found is valid only for this same list.
    const auto found = Catalogue::byBarcode(m_cards.items(), code);
    if (!found) return nullptr;
    ProductSheetState* opened =
        makeSheet(m_cards.items().at(static_cast<std::size_t>(found->item)));
    // A new sheet starts on the variant that firstChosen() picks; this switches it to the scanned
    // one.
    opened->setChosen(found->variant);
    setSearch(QString());
    return opened;
}

ProductSheetState* HomeState::makeSheet(const Catalogue::Item& item) {
    // Only one sheet lives at a time, so a pointer from an earlier sheet() or scan() is dead after
    // this.
    delete m_sheet;
    // The sheet, and the cart it fills, have the whole product with its photo.
    Catalogue::Item whole = item;
    // Only the product record is replaced; the variants stay as the catalogue loaded them. Without
    // a usable id or a stored record, the sheet works with the loaded product.
    if (const auto id = wholeNumber(item.product.value("id", Record())))
        if (auto stored = Db::get(Db::products, *id)) whole.product = std::move(*stored);
    m_sheet = new ProductSheetState(whole, this);
    // Keeps the QML engine from deleting the sheet, which would leave m_sheet dangling for the
    // delete above.
    QQmlEngine::setObjectOwnership(m_sheet, QQmlEngine::CppOwnership);
    connect(m_sheet, &ProductSheetState::billRequested, this, &HomeState::openCart);
    return m_sheet;
}

void HomeState::open(const QString& screen, const QVariantMap& properties) {
    // The callback may run after this home screen is gone; the guarded pointer is null by then and
    // the reload is skipped.
    QPointer<HomeState> self(this);
    ui::push(screen, properties, [self](const QVariant&) {
        if (self) self->load();
    });
}

void HomeState::openEntry(const QString& key) {
    const Catalogue::Entry* entry = Catalogue::entry(key);
    // An unknown key, or an entry this user may not see, opens nothing, whatever QML passes in.
    if (!entry || !Catalogue::visible(*entry)) return;
    QVariantMap properties{{QStringLiteral("title"), QString::fromUtf8(entry->label)}};
    if (entry->kind) properties.insert(QStringLiteral("kind"), QString::fromUtf8(entry->kind));
    open(QString::fromUtf8(entry->screen), properties);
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
    // The bill screen gets a copy with just variant ids and quantities, and the cart itself stays
    // untouched here.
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
    // The user is cleared first, so the login screen starts with nobody logged in.
    Auth::setUser(std::nullopt);
    Shell::instance().resetTo(QStringLiteral("LoginScreen"), {{"firstOpen", false}});
}
