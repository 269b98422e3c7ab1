// Updater: asks the shop web service whether a newer desktop build exists, offers it once per
// build and program run, and installs it: download, digest check, silent installer, exit.
#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "errors.h"
#include "store/record.h"

namespace Updater {

// Where updates come from and how the program hands over to the installer. Tests put in a local
// service, a temporary folder and a process double that records the calls.
struct Environment {
    QString serviceRoot;
    QString tempFolder;
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
    std::function<void(int code)> exit;
};

// The build settings' service, the platform's temporary folder, a real detached start and the
// end of the event loop.
Environment defaultEnvironment();
// Also forgets the checker's state (the put-off update, a dialog showing, the timer).
void setEnvironment(Environment environment);

// The version file with `key` = "desktop " + build when it offers a build newer than this one
// with a digest; none otherwise, and on any failure.
QCoro::Task<std::optional<Record>> latest();

// `version`, or "1.0." + build when the version file gives none.
QString versionText(const Record& info);
// "Version 1.0.42 (you have 1.0.41)".
QString versionLine(const Record& info);

// Shows the update dialog and answers true when the user chose "Later".
using Dialog = std::function<QCoro::Task<bool>(Record info)>;

// Checks 2 seconds from now and then every 30 minutes while the navigator exists.
void watch(QObject* navigator, Dialog dialog);
QCoro::Task<> _check(QPointer<QObject> navigator, Dialog dialog);

// "ZELMAR-Setup.exe" in the temporary folder.
QString installerPath();

// Told after each piece of the download: the fraction done, none when the size is unknown.
using Fraction = std::function<void(std::optional<double>)>;

// Downloads the installer, checks its SHA-256 against the version file's, starts it with
// "/SILENT" and ends the program with 0. Throws UserError; a damaged file is deleted first.
QCoro::Task<> installDesktopUpdate(Record info, Fraction progress);

}  // namespace Updater
