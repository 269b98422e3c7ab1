// What the two e-mail code screens (recovery e-mail, forgot password) say once a code is out.
#pragma once

#include <QString>

// `shown` is the address as the screen may show it: whole to its owner, masked to anyone who
// only typed a user ID.
inline QString codeSentText(const QString& shown) {
    return QStringLiteral("We sent a 6-digit code to ") + shown +
           QStringLiteral(". It works for 10 minutes. Look in Spam too.");
}
