// The item search: every variant beside its product, filtered on each keystroke by name,
// category, brand, size, colour and barcode; a chosen row closes the picker with its variant.
#pragma once

#include <vector>

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "kit/subset_model.h"
#include "stock/products.h"

class VariantRowModel : public SubsetModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { NameRole = Qt::UserRole + 1, PhotoRole, DetailRole, PriceRole, IdRole };

    explicit VariantRowModel(QObject* parent = nullptr) : SubsetModel(parent) {}

    void setRows(std::vector<Db::VariantWithProduct> rows, const QString& search);
    void filter(const QString& search);
    // "Size: M  Color: -  Stock: 3".
    static QString detailLine(const Record& variant);
    // The variant key of a shown row; 0 outside the rows.
    int variantAt(int row) const;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<int> matching(const QString& search) const;

    std::vector<Db::VariantWithProduct> m_rows;
    std::vector<QString> m_haystacks;  // the lower-cased text each row is searched in
};

class VariantPickerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(VariantRowModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY shownChanged)

public:
    explicit VariantPickerState(QObject* parent = nullptr);

    QString search() const { return m_search; }
    void setSearch(const QString& text);
    VariantRowModel* rows() { return &m_rows; }
    QString emptyText() const;

    Q_INVOKABLE void reload();
    // Closes the picker with the variant of this row.
    Q_INVOKABLE void pick(int row);

signals:
    void searchChanged();
    void shownChanged();

private:
    VariantRowModel m_rows;
    QString m_search;
};
