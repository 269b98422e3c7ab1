// The stock screen's state: every product with its variants, the search and the low-stock
// filter over them, the totals, which products are open, and the ways into the product editor,
// the barcode lookup and the label screen.
#pragma once

#include <set>

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "stock/stock_rows.h"

class StockState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY filterChanged)
    Q_PROPERTY(bool lowOnly READ lowOnly WRITE setLowOnly NOTIFY filterChanged)
    // "Low stock only (≤ 2)".
    Q_PROPERTY(QString lowChip READ lowChip NOTIFY loaded)
    // "Total: 12.0 pcs  •  ₹5,400.00  ".
    Q_PROPERTY(QString totals READ totals NOTIFY loaded)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY filterChanged)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY loaded)
    Q_PROPERTY(bool canLabels READ canLabels NOTIFY loaded)
    Q_PROPERTY(StockRows* rows READ rows CONSTANT)

public:
    explicit StockState(QObject* parent = nullptr);

    QString search() const { return m_search; }
    void setSearch(const QString& text);
    bool lowOnly() const { return m_lowOnly; }
    void setLowOnly(bool on);
    QString lowChip() const;
    QString totals() const;
    QString emptyText() const;
    bool canEdit() const { return m_canEdit; }
    bool canLabels() const { return m_canLabels; }
    StockRows* rows() { return &m_rows; }

    double pieces() const { return m_pieces; }
    double value() const { return m_value; }

    // Reads both stores again; the open products stay open. False when the read failed (the
    // last list stays and a toast says so).
    Q_INVOKABLE bool load();
    // Opens or shuts the product of a row.
    Q_INVOKABLE void toggle(int row);
    // The product editor: for the product of a row, or for a new product.
    Q_INVOKABLE void edit(int row);
    Q_INVOKABLE void newProduct();
    // The scanner's code, or a code typed by hand: the editor of its product.
    Q_INVOKABLE void findByBarcode();
    Q_INVOKABLE void openBarcode(const QString& code);
    Q_INVOKABLE void printLabels();

signals:
    void loaded();
    void filterChanged();

private:
    void refilter();
    void openEditor(const QVariantMap& properties);
    std::vector<Stock::Line> lines() const;

    StockRows m_rows;
    QString m_search;
    bool m_lowOnly = false;
    double m_lowStock = 0;
    QString m_lowText;
    double m_pieces = 0;
    double m_value = 0;
    bool m_canEdit = false;
    bool m_canLabels = false;
    bool m_loaded = false;
    std::set<qint64> m_open;  // product keys, so that a reload keeps them open
};
