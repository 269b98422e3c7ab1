// Turning a caught exception into the text a user sees.
#include "errors.h"

#include <QDebug>

QString failureText(const std::exception& error, const QString& plain) {
    if (const auto* e = dynamic_cast<const UserError*>(&error)) return e->message();
    if (const auto* e = dynamic_cast<const SyncError*>(&error)) return e->message();
    if (const auto* e = dynamic_cast<const OpenError*>(&error)) return e->message();
    qDebug().noquote() << plain << "-" << error.what();
    return plain;
}
