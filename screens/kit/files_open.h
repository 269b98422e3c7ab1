// Picking a file to open: the platform's open-file dialog, or a stand-in that tests put there.
#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QStringList>

namespace files {

// Told the chosen file's path; an empty path means the pick was cancelled.
using Picked = std::function<void(const QString& path)>;
// What shows the dialog: the name filters ("Images (*.png *.jpg)") and where the answer goes.
using OpenPicker = std::function<void(const QStringList& nameFilters, Picked picked)>;

// Opens the picker; `picked` runs with the chosen path only while context still lives, and not
// at all when the user cancelled.
void openFile(QObject* context, const QStringList& nameFilters,
              std::function<void(const QString& path)> picked);

// Replaces the platform dialog (tests); an empty function brings the dialog back.
void setOpenPicker(OpenPicker picker);

}  // namespace files
