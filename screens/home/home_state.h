// The home screen's state: the catalogue with its search and category, the banners and
// headings, the cart button, the drawer's menu and the quick bar, and where each tap leads.
// The lists are models that it keeps up to date in place.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include "home/card_model.h"
#include "home/catalogue.h"
#include "home/product_sheet_state.h"
#include "kit/choice_model.h"
#include "kit/entry_model.h"

class HomeState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(QString shopName READ shopName NOTIFY loadedChanged)
    Q_PROPERTY(bool canSale READ canSale NOTIFY loadedChanged)
    Q_PROPERTY(bool showCatalogue READ showCatalogue NOTIFY loadedChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY filterChanged)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY filterChanged)
    // The chips: "All" (value "") and then each category.
    Q_PROPERTY(ChoiceModel* categories READ categories CONSTANT)
    Q_PROPERTY(bool showCategories READ showCategories NOTIFY loadedChanged)
    Q_PROPERTY(bool showCollection READ showCollection NOTIFY filterChanged)
    Q_PROPERTY(QString collectionLine READ collectionLine NOTIFY loadedChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY filterChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY filterChanged)
    Q_PROPERTY(CardModel* cards READ cards CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY filterChanged)
    Q_PROPERTY(QString noAccessText READ noAccessText NOTIFY loadedChanged)
    Q_PROPERTY(int newOrders READ newOrders NOTIFY loadedChanged)
    Q_PROPERTY(QString ordersBanner READ ordersBanner NOTIFY loadedChanged)
    Q_PROPERTY(QString ordersBadge READ ordersBadge NOTIFY loadedChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(int columns READ columns NOTIFY widthChanged)
    Q_PROPERTY(double bodyWidth READ bodyWidth NOTIFY widthChanged)
    Q_PROPERTY(double sideMargin READ sideMargin NOTIFY widthChanged)
    Q_PROPERTY(double cellWidth READ cellWidth NOTIFY widthChanged)
    Q_PROPERTY(double cellHeight READ cellHeight NOTIFY widthChanged)
    Q_PROPERTY(int cartCount READ cartCount NOTIFY cartCountChanged)
    Q_PROPERTY(bool syncShown READ syncShown NOTIFY syncChanged)
    Q_PROPERTY(bool syncOk READ syncOk NOTIFY syncChanged)
    Q_PROPERTY(QString syncTip READ syncTip NOTIFY syncChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY loadedChanged)
    Q_PROPERTY(QString userInitial READ userInitial NOTIFY loadedChanged)
    Q_PROPERTY(EntryModel* menu READ menu CONSTANT)
    // "Home" (the current one) and the quick entries; empty when fewer than two are open.
    Q_PROPERTY(EntryModel* quickBar READ quickBar CONSTANT)
    Q_PROPERTY(bool showQuickBar READ showQuickBar NOTIFY loadedChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(QString logoSource READ logoSource CONSTANT)
    // Made while the login shows, before anyone logged in: it reads nothing of the shop (a
    // change of the data reloads nothing) until arrive().
    Q_PROPERTY(bool ahead READ ahead WRITE setAhead NOTIFY aheadChanged)

public:
    explicit HomeState(QObject* parent = nullptr);

    bool loaded() const { return m_loaded; }
    QString shopName() const;
    bool canSale() const { return m_canSale; }
    bool showCatalogue() const { return m_canSale || m_canStock; }
    QString search() const { return m_search; }
    void setSearch(const QString& text);
    QString category() const { return m_categories.chosen(); }
    void setCategory(const QString& category);
    ChoiceModel* categories() { return &m_categories; }
    bool showCategories() const { return m_categories.rowCount() > 1; }
    bool showCollection() const { return m_search.isEmpty() && category().isEmpty(); }
    QString collectionLine() const;
    QString heading() const;
    QString countText() const;
    CardModel* cards() { return &m_cards; }
    QString emptyText() const;
    QString noAccessText() const;
    int newOrders() const { return m_newOrders; }
    QString ordersBanner() const;
    QString ordersBadge() const;
    double width() const { return m_width; }
    void setWidth(double width);
    int columns() const { return m_grid.columns; }
    double bodyWidth() const { return m_grid.bodyWidth; }
    double sideMargin() const { return m_grid.sideMargin; }
    double cellWidth() const { return m_grid.cellWidth; }
    double cellHeight() const { return m_grid.cellHeight; }
    int cartCount() const;
    // The sync icon shows only on a device that has joined a shop; it follows every change.
    bool syncShown() const;
    bool syncOk() const;
    QString syncTip() const;
    QString userName() const;
    QString userInitial() const;
    EntryModel* menu() { return &m_menu; }
    EntryModel* quickBar() { return &m_quickBar; }
    bool showQuickBar() const { return m_quickBar.rowCount() > 0; }
    QString versionText() const;
    // The built-in logo for the collection banner, "" when it could not be read at start.
    QString logoSource() const;

    bool ahead() const { return m_ahead; }
    void setAhead(bool ahead);

    const std::vector<Catalogue::Item>& items() const { return m_cards.items(); }
    const std::vector<int>& shown() const { return m_cards.shown(); }

    // Reads the catalogue and the new online orders again; false when the read failed (the
    // last catalogue stays and a toast says so).
    Q_INVOKABLE bool load();
    // The reload staff ask for (F5, the reload button): a load, then a toast that says so.
    Q_INVOKABLE void reload();
    // Once the screen shows: the daily sheet backup and the update watch.
    Q_INVOKABLE void opened();
    // A screen made ahead is handed to the user who logged in: it loads what this user may see
    // and starts what an opened screen starts.
    Q_INVOKABLE void arrive();
    // The product sheet of the card in this row; the home state owns it.
    Q_INVOKABLE ProductSheetState* sheet(int row);
    // A whole barcode from the search field (a hand scanner types it and Enter): the sheet of
    // its product with that variant chosen, and the search emptied for the next scan; null
    // when no variant has exactly this code.
    Q_INVOKABLE ProductSheetState* scan(const QString& code);
    // Opens the screen of a menu or quick bar entry by its key ("stock", "newSale", ...).
    Q_INVOKABLE void openEntry(const QString& key);
    Q_INVOKABLE void openOrders();
    Q_INVOKABLE void newBill();
    Q_INVOKABLE void openCart();
    Q_INVOKABLE void logout();

signals:
    void loadedChanged();
    void syncChanged();
    void filterChanged();
    void widthChanged();
    void cartCountChanged();
    void aheadChanged();

private:
    void refilter();
    void fillMenus();
    // Opens a screen from the home screen; the catalogue reloads when it closes.
    void open(const QString& screen, const QVariantMap& properties);
    ProductSheetState* makeSheet(const Catalogue::Item& item);

    bool m_ahead = false;
    bool m_loaded = false;
    bool m_canSale = false;
    bool m_canStock = false;
    CardModel m_cards;
    ChoiceModel m_categories;
    EntryModel m_menu;
    EntryModel m_quickBar;
    QString m_search;
    int m_newOrders = 0;
    double m_width = 1280;
    Catalogue::Grid m_grid = Catalogue::grid(1280);
    ProductSheetState* m_sheet = nullptr;
};
