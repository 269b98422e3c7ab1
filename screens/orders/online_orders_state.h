// The online orders that came in through sync: new ones first, each opened out to its customer
// and items, with "Make bill" (the new bill with the order's lines) and "Cancel order" for users
// who may make bills.
#pragma once

#include <map>
#include <vector>

#include <QAbstractListModel>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include "store/record.h"

class OrderModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        HeadingRole = Qt::UserRole + 1,
        SummaryRole,
        StateRole,
        IsNewRole,
        DetailsRole,
        ItemNamesRole,
        ItemAmountsRole,
        ExpandedRole
    };

    explicit OrderModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Orders in the order to show; new ones open out the first time they are seen.
    void setOrders(std::vector<Record> orders);
    const Record* orderAt(int row) const;
    void toggle(int row);

    // "W-12  •  Asha Rao", "₹1,598.00  •  05 Mar 2025, 04:07 PM", "Billed INV-3 by Tamsel".
    static QString heading(const Record& order);
    static QString summary(const Record& order);
    static QString stateLine(const Record& order);
    static QString details(const Record& order);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    bool expanded(const Record& order) const;

    std::vector<Record> m_orders;
    // Whether each order key's card is opened out, as the user left it; a key seen for the
    // first time opens out when its order is new.
    std::map<double, bool> m_open;
};

class OnlineOrdersState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(OrderModel* orders READ orders CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY loaded)
    Q_PROPERTY(bool canAct READ canAct CONSTANT)

public:
    explicit OnlineOrdersState(QObject* parent = nullptr);

    OrderModel* orders() { return &m_orders; }
    QString emptyText() const;
    bool canAct() const;

    // All orders: "new" first, then each group by `at`, newest first.
    static std::vector<Record> sorted(std::vector<Record> orders);

    Q_INVOKABLE void load();
    Q_INVOKABLE void toggle(int row) { m_orders.toggle(row); }
    // Opens the new bill with the lines of the order whose variants still exist; the order is
    // marked billed when that bill is saved.
    Q_INVOKABLE void makeBill(int row);
    Q_INVOKABLE void cancelOrder(int row);

signals:
    void loaded();

private:
    // Stores the order with its new status, the moment and the user, and the extra fields.
    void mark(Record order, const char* status, const Record& extra);

    OrderModel m_orders;
};
