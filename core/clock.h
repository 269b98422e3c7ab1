// The one place that says "now". Tests pin or move the time through setForTests/advance.
#pragma once

#include <QDateTime>
#include <QString>

namespace Clock {

// Local date-time, to the millisecond.
QDateTime now();

// Today at 00:00, local time.
QDate today();

// An ISO-8601 local moment with milliseconds and no zone: 2025-03-05T16:07:00.000.
QString isoNow();
QString iso(const QDateTime& moment);

// Pin the clock (tests only). An invalid date-time lets it run with the system again.
void setForTests(const QDateTime& moment);
void advance(qint64 milliseconds);

}  // namespace Clock
