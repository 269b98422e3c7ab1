// Picking a product photo: the platform's file dialog for one picture, then the file read and
// shrunk on a worker thread, so that a 12-megapixel picture never holds up the window.
#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QString>

namespace PhotoPick {

// Asks the user for one picture file: its path, or none when the user cancels.
using Dialog = std::function<QCoro::Task<std::optional<QString>>()>;

// Tests answer the dialog themselves; an empty one brings the platform's dialog back.
void setDialog(Dialog dialog);

// What the dialog offers: JPG, PNG and every other format Qt's image plugins read.
QString nameFilter();

// The picked file as a photo text (photo::shrinkPhoto); none when the dialog was cancelled.
// Throws std::runtime_error when the file cannot be read or is not a picture.
QCoro::Task<std::optional<QString>> pickPhotoBase64();

}  // namespace PhotoPick
