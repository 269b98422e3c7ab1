// The label screen's list: one row per variant that the search keeps, with the copies wanted.
// The copies live with the variants, so that a search hides rows without losing them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QQmlEngine>
#include <QString>

#include "kit/subset_model.h"
#include "stock/products.h"

namespace Labels {

struct Variant {
    Db::VariantWithProduct line;
    QString searchText;  // product name, size, colour and barcode, lower case
    int copies = 0;
};

}  // namespace Labels

class LabelRows : public SubsetModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { TitleRole = Qt::UserRole + 1, SubtitleRole, CopiesRole, CanLowerRole };

    explicit LabelRows(QObject* parent = nullptr) : SubsetModel(parent) {}

    void setVariants(std::vector<Labels::Variant> variants);
    // The variants whose text holds the search (any case).
    void filter(const QString& search);
    const std::vector<Labels::Variant>& variants() const { return m_variants; }
    // The copies of the variant of a row, or of every shown row at once.
    bool setCopies(int row, int copies);
    void setShownCopies(const std::function<int(const Labels::Variant&)>& copies);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<Labels::Variant> m_variants;
};
