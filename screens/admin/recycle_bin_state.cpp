// Recycle bin screen: entries from Db::binList, restored through Db::restoreFromBin.
#include "admin/recycle_bin_state.h"

#include <exception>

#include <QPointer>

#include "errors.h"
#include "kit/live_reload.h"
#include "kit/shell.h"
#include "store/bin.h"
#include "store/restore.h"
#include "ui_text.h"

namespace {

// Shows deleted records as list rows and runs the restore and delete actions on them. load()
// fetches the entries into m_entries and builds one row per entry in the same order, so a row
// number coming from the screen also indexes m_entries. The ask methods turn that number into an
// entry, put a question, and pass the entry's id to restore() or deleteForever() after a yes. Both
// of these end in load(), which brings entries and rows back into step.
struct Kind {
    const char* kind;
    const char* label;
    const char* icon;
};

constexpr Kind kKinds[] = {
    {"sales", "Sale bill", "bill"},          {"purchases", "Purchase", "truck"},
    {"products", "Product", "box"},          {"variants", "Size / color", "tag"},
    {"expenses", "Expense", "wallet"},       {"general_purchases", "General purchase", "bag"},
    {"suppliers", "Supplier", "people"},     {"users", "User", "user"},
    {"credit_notes", "Credit note", "bill"},
};

// Scans the table in order and gives nullptr for a kind it doesn't hold; kindLabel() then falls
// back to "Item" and kindIcon() to "bin", so a new kind still gets a usable row.
const Kind* kindOf(const QString& kind) {
    for (const Kind& k : kKinds)
        if (kind == QLatin1String(k.kind)) return &k;
    return nullptr;
}

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

RecycleBinState::RecycleBinState(QObject* parent) : QObject(parent) {
    new LiveReload(this, [this] { load(); });
    load();
}

QString RecycleBinState::kindLabel(const QString& kind) {
    const Kind* k = kindOf(kind);
    return k ? QString::fromLatin1(k->label) : QStringLiteral("Item");
}

QString RecycleBinState::kindIcon(const QString& kind) {
    const Kind* k = kindOf(kind);
    return k ? QString::fromLatin1(k->icon) : QStringLiteral("bin");
}

QString RecycleBinState::restoreQuestion(const Record& entry) {
    const QString kind = textField(entry, "kind");
    QString text =
        QStringLiteral("Bring back ") + quoted(textField(entry, "label")) + QLatin1Char('?');
    if (kind == QLatin1String("sales"))
        text += QStringLiteral(" Its items will be taken out of stock again.");
    else if (kind == QLatin1String("purchases") || kind == QLatin1String("credit_notes"))
        text += QStringLiteral(" Its goods will be added to stock again.");
    return text;
}

void RecycleBinState::load() {
    // A failed fetch returns before the rows are touched, so the earlier list stays on screen, and
    // m_loaded stays false if no load has succeeded yet.
    try {
        m_entries = Db::binList();
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not load the recycle bin. Try again.")));
        return;
    }
    std::vector<RowModel::Row> rows;
    for (const Record& entry : m_entries) {
        const QString kind = textField(entry, "kind");
        const QString by = textField(entry, "by");
        RowModel::Row row;
        // Fixed notation with no decimals keeps the whole id: 1234567 gives "1234567", where the
        // default format would give "1.23457e+06" and let different ids share a key.
        row.key = QString::number(numberField(entry, "id"), 'f', 0);
        row.title = textField(entry, "label");
        row.subtitle = kindLabel(kind) + QStringLiteral("  \u2022  deleted ") +
                       ui::dateText(textField(entry, "at")) +
                       (by.isEmpty() ? QString() : QStringLiteral(" by ") + by);
        row.icon = kindIcon(kind);
        rows.push_back(std::move(row));
    }
    m_model.setRows(std::move(rows));
    m_loaded = true;
    emit changed();
}

// The pointer goes into m_entries, so it holds only until the next load() replaces that vector.
const Record* RecycleBinState::entryAt(int row) const {
    if (row < 0 || row >= static_cast<int>(m_entries.size())) return nullptr;
    return &m_entries[static_cast<std::size_t>(row)];
}

void RecycleBinState::askRestore(int row) {
    const Record* entry = entryAt(row);
    if (!entry) return;
    // The id is copied out before the question, because a reload may replace the entries while the
    // question is open; the row number could then mean another record.
    const std::int64_t id = wholeNumber(entry->value("id", Record())).value_or(0);
    QPointer<RecycleBinState> self(this);
    ui::confirm(QStringLiteral("Restore?"), restoreQuestion(*entry), [self, id](bool yes) {
        if (self && yes) self->restore(id);
    });
}

void RecycleBinState::askDelete(int row) {
    const Record* entry = entryAt(row);
    if (!entry) return;
    const std::int64_t id = wholeNumber(entry->value("id", Record())).value_or(0);
    QPointer<RecycleBinState> self(this);
    ui::confirm(
        QStringLiteral("Delete forever?"),
        quoted(textField(*entry, "label")) + QStringLiteral(" cannot be brought back after this."),
        [self, id](bool yes) {
            if (self && yes) self->deleteForever(id);
        });
}

void RecycleBinState::askEmpty() {
    if (empty()) return;
    QPointer<RecycleBinState> self(this);
    ui::confirm(QStringLiteral("Empty the recycle bin?"),
                QStringLiteral("Everything in it will be deleted forever."), [self](bool yes) {
                    // No id stands for the whole bin here, while askDelete() passes the id of one
                    // entry.
                    if (self && yes) self->deleteForever(std::nullopt);
                });
}

void RecycleBinState::restore(std::int64_t id) {
    try {
        Db::restoreFromBin(id);
        ui::toast(QStringLiteral("Restored"));
    } catch (const std::exception& e) {
        ui::toast(QStringLiteral("Could not restore: ") +
                  failureText(e, QStringLiteral("Try again.")));
    }
    // Reloads after a failure too, so the list shows what the bin holds now.
    load();
}

void RecycleBinState::deleteForever(std::optional<std::int64_t> id) {
    try {
        Db::deleteFromBin(id);
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not delete. Try again.")));
    }
    load();
}
