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
    const QDate day = moment.date();
    const QTime time = moment.time();
    // Formatted by hand: QDateTime::toString reads its pattern and the locale every time, a
    // good part of what saving a bill spends outside its write. Years it can't put in four
    // digits go the long way.
    if (!moment.isValid() || day.year() < 0 || day.year() > 9999)
        return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    char text[] = "0000-00-00T00:00:00.000";
    const auto put = [&text](int at, int digits, int value) {
        for (int i = at + digits - 1; i >= at; --i, value /= 10)
            text[i] = static_cast<char>('0' + value % 10);
    };
    put(0, 4, day.year());
    put(5, 2, day.month());
    put(8, 2, day.day());
    put(11, 2, time.hour());
    put(14, 2, time.minute());
    put(17, 2, time.second());
    put(20, 3, time.msec());
    return QString::fromLatin1(text, sizeof text - 1);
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
