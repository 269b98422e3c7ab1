// The failures meant for the user. Each carries only its message, which a screen or the admin
// tool shows unchanged; any other exception is a fault, shown as a plain text for the action.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include <QString>

// A refusal or failure of an operation, in the words the user should read.
class UserError : public std::runtime_error {
public:
    explicit UserError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// A failure of sync (the service unreachable, a wrong key, a refused request).
class SyncError : public std::runtime_error {
public:
    explicit SyncError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The database file could not be opened; the message says why.
class OpenError : public std::runtime_error {
public:
    explicit OpenError(const QString& message) : std::runtime_error(message.toStdString()) {}
    explicit OpenError(const std::string& message) : std::runtime_error(message) {}
    QString message() const { return QString::fromStdString(what()); }
};

// What to show for a failure of an action: the message of an error above, else `plain` (such
// as "Could not load the catalogue. Try again."), the fault itself going to the debug log. An
// engine's own text never reaches the user.
QString failureText(const std::exception& error, const QString& plain);
