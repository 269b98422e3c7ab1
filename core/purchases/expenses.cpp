// Expense and general purchase entries.
#include "purchases/expenses.h"

#include <algorithm>

#include "clock.h"
#include "number_input.h"
#include "ui_text.h"
#include "users/auth.h"

// Turns the texts of the entry dialog into a record of one of two books and back. The constructor
// fills the draft from a stored entry or leaves the defaults, the dialog changes the fields, and
// save() stores what record() builds. The book chosen at construction decides both the store and
// which fields are written.
const std::vector<QString>& EntryDraft::categories() {
    static const std::vector<QString> list{
        QStringLiteral("Rent"),           QStringLiteral("Electricity"), QStringLiteral("Salary"),
        QStringLiteral("Tea & Snacks"),   QStringLiteral("Transport"),   QStringLiteral("Repair"),
        QStringLiteral("Phone/Internet"), QStringLiteral("Other")};
    return list;
}

const std::vector<QString>& EntryDraft::modes() {
    static const std::vector<QString> list{QStringLiteral("Cash"), QStringLiteral("UPI"),
                                           QStringLiteral("Card"), QStringLiteral("Bank")};
    return list;
}

EntryDraft::EntryDraft(bool general, std::optional<Record> entry)
    : date(Clock::today()), m_general(general) {
    if (!entry || !entry->is_object()) return;
    const Record& e = *entry;
    // Without a whole-number id the draft counts as a new entry, and record() writes no id.
    m_id = wholeNumber(e.value("id", Record()));
    amount = numberText(e.value("amount", Record()));
    gst = numberText(e.value("gst", Record()));
    note = textField(e, "note");
    item = textField(e, "item");
    vendor = textField(e, "vendor");
    // An entry without the field keeps the draft's default, "Cash" here and "Rent" for the
    // category.
    if (e.contains("mode")) mode = textField(e, "mode");
    if (e.contains("category")) m_category = textField(e, "category");
    const QDate stored = QDate::fromString(textField(e, "date"), QStringLiteral("yyyy-MM-dd"));
    // A missing or unreadable stored date leaves today's date in place.
    if (stored.isValid()) date = stored;
    if (const auto by = e.find("createdBy"); by != e.end() && !by->is_null()) m_createdBy = *by;
}

// Changes only what is shown. A stored "Fuel" appears as "Other", yet record() writes "Fuel" back
// until setCategory() is called.
QString EntryDraft::shownCategory() const {
    const auto& list = categories();
    return std::find(list.begin(), list.end(), m_category) != list.end() ? m_category
                                                                         : QStringLiteral("Other");
}

Record EntryDraft::record() const {
    Record r = Record::object();
    if (m_id) r["id"] = *m_id;
    r["date"] = Db::dayKey(date);
    r["amount"] = ui::typedOrZero(amount);
    r["mode"] = utf8(mode);
    r["note"] = utf8(note.trimmed());
    // Each book gets only its own fields: a general purchase carries no category, and an expense
    // no item, vendor or GST, even if those texts are filled.
    if (m_general) {
        r["item"] = utf8(item.trimmed());
        r["vendor"] = utf8(vendor.trimmed());
        r["gst"] = ui::typedOrZero(gst);
    } else {
        r["category"] = utf8(m_category);
    }
    // The first saver stays the author through later edits.
    if (!m_createdBy.is_null()) {
        r["createdBy"] = m_createdBy;
    } else {
        const auto& user = Auth::user();
        // Null when nobody is signed in. The constructor treats a stored null as no author, so the
        // next signed-in user to save the entry becomes its author.
        r["createdBy"] = user ? user->value("username", Record()) : Record();
    }
    return r;
}

std::optional<std::int64_t> EntryDraft::save() const {
    // Refused before the store is touched; the empty result tells the caller that no key exists.
    if (ui::typedOrZero(amount) <= 0) return std::nullopt;
    return Db::save(store(), record());
}
