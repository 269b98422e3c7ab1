// Reading typed numbers with their thousands commas.
#include "number_input.h"

#include <cmath>

#include <QRegularExpression>

namespace ui {

std::optional<double> typedNumber(const QString& text) {
    QString t = text.trimmed();
    if (t.startsWith(QChar(0x20b9))) {
        t = t.mid(1).trimmed();
    } else if (t.startsWith(QLatin1String("rs"), Qt::CaseInsensitive)) {
        t = t.mid(2);
        if (t.startsWith(QLatin1Char('.'))) t = t.mid(1);
        t = t.trimmed();
    }
    // Whole digits plain, in Western groups of three, or in Indian groups of two before the last
    // three; then the decimals. [0-9], not \d: other scripts' digits would pass the pattern and
    // then fail to convert.
    static const QRegularExpression shape(
        QStringLiteral("^-?(?:[0-9]+|[0-9]{1,3}(?:,[0-9]{3})+|[0-9]{1,2}(?:,[0-9]{2})+,[0-9]{3})?(?"
                       ":\\.[0-9]*)?$"));
    if (!shape.match(t).hasMatch() || !t.contains(QRegularExpression(QStringLiteral("[0-9]"))))
        return std::nullopt;
    t.remove(QLatin1Char(','));
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

double typedOrZero(const QString& text) {
    return typedNumber(text).value_or(0);
}

QString numberNote(const QString& text) {
    if (text.trimmed().isEmpty() || typedNumber(text)) return {};
    return QStringLiteral("Enter a number");
}

}  // namespace ui
