// Expenses and general purchases: a period's entries and the entry dialog.
#include "purchases/expenses_state.h"

#include <algorithm>

#include <QPointer>

#include "clock.h"
#include "errors.h"
#include "kit/live_reload.h"
#include "kit/shell.h"
#include "number_input.h"
#include "purchases/back_office.h"
#include "store/db.h"
#include "ui_text.h"

namespace {

// "item  vendor" or the category; "date  •  mode  note"; the amount.
RecordRows::TextsOf entryTexts(const bool& general) {
    // The flag is captured by reference, so one function serves both books and follows a later
    // switch. The flag must outlive the returned function.
    return [&general](const Record& e) {
        const QString title =
            general ? textField(e, "item") + QStringLiteral("  ") + textField(e, "vendor")
                    : textField(e, "category");
        return RecordRows::Texts{title,
                                 textField(e, "date") + QStringLiteral("  \u2022  ") +
                                     textField(e, "mode") + QStringLiteral("  ") +
                                     textField(e, "note"),
                                 ui::money(numberField(e, "amount"))};
    };
}

}  // namespace

// Begins on a blank expense, so the dialog's properties have something to show before the first
// real start().
EntryEditState::EntryEditState(QObject* parent) : QObject(parent), m_date(this) {
    std::vector<ChoiceModel::Choice> modes;
    for (const QString& mode : EntryDraft::modes())
        modes.push_back({mode, mode});
    m_modes.setChoices(std::move(modes));
    start(false, std::nullopt);
}

// Replaces the whole draft, so edits left from an earlier dialog are dropped. The mode list and
// the date button hold their own copies and are brought into line before `changed` makes the
// dialog read everything again.
void EntryEditState::start(bool general, const std::optional<Record>& entry) {
    m_general = general;
    m_draft = EntryDraft(general, entry);
    m_modes.setChosen(m_draft.mode);
    m_date.setDay(m_draft.date);
    emit changed();
}

QString EntryEditState::title() const {
    return m_general ? QStringLiteral("General purchase") : QStringLiteral("Expense");
}

QStringList EntryEditState::categories() const {
    return QStringList(EntryDraft::categories().begin(), EntryDraft::categories().end());
}

int EntryEditState::categoryIndex() const {
    return static_cast<int>(categories().indexOf(m_draft.shownCategory()));
}

void EntryEditState::setCategoryIndex(int index) {
    const auto& list = EntryDraft::categories();
    // A negative index must be turned away before the cast, which would make -1 a huge position.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return;
    // Showing "Other" for an old category is no choice: the old one stays until another is
    // picked.
    if (index == categoryIndex()) return;
    m_draft.setCategory(list[static_cast<std::size_t>(index)]);
    emit changed();
}

QString EntryEditState::amountNote() const {
    return ui::numberNote(m_draft.amount);
}

// An expense gets no GST note, so whatever the GST field holds cannot stop it from being saved.
QString EntryEditState::gstNote() const {
    return m_general ? ui::numberNote(m_draft.gst) : QString();
}

// The mode is kept twice, in the draft that is saved and in the list that marks the choice; both
// must change together.
void EntryEditState::chooseMode(const QString& mode) {
    if (m_draft.mode == mode) return;
    m_draft.mode = mode;
    m_modes.setChosen(mode);
    emit changed();
}

// `field` is one of the draft's own strings, so the edit lands there directly. Setting an equal
// text emits nothing, which keeps a two-way bound field from notifying in circles.
void EntryEditState::set(QString& field, const QString& value) {
    if (field == value) return;
    field = value;
    emit changed();
}

bool EntryEditState::save() {
    if (!amountNote().isEmpty() || !gstNote().isEmpty()) return false;
    // A picked day stays in m_date until now; without this copy the entry would be saved with the
    // day it was started on.
    m_draft.date = m_date.day();
    try {
        // `saved` makes the list reload, so it is sent only when the draft reports that it stored
        // something. The dialog closes in both cases.
        if (m_draft.save()) emit saved();
        return true;
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not save the entry. Try again.")));
        return false;
    }
}

// m_rows keeps a reference to m_general, so m_general has to stay declared before it: members are
// built in that order and destroyed in reverse. The period is set before the first load(), which
// reads it.
ExpensesState::ExpensesState(QObject* parent)
    : QObject(parent), m_range(this), m_rows(entryTexts(m_general), this), m_editor(this) {
    backOffice::startThisMonth(m_range, this, [this] { load(); });
    connect(&m_editor, &EntryEditState::saved, this, &ExpensesState::load);
    new LiveReload(this, [this] { load(); });
    load();
}

void ExpensesState::setKind(const QString& kind) {
    const bool general = kind == QLatin1String("general");
    if (m_general == general) return;
    m_general = general;
    emit kindChanged();
    // load() keeps the old rows when reading fails. Without this clearing, entries of the other
    // book could stay listed while tap() and remove() already work on the new one, and an id would
    // be looked for in the wrong store.
    m_rows.setRecords({});
    load();
}

QString ExpensesState::title() const {
    return m_general ? QStringLiteral("General Purchase") : QStringLiteral("Expenses");
}

QString ExpensesState::countText() const {
    return QString::number(m_rows.rowCount()) + QStringLiteral(" entries");
}

QString ExpensesState::totalText() const {
    return ui::money(m_total);
}

QString ExpensesState::emptyText() const {
    return m_rows.rowCount() == 0 ? QStringLiteral("No entries") : QString();
}

// The sum goes to a local first, and total and rows are replaced only once the read has succeeded,
// so a failure leaves the previous list with its own total. `loaded` is sent either way to refresh
// the count, total and empty texts.
void ExpensesState::load() {
    try {
        double total = 0;
        auto entries = backOffice::newestFirst(m_general ? Db::general : Db::expenses, m_range,
                                               "amount", total);
        m_total = total;
        m_rows.setRecords(std::move(entries));
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not load the entries. Try again.")));
    }
    emit loaded();
}

void ExpensesState::tap(int row) {
    const Record* e = m_rows.at(row);
    if (!e) return;
    // The editor is filled before `editing` is sent, so the dialog opens on this entry and not on
    // the previous one.
    m_editor.start(m_general, *e);
    emit editing();
}

void ExpensesState::add() {
    m_editor.start(m_general, std::nullopt);
    emit editing();
}

void ExpensesState::remove(int row) {
    const Record* entry = m_rows.at(row);
    // An entry without a whole-number id cannot be addressed in the store, so the request ends
    // before any question is asked.
    const auto key = entry ? wholeNumber(entry->value("id", Record())) : std::nullopt;
    if (!key) return;
    // Store and key are fixed before asking. If the list reloads or the book is switched while the
    // question is open, "Yes" still deletes the entry that was pointed at.
    const Db::Store store = m_general ? Db::general : Db::expenses;
    backOffice::askThenDelete(
        this, QStringLiteral("Delete this entry?"), [store, key] { Db::deleteRecord(store, *key); },
        [this] { load(); });
}
