// WhatsApp's chat link for a bill, made from the sale as stored.
#include "sales/whatsapp.h"

#include <QDateTime>
#include <QRegularExpression>

#include "ui_text.h"

namespace whatsapp {

// Prepares a bill's chat message. indianMobile reduces a typed number to ten digits, billText
// composes the text from the stored sale, and chatLink joins the two. chatLink puts the country
// code 91 in front itself and checks nothing, so it needs the digits as indianMobile returns them.
std::optional<QString> indianMobile(const QString& number) {
    static const QRegularExpression separators(QStringLiteral("[\\s\\-.()]"));
    QString digits = number.trimmed();
    digits.remove(separators);
    // A bare 91 is cut only from twelve digits and a 0 only from eleven, since a ten-digit mobile
    // number may itself begin with 91. The separators must be gone by now for these lengths to
    // hold.
    if (digits.startsWith(QLatin1String("+91")))
        digits.remove(0, 3);
    else if (digits.size() == 12 && digits.startsWith(QLatin1String("91")))
        digits.remove(0, 2);
    else if (digits.size() == 11 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    static const QRegularExpression mobile(QStringLiteral("^[6-9][0-9]{9}$"));
    if (!mobile.match(digits).hasMatch()) return std::nullopt;
    return digits;
}

QString billText(const Record& sale, const Record& settings) {
    QDateTime moment = QDateTime::fromString(textField(sale, "createdAt"), Qt::ISODateWithMs);
    if (!moment.isValid())
        moment = QDateTime::fromString(textField(sale, "createdAt"), Qt::ISODate);
    // When createdAt can't be read as a date-time, the sale's own date text is shown as it stands.
    const QString day = moment.isValid() ? ui::dayText(moment.date()) : textField(sale, "date");
    QStringList lines;
    if (const QString shop = textField(settings, "shopName").trimmed(); !shop.isEmpty())
        lines << shop;
    lines << QStringLiteral("Bill ") + textField(sale, "invoiceNo") + QStringLiteral(" of ") + day;
    lines << QStringLiteral("Total: ") + ui::money(numberField(sale, "grandTotal"));
    lines << QStringLiteral("Thank you for shopping with us");
    return lines.join(QLatin1Char('\n'));
}

QUrl chatLink(const QString& tenDigits, const QString& text) {
    // Encoded here whole, so that an "&" or "#" in the shop's name stays part of the message.
    return QUrl(QStringLiteral("https://wa.me/91") + tenDigits + QStringLiteral("?text=") +
                    QString::fromLatin1(QUrl::toPercentEncoding(text)),
                QUrl::StrictMode);
}

}  // namespace whatsapp
