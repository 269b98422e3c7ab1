// The back-office lists' shared period, reading and deleting.
#include "purchases/back_office.h"

#include <algorithm>

#include <QPointer>

#include "clock.h"
#include "errors.h"
#include "kit/shell.h"

namespace backOffice {

// Keeps the back-office lists in step with their period: a bar's choice, or an answered delete,
// ends in the caller's `reload`, which can read again through newestFirst(). Nothing is stored
// here; the range, the total and the callbacks belong to the caller.
void startThisMonth(DateRangeBarState& range, QObject* owner, std::function<void()> reload) {
    const QDate today = Clock::today();
    range.setFrom(QDate(today.year(), today.month(), 1));
    range.setTo(today);
    // With `owner` as the context, the connection ends when the owner is destroyed, so `reload`
    // may use it.
    QObject::connect(&range, &DateRangeBarState::chosen, owner,
                     [&range, reload = std::move(reload)](QDate from, QDate to) {
                         range.setFrom(from);
                         range.setTo(to);
                         reload();
                     });
}

std::vector<Record> newestFirst(Db::Store store, const DateRangeBarState& range, const char* field,
                                double& total) {
    std::vector<Record> records = Db::all(store, Db::dateRange(range.from(), range.to()));
    // Reversing first lets the stable sort keep later records ahead within a day: A (1 March), B
    // and C (both 2 March) come out as C, B, A.
    std::reverse(records.begin(), records.end());
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        return textField(a, "date") > textField(b, "date");
    });
    total = 0;
    for (const Record& r : records)
        total += numberField(r, field);
    return records;
}

void askThenDelete(QObject* owner, const QString& message, std::function<void()> remove,
                   std::function<void()> reload) {
    // The answer comes later, and the owner may be destroyed by then.
    QPointer<QObject> alive(owner);
    ui::confirm(QStringLiteral("Delete?"), message,
                [alive, remove = std::move(remove), reload = std::move(reload)](bool yes) {
                    if (!yes || !alive) return;
                    try {
                        remove();
                    } catch (const std::exception& e) {
                        ui::toast(failureText(e, QStringLiteral("Could not delete. Try again.")));
                    }
                    // Runs after a failed delete too, so the list shows what the store now holds.
                    reload();
                });
}

}  // namespace backOffice
