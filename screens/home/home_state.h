// The home screen's state: the catalogue with its search and category, the banners and
// headings, the cart button, the drawer's menu and the bottom bar, and where each tap leads.
#pragma once

#include <vector>

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "home/catalogue.h"

#include "home/product_sheet_state.h"

class HomeState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(QString shopName READ shopName NOTIFY loadedChanged)
    Q_PROPERTY(bool canSale READ canSale NOTIFY loadedChanged)
    Q_PROPERTY(bool showCatalogue READ showCatalogue NOTIFY loadedChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY filterChanged)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY filterChanged)
    Q_PROPERTY(QStringList categories READ categories NOTIFY loadedChanged)
    Q_PROPERTY(bool showCollection READ showCollection NOTIFY filterChanged)
    Q_PROPERTY(QString collectionLine READ collectionLine NOTIFY loadedChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY filterChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY filterChanged)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY filterChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY filterChanged)
    Q_PROPERTY(QString noAccessText READ noAccessText NOTIFY loadedChanged)
    Q_PROPERTY(int newOrders READ newOrders NOTIFY loadedChanged)
    Q_PROPERTY(QString ordersBanner READ ordersBanner NOTIFY loadedChanged)
    Q_PROPERTY(QString ordersBadge READ ordersBadge NOTIFY loadedChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(int columns READ columns NOTIFY widthChanged)
    Q_PROPERTY(int cartCount READ cartCount NOTIFY cartCountChanged)
    Q_PROPERTY(bool syncShown READ syncShown NOTIFY syncChanged)
    Q_PROPERTY(bool syncOk READ syncOk NOTIFY syncChanged)
    Q_PROPERTY(QString syncTip READ syncTip NOTIFY syncChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY loadedChanged)
    Q_PROPERTY(QString userInitial READ userInitial NOTIFY loadedChanged)
    Q_PROPERTY(QVariantList menu READ menu NOTIFY loadedChanged)
    Q_PROPERTY(QVariantList bottomBar READ bottomBar NOTIFY loadedChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(QString logoSource READ logoSource CONSTANT)

public:
    explicit HomeState(QObject* parent = nullptr);

    bool loaded() const { return m_loaded; }
    QString shopName() const;
    bool canSale() const { return m_canSale; }
    bool showCatalogue() const { return m_canSale || m_canStock; }
    QString search() const { return m_search; }
    void setSearch(const QString& text);
    QString category() const { return m_category; }
    void setCategory(const QString& category);
    QStringList categories() const { return m_categories; }
    bool showCollection() const { return m_search.isEmpty() && m_category.isEmpty(); }
    QString collectionLine() const;
    QString heading() const;
    QString countText() const;
    QVariantList cards() const { return m_cards; }
    QString emptyText() const;
    QString noAccessText() const;
    int newOrders() const { return m_newOrders; }
    QString ordersBanner() const;
    QString ordersBadge() const;
    double width() const { return m_width; }
    void setWidth(double width);
    int columns() const { return Catalogue::columns(m_width); }
    int cartCount() const;
    // The sync icon shows only on a device that has joined a shop; it follows every change.
    bool syncShown() const;
    bool syncOk() const;
    QString syncTip() const;
    QString userName() const;
    QString userInitial() const;
    QVariantList menu() const;
    // "Home" and the quick entries; empty when fewer than two quick entries are open.
    QVariantList bottomBar() const;
    QString versionText() const;
    // The built-in logo for the collection banner, "" when it could not be read at start.
    QString logoSource() const;

    const std::vector<Catalogue::Item>& items() const { return m_items; }
    const std::vector<int>& shown() const { return m_shown; }

    // Reads the catalogue and the new online orders again.
    Q_INVOKABLE void load();
    // Once the screen shows: the daily sheet backup and the update watch.
    Q_INVOKABLE void opened();
    // The product sheet of the shown card at this position; the home state owns it.
    Q_INVOKABLE ProductSheetState* sheet(int shownIndex);
    Q_INVOKABLE void openEntry(const QString& label);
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

private:
    void refilter();
    // Opens a screen from the home screen; the catalogue reloads when it closes.
    void open(const QString& screen, const QVariantMap& properties);

    bool m_loaded = false;
    bool m_canSale = false;
    bool m_canStock = false;
    std::vector<Catalogue::Item> m_items;
    std::vector<int> m_shown;
    std::vector<QString> m_photos;  // each item's photo address, made once per load
    QStringList m_categories;
    QVariantList m_cards;
    QString m_search;
    QString m_category;
    double m_lowStock = 0;
    int m_newOrders = 0;
    double m_width = 1280;
    ProductSheetState* m_sheet = nullptr;
};
