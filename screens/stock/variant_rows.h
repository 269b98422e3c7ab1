// The product editor's size/colour rows as a list model over the draft's rows. A field the user
// types in already shows its text, so an edit changes the row without telling the views; a
// scanned barcode or a new row does tell them.
#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QQmlEngine>

#include "stock/product_draft.h"

class VariantRows : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        SizeRole = Qt::UserRole + 1,
        ColorRole,
        PurchaseRole,
        MrpRole,
        StockRole,
        BarcodeRole
    };

    explicit VariantRows(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // The rows of this draft from now on (nullptr for none); every row starts again.
    void setDraft(ProductDraft* draft);
    // After rows were added at the end of the draft's list.
    void appended(std::size_t before);
    void remove(int row);
    // Sets the field of a row by its role name ("size", "barcode", ...); true when that changed it.
    bool setText(int row, const QString& field, const QString& text, bool tell);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QString* field(int row, int role) const;

    ProductDraft* m_draft = nullptr;
};
