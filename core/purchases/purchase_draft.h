// The new-purchase screen's working copy: supplier, bill number, date, lines, amount paid and
// note, the add-item rule and the save.
#pragma once

#include <optional>
#include <vector>

#include <QDate>
#include <QString>

#include "errors.h"
#include "store/record.h"

class PurchaseDraft {
public:
    PurchaseDraft();

    std::optional<Record> supplier;  // as read, with `id`
    QString billNo;
    QDate date;
    QString paid;
    QString note;

    const std::vector<Record>& lines() const { return m_lines; }

    // The add-item dialog's title and starting texts for a variant with its product.
    struct ItemForm {
        QString title, pieces, rate, gstRate;
    };
    static ItemForm itemForm(const Record& variant);

    // The scanned code's variant with its product under `product`; throws UserError when no
    // variant with a product has that code.
    static Record scanned(const QString& code);

    // Appends a line unless the pieces are 0 or less (then nothing is added). Returns whether
    // a line was added.
    bool addItem(const Record& variant, const QString& pieces, const QString& rate,
                 const QString& gstRate);
    void removeLine(std::size_t index);

    // "Total (incl. GST)": the sum of the lines' rounded totals.
    double linesTotal() const;

    // The purchase record as it will be stored.
    Record record() const;
    // Stores the purchase, or returns "Add an item" when there are no lines. Once stored, a
    // further save stores nothing again.
    std::optional<QString> save();

private:
    std::vector<Record> m_lines;
    bool m_saved = false;
};
