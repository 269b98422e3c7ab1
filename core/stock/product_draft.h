// The product editor's working copy: the product's fields, its variant rows and the rows taken
// off in this visit, the quick generation of rows from sizes and colours, and the save.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "store/record.h"

class ProductDraft {
public:
    // One size/colour as the form holds it: texts, and the key once it is stored.
    struct Row {
        std::optional<std::int64_t> key;
        QString size, color, barcode, purchase, mrp, stock;
        static Row from(const Record& variant);
    };

    struct GstChoice {
        const char* label;
        int value;
    };
    // "Auto (clothing rule)" (-1), "0%", "5%", "12%", "18%", "28%".
    static const std::vector<GstChoice>& gstChoices();

    // A new product without one; else the product as read (with `id`), whose stored variants
    // become the rows in key order.
    explicit ProductDraft(std::optional<Record> product = std::nullopt);

    bool isNew() const { return !m_key; }
    std::optional<std::int64_t> key() const { return m_key; }

    QString name, category, brand, hsn;
    std::optional<QString> photo;
    // Quick-add texts.
    QString sizes, colors, purchaseRate, saleRate, stockEach;

    int gst() const { return m_gst; }
    // A cleared choice counts as -1.
    void setGst(std::optional<int> value) { m_gst = value.value_or(-1); }
    // The drop-down's choice, or none for a stored rate that is not one of them (it is kept
    // until the user picks another).
    std::optional<std::size_t> gstChoiceIndex() const;

    std::vector<Row> rows;
    const std::vector<std::int64_t>& removedKeys() const { return m_removed; }
    void removeRow(std::size_t index);
    // "Add another variant": empty texts and stock "0".
    void addRow();
    // "Create variants": one row per size and colour pair that no row holds yet.
    void generateRows();

    // Checks the form and stores the product with its variants in one transaction. Returns the
    // message of the first check that fails; nothing is stored then.
    std::optional<QString> save();

private:
    Record productRecord() const;

    std::optional<std::int64_t> m_key;
    int m_gst = -1;
    std::vector<std::int64_t> m_removed;
};
