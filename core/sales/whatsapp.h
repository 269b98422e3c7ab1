// Sending a bill on WhatsApp: the customer's mobile number checked and written as WhatsApp
// wants it, the short message that goes with the bill, and the chat link that carries both.
#pragma once

#include <optional>

#include <QString>
#include <QUrl>

#include "store/record.h"

namespace whatsapp {

// The ten digits of an Indian mobile number (starting with 6, 7, 8 or 9), written with or
// without +91, 91 or 0 in front and with blanks, dashes, dots or brackets between; none for
// anything else.
std::optional<QString> indianMobile(const QString& number);

// The shop's name, the bill's number and day, its total and a thank-you, one to a line.
QString billText(const Record& sale, const Record& settings);

// https://wa.me/91XXXXXXXXXX?text=… for the ten digits and the message.
QUrl chatLink(const QString& tenDigits, const QString& text);

}  // namespace whatsapp
