// The purchase bills of a period: their count and sum, a bill opened to its lines, and for
// admins the delete that takes its goods out of stock again.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "kit/date_range.h"
#include "purchases/record_rows.h"

class PurchasesState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DateRangeBarState* range READ range CONSTANT)
    Q_PROPERTY(QString countText READ countText NOTIFY loaded)
    Q_PROPERTY(QString totalText READ totalText NOTIFY loaded)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY loaded)
    Q_PROPERTY(QAbstractListModel* rows READ rows CONSTANT)
    Q_PROPERTY(QAbstractListModel* lines READ lines CONSTANT)
    Q_PROPERTY(bool canDelete READ canDelete CONSTANT)

public:
    explicit PurchasesState(QObject* parent = nullptr);

    DateRangeBarState* range() { return &m_range; }
    QString countText() const;
    QString totalText() const;
    QString emptyText() const;
    QAbstractListModel* rows() { return &m_rows; }
    RecordRows& billRows() { return m_rows; }
    QAbstractListModel* lines() { return &m_lines; }
    RecordRows& lineRows() { return m_lines; }
    bool canDelete() const;

    // The range's bills, newest day first.
    Q_INVOKABLE void load();
    // Opens the bill's lines, or closes them when it is the opened one.
    Q_INVOKABLE void toggle(int row);
    // Admins only: asks, then deletes the bill and takes its pieces out of stock.
    Q_INVOKABLE void remove(int row);
    // "New purchase"; the list reloads when it closes.
    Q_INVOKABLE void newPurchase();

signals:
    void loaded();

private:
    void showLines();

    double m_total = 0;
    DateRangeBarState m_range;
    RecordRows m_rows;
    RecordRows m_lines;
};
