// The held bills as rows of a list: who the bill is for, when it was held with its item count
// and payment mode, and its total at today's settings.
#pragma once

#include <cstdint>
#include <vector>

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QString>

#include "sales/held_bills.h"

class HeldBillModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { TitleRole = Qt::UserRole + 1, DetailRole, TotalRole };

    struct Row {
        std::int64_t id = 0;
        QString title, detail, total;
    };

    explicit HeldBillModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // The entries in the order given; rows that stay keep their place, so the current row of the
    // list does not jump when another bill goes.
    void setEntries(const std::vector<HeldBills::Entry>& entries);
    // "Asha Rao", else the mobile number, else "Walk-in customer"; "Held 04:07 PM • 3 items •
    // UPI" (the day too when not held today); the total.
    static Row rowOf(const HeldBills::Entry& entry);
    const std::vector<Row>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<Row> m_rows;
};
