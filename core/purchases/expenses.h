// The edit dialog of the two books of money going out: expenses, and general purchases (shop
// supplies that are not stock).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QDate>
#include <QString>

#include "store/db.h"

class EntryDraft {
public:
    // "Rent", "Electricity", "Salary", "Tea & Snacks", "Transport", "Repair", "Phone/Internet",
    // "Other".
    static const std::vector<QString>& categories();
    // "Cash", "UPI", "Card", "Bank".
    static const std::vector<QString>& modes();

    // A new entry of the book without one, else the entry as read (with `id`). `general`
    // chooses the book: general purchases, or expenses.
    EntryDraft(bool general, std::optional<Record> entry = std::nullopt);

    Db::Store store() const { return m_general ? Db::general : Db::expenses; }

    QString amount, gst, note, item, vendor;
    QString mode = QStringLiteral("Cash");
    QDate date;

    // What the drop-down shows: the category, or "Other" for a stored one not in the list.
    QString shownCategory() const;
    // The category that will be stored: the stored one until another is picked.
    const QString& category() const { return m_category; }
    void setCategory(const QString& category) { m_category = category; }

    // The record in the book's field order, with `id` when editing.
    Record record() const;
    // Stores the entry and returns its key; an amount of 0 or less stores nothing.
    std::optional<std::int64_t> save() const;

private:
    bool m_general;
    std::optional<std::int64_t> m_id;
    QString m_category = QStringLiteral("Rent");
    Record m_createdBy;
};
