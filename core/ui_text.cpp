// Indian money form and English date texts, the same on every platform.
#include "ui_text.h"

#include <cmath>

#include <QDateTime>
#include <QLocale>

namespace ui {

namespace {

// Month names do not follow the system's language: the program speaks English.
const QLocale& english() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// 1234567 → 12,34,567: the last three digits, then groups of two.
QString indianGrouping(const QString& digits) {
    if (digits.size() <= 3) return digits;
    QString head = digits.left(digits.size() - 3);
    const QString tail = digits.right(3);
    QString out;
    while (head.size() > 2) {
        out.prepend(QLatin1Char(',') + head.right(2));
        head.chop(2);
    }
    return head + out + QLatin1Char(',') + tail;
}

}  // namespace

QString money(double amount) {
    // Round to paise, halves away from zero, as every money figure is.
    double paise = std::round(amount * 100.0);
    if (!std::isfinite(paise)) paise = 0;
    const bool negative = paise < 0;
    // The digits come from the double itself: a typed amount can lie past any integer type.
    const QString digits =
        QString::number(std::fabs(paise), 'f', 0).rightJustified(3, QLatin1Char('0'));
    const QString rupees = indianGrouping(digits.chopped(2));
    const QString fraction = digits.right(2);
    return (negative ? QStringLiteral("-\u20b9") : QStringLiteral("\u20b9")) + rupees +
           QLatin1Char('.') + fraction;
}

QString dayText(QDate date) {
    return english().toString(date, QStringLiteral("dd MMM yyyy"));
}

QString dateText(const QString& text) {
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid()) moment = QDateTime::fromString(text, Qt::ISODate);
    if (!moment.isValid()) return text;
    return english().toString(moment, QStringLiteral("dd MMM yyyy, hh:mm AP"));
}

double numOf(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

}  // namespace ui
