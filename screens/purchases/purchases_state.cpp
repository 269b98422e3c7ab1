// Purchase bills by period.
#include "purchases/purchases_state.h"

#include <algorithm>

#include <QPointer>

#include "clock.h"
#include "errors.h"
#include "kit/live_reload.h"
#include "kit/shell.h"
#include "purchases/back_office.h"
#include "purchases/purchases.h"
#include "store/db.h"
#include "ui_text.h"
#include "users/auth.h"

namespace {

// Lists a period's purchase bills with their count and sum, and unfolds the lines of one opened
// bill. load() fills m_rows, which also remembers the opened row, and showLines() copies that
// bill's items into m_lines. A new period, a live reload, an answered delete and the return from
// the new-purchase screen all lead back to load(), so the two lists are renewed together.
RecordRows::Texts billTexts(const Record& p) {
    const Record items = p.value("items", Record::array());
    const auto count = items.is_array() ? items.size() : 0;
    return {textField(p, "supplierName") + QStringLiteral("  ") + textField(p, "billNo"),
            textField(p, "date") + QStringLiteral("  \u2022  ") + QString::number(count) +
                QStringLiteral(" items  \u2022  Paid ") + ui::money(numberField(p, "paid")),
            ui::money(numberField(p, "total"))};
}

// The numbers in their stored form: 2 pieces at 5 % read "2.0 x ₹100.00 + GST 5.0%".
RecordRows::Texts lineTexts(const Record& line) {
    return {textField(line, "name") + QLatin1Char(' ') + textField(line, "size") +
                QLatin1Char(' ') + textField(line, "color"),
            numberText(line.value("qty", Record())) + QStringLiteral(" x ") +
                ui::money(numberField(line, "rate")) + QStringLiteral(" + GST ") +
                numberText(line.value("gstRate", Record())) + QLatin1Char('%'),
            ui::money(numberField(line, "total"))};
}

}  // namespace

PurchasesState::PurchasesState(QObject* parent)
    : QObject(parent), m_range(this), m_rows(billTexts, this), m_lines(lineTexts, this) {
    backOffice::startThisMonth(m_range, this, [this] { load(); });
    new LiveReload(this, [this] { load(); });
    load();
}

QString PurchasesState::countText() const {
    return QString::number(m_rows.rowCount()) + QStringLiteral(" purchase bills");
}

QString PurchasesState::totalText() const {
    return ui::money(m_total);
}

QString PurchasesState::emptyText() const {
    return m_rows.rowCount() == 0 ? QStringLiteral("No purchases") : QString();
}

// Asked anew on each call, and again in remove(), so the right to delete does not depend on what
// the screen offers.
bool PurchasesState::canDelete() const {
    return Auth::isAdmin();
}

void PurchasesState::load() {
    try {
        double total = 0;
        auto bills = backOffice::newestFirst(Db::purchases, m_range, "total", total);
        m_total = total;
        // The opened bill's id has to be read before setRecords() replaces the rows that `opened`
        // points into. Row numbers do not survive a reload: with row 0 open, a newly entered bill
        // of the same day takes row 0 and the open one moves to row 1.
        const Record* opened = m_rows.at(m_rows.opened());
        const auto openKey = opened ? wholeNumber(opened->value("id", Record())) : std::nullopt;
        m_rows.setRecords(std::move(bills));
        // A reload keeps the opened bill open when it is still listed.
        if (openKey) m_rows.setOpened(m_rows.rowOf(*openKey));
        // Without this the lines of the earlier rows would stay on show under the new ones.
        showLines();
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not load the purchases. Try again.")));
    }
    emit loaded();
}

// With no bill opened, or one whose items are not a list, `lines` stays empty and the shown lines
// are cleared. Entries that are not objects are left out, because lineTexts() reads named fields.
void PurchasesState::showLines() {
    std::vector<Record> lines;
    if (const Record* bill = m_rows.at(m_rows.opened())) {
        const Record items = bill->value("items", Record::array());
        if (items.is_array())
            for (const Record& line : items)
                if (line.is_object()) lines.push_back(line);
    }
    m_lines.setRecords(std::move(lines));
}

void PurchasesState::toggle(int row) {
    // At most one bill is open: with row 2 open, choosing row 2 gives -1 and closes it, while
    // choosing row 0 moves the opening there.
    m_rows.setOpened(m_rows.opened() == row ? -1 : row);
    showLines();
}

void PurchasesState::remove(int row) {
    const Record* bill = m_rows.at(row);
    if (!bill || !canDelete()) return;
    // The closure takes a copy of the whole bill, because a reload while the question is open can
    // replace the rows behind the pointer.
    backOffice::askThenDelete(
        this, QStringLiteral("Deleting this purchase will remove these goods from stock."),
        [bill = *bill] { Db::deletePurchase(bill); }, [this] { load(); });
}

void PurchasesState::newPurchase() {
    QPointer<PurchasesState> self(this);
    ui::push(QStringLiteral("NewPurchaseScreen"), {{QStringLiteral("title"), "New Purchase"}},
             [self](const QVariant&) {
                 // The result is not looked at: the list is read again even if the bill was
                 // discarded.
                 if (self) self->load();
             });
}
