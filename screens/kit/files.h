// Files the user chooses: saving given bytes where the platform's Save As dialog says.
#pragma once

#include <functional>

#include <QByteArray>
#include <QObject>
#include <QString>

namespace files {

// Asks where to save a file offered under the suggested name; `chosen` gets the path, or ""
// when the user cancelled. The desktop's Save As dialog unless a test put its own in place.
using SavePicker =
    std::function<void(const QString& suggestedName, std::function<void(const QString&)> chosen)>;
void setSavePicker(SavePicker picker);

// Offers the bytes for saving under the file name and returns at once. The file is written
// whole or not at all; then "Saved: " + fileName shows if the context still lives. Cancelling
// writes and shows nothing; a failure shows "Could not save the file: " + the reason.
void saveBytes(QObject* context, const QString& fileName, const QByteArray& bytes);

}  // namespace files
