// Suppliers: listed by name, chosen, edited and deleted.
#include "purchases/suppliers_state.h"

#include <algorithm>

#include <QPointer>

#include "errors.h"
#include "kit/live_reload.h"
#include "kit/shell.h"
#include "purchases/back_office.h"
#include "store/db.h"

namespace {

// Keeps the supplier list sorted by name and hands a tapped row either to whoever opened the
// chooser or to the edit dialog. The editor works on its own form; once it reports a saved key,
// the list reloads and then looks up the row that key now has. Deleting goes through a question
// first and reloads the list by callback.
RecordRows::Texts supplierTexts(const Record& s) {
    QStringList detail;
    for (const char* field : {"phone", "gstin"})
        if (const QString text = textField(s, field); !text.isEmpty()) detail << text;
    return {textField(s, "name"), detail.join(QStringLiteral("  \u2022  ")), {}};
}

}  // namespace

void SupplierEditState::start(const std::optional<Record>& supplier) {
    m_form = SupplierForm::from(supplier);
    emit changed();
}

QString SupplierEditState::title() const {
    return m_form.id ? QStringLiteral("Edit supplier") : QStringLiteral("New supplier");
}

// One signal serves all the editor's properties, so an unchanged value must return early or
// writing back a bound text would notify again without end.
void SupplierEditState::set(QString& field, const QString& value) {
    if (field == value) return;
    field = value;
    emit changed();
}

bool SupplierEditState::save() {
    try {
        const auto key = m_form.save();
        // Without a key nothing was stored; the result is still true, and only saved() is left
        // out.
        if (key) emit saved(*key);
        return true;
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not save the supplier. Try again.")));
        return false;
    }
}

SuppliersState::SuppliersState(QObject* parent)
    : QObject(parent), m_rows(supplierTexts, this), m_editor(this) {
    new LiveReload(this, [this] { load(); });
    connect(&m_editor, &SupplierEditState::saved, this, [this](qint64 key) {
        // Reloading comes first because a new or renamed supplier has its final row only after
        // sorting.
        load();
        if (const int row = m_rows.rowOf(key); row >= 0) emit showRow(row);
    });
    load();
}

void SuppliersState::setSelect(bool select) {
    if (m_select == select) return;
    m_select = select;
    emit selectChanged();
}

QString SuppliersState::title() const {
    return m_select ? QStringLiteral("Select supplier") : QStringLiteral("Suppliers");
}

QString SuppliersState::emptyText() const {
    return m_rows.rowCount() == 0 ? QStringLiteral("No suppliers. Press + to add one.") : QString();
}

void SuppliersState::load() {
    try {
        std::vector<Record> all = Db::all(Db::suppliers);
        std::vector<std::pair<QString, Record>> keyed;
        keyed.reserve(all.size());
        // Each name is lowered once here instead of in every comparison. The lowered text is
        // complete before the record is moved into the pair.
        for (Record& s : all)
            keyed.emplace_back(textField(s, "name").toLower(), std::move(s));
        // Stable, so names equal in lower case, such as "Ravi" and "RAVI", keep the order in which
        // they were read.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Record> sorted;
        sorted.reserve(keyed.size());
        for (auto& [name, s] : keyed)
            sorted.push_back(std::move(s));
        m_rows.setRecords(std::move(sorted));
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not load the suppliers. Try again.")));
    }
    // Sent after a failed load too; the rows then still hold the previous list.
    emit loaded();
}

void SuppliersState::tap(int row) {
    const Record* s = m_rows.at(row);
    if (!s) return;
    if (m_select) {
        Shell::instance().close(QVariant::fromValue(
            static_cast<qint64>(wholeNumber(s->value("id", Record())).value_or(0))));
        return;
    }
    m_editor.start(*s);
    emit editing();
}

void SuppliersState::add() {
    m_editor.start(std::nullopt);
    emit editing();
}

void SuppliersState::remove(int row) {
    const Record* s = m_rows.at(row);
    if (!s || m_select) return;
    const auto key = wholeNumber(s->value("id", Record()));
    if (!key) return;
    // The key is captured by value because s points into the rows' vector, which a reload may
    // replace before the question is answered.
    backOffice::askThenDelete(
        this, QStringLiteral("Delete ") + textField(*s, "name") + QLatin1Char('?'),
        [key] { Db::deleteRecord(Db::suppliers, *key); }, [this] { load(); });
}
