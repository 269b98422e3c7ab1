// The bills of a chosen period, newest first, with a search that follows each keystroke over the
// loaded bills (bill number, customer name, mobile) and the count and total of those shown.
#pragma once

#include <vector>

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "kit/date_range.h"
#include "kit/subset_model.h"
#include "store/record.h"

class SaleRowModel : public SubsetModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { TitleRole = Qt::UserRole + 1, DetailRole, TotalRole };

    explicit SaleRowModel(QObject* parent = nullptr) : SubsetModel(parent) {}

    void setSales(std::vector<Record> sales, const QString& search);
    void filter(const QString& search);
    // The bill of a shown row, nullptr outside the rows.
    const Record* saleAt(int row) const;
    // The sum of grandTotal over the shown bills.
    double shownTotal() const;

    // "INV-3  Asha Rao" and "05 Mar 2025, 04:07 PM • Cash • 2 items".
    static QString titleLine(const Record& sale);
    static QString detailLine(const Record& sale);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<int> matching(const QString& search) const;

    std::vector<Record> m_sales;
    std::vector<QString> m_haystacks;
};

class SalesListState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DateRangeBarState* range READ range CONSTANT)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(SaleRowModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString countText READ countText NOTIFY shownChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY shownChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY shownChanged)

public:
    explicit SalesListState(QObject* parent = nullptr);

    DateRangeBarState* range() { return &m_range; }
    QString search() const { return m_search; }
    void setSearch(const QString& text);
    SaleRowModel* rows() { return &m_rows; }
    QString countText() const;
    QString totalText() const;
    QString emptyText() const;

    // Reads the bills of the period again; the search stays.
    Q_INVOKABLE void load();
    // The bill view of a row; the list reloads when it closes.
    Q_INVOKABLE void open(int row);

signals:
    void searchChanged();
    void shownChanged();

private:
    DateRangeBarState m_range;
    SaleRowModel m_rows;
    QString m_search;
};
