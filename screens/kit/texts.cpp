// QML's door to the text helpers of core.
#include "kit/texts.h"

#include <cmath>

#include "ui_text.h"

QString Texts::money(double amount) const {
    return ui::money(amount);
}

QString Texts::whole(double value) const {
    // money() already groups Indian style; drop the sign and the paise of a rounded amount.
    QString text = ui::money(std::round(value));
    text.remove(QChar(0x20B9));
    text.chop(3);
    return text;
}

QString Texts::dayText(QDate date) const {
    return ui::dayText(date);
}
