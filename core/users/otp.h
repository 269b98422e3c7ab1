// Otp: the two e-mail code calls of the shop web service, and the address checks around them.
#pragma once

#include <chrono>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "store/record.h"

namespace Otp {

inline constexpr std::chrono::milliseconds defaultTimeout{25000};

// The sync address saved at join when there is one, else the build's service root + "/api".
QString _base();

// POSTs the JSON body to _base + "/" + path. The message to show, or none when the service said
// `ok`; never throws.
QCoro::Task<std::optional<QString>> _post(QString path, Record body,
                                          std::chrono::milliseconds timeout = defaultTimeout);

// Asks the service to mail a 6-digit code to the address.
QCoro::Task<std::optional<QString>> send(QString address,
                                         std::chrono::milliseconds timeout = defaultTimeout);
// Asks the service whether the typed code is the one it mailed.
QCoro::Task<std::optional<QString>> check(QString address, QString code,
                                          std::chrono::milliseconds timeout = defaultTimeout);

bool looksLikeEmail(const QString& text);
// The address with most of its local part hidden: r*****@example.com.
QString mask(const QString& address);

}  // namespace Otp
