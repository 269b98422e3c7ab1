// System time, unless a test has pinned it.
#include "clock.h"

namespace {
QDateTime g_pinned;
}

namespace Clock {

QDateTime now() {
    return g_pinned.isValid() ? g_pinned : QDateTime::currentDateTime();
}

QDate today() {
    return now().date();
}

QString iso(const QDateTime& moment) {
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString isoNow() {
    return iso(now());
}

void setForTests(const QDateTime& moment) {
    g_pinned = moment;
}

void advance(qint64 milliseconds) {
    if (g_pinned.isValid()) g_pinned = g_pinned.addMSecs(milliseconds);
}

}  // namespace Clock
