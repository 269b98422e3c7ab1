// Label rows: the variant's texts and its copies.
#include "stock/label_rows.h"

// Shows every variant in the order given: for three variants the shown positions are 0, 1, 2. No
// search is applied here, so a search in force has to be set again through filter().
void LabelRows::setVariants(std::vector<Labels::Variant> variants) {
    beginLoad();
    m_variants = std::move(variants);
    std::vector<int> all(m_variants.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    endLoad(std::move(all));
}

// Only the list of shown positions changes; the variants and their copies stay as they are. An
// empty search is contained in every text and so brings all rows back.
void LabelRows::filter(const QString& search) {
    const QString query = search.toLower();
    std::vector<int> shown;
    for (std::size_t i = 0; i < m_variants.size(); ++i)
        if (m_variants[i].searchText.contains(query)) shown.push_back(static_cast<int>(i));
    show(std::move(shown));
}

// True only when the number really changed, which is how raise() and lower() decide whether to
// announce a new total.
bool LabelRows::setCopies(int row, int copies) {
    if (row < 0 || row >= rowCount() || copies < 0) return false;
    Labels::Variant& v = m_variants[static_cast<std::size_t>(positionAt(row))];
    if (v.copies == copies) return false;
    v.copies = copies;
    // CanLowerRole is worked out from the copies, so it must be announced with them: going from 0
    // to 1 also enables lowering.
    emit dataChanged(index(row), index(row), {CopiesRole, CanLowerRole});
    return true;
}

void LabelRows::setShownCopies(const std::function<int(const Labels::Variant&)>& copies) {
    // These keys are already positions in m_variants and need no positionAt().
    for (const int key : shown()) {
        Labels::Variant& v = m_variants[static_cast<std::size_t>(key)];
        v.copies = copies(v);
    }
    // One signal covers the whole shown range. With no rows there is no first or last index to
    // name.
    if (!shown().empty())
        emit dataChanged(index(0), index(rowCount() - 1), {CopiesRole, CanLowerRole});
}

QVariant LabelRows::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const Labels::Variant& v = m_variants[static_cast<std::size_t>(positionAt(index.row()))];
    const Record& variant = v.line.variant;
    switch (role) {
        case TitleRole:
            // Trimming removes the separators left over when size and color are both empty, so the
            // title is just the name.
            return (textField(*v.line.product, "name") + QStringLiteral("  ") +
                    textField(variant, "size") + QLatin1Char(' ') + textField(variant, "color"))
                .trimmed();
        case SubtitleRole:
            return textField(variant, "barcode") + QStringLiteral("  \u2022  Stock ") +
                   numberText(variant.value("qty", Record(0)));
        case CopiesRole:
            return v.copies;
        case CanLowerRole:
            return v.copies > 0;
        default:
            return {};
    }
}

QHash<int, QByteArray> LabelRows::roleNames() const {
    return {{TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {CopiesRole, "copies"},
            {CanLowerRole, "canLower"}};
}
