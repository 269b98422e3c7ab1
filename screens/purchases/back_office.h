// What the back-office lists share: a period that starts at this month and reloads on every
// choice, a store's records of a period newest first, and a delete that asks first.
#pragma once

#include <functional>
#include <vector>

#include <QDate>
#include <QObject>
#include <QString>

#include "kit/date_range.h"
#include "store/db.h"

namespace backOffice {

// Sets the bar to the first of this month through today; each range chosen on it is set on the
// bar and then `reload` runs.
void startThisMonth(DateRangeBarState& range, QObject* owner, std::function<void()> reload);

// The store's records dated within the bar's range, newest day first and, within a day, the
// one entered last first; `total` gets the sum of their `field`.
std::vector<Record> newestFirst(Db::Store store, const DateRangeBarState& range, const char* field,
                                double& total);

// Asks "Delete?" with the message; on "Yes" runs `remove`, shows its failure if any, and then
// `reload` — neither when `owner` has gone meanwhile.
void askThenDelete(QObject* owner, const QString& message, std::function<void()> remove,
                   std::function<void()> reload);

}  // namespace backOffice
