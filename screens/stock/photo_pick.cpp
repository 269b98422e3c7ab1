// The photo pick: the dialog seam, and the read and shrink off the UI thread.
#include "stock/photo_pick.h"

#include <stdexcept>

#include <QCoroFuture>
#include <QFile>
#include <QImageReader>
#include <QtConcurrent>

#include "stock/photo.h"

namespace {

QCoro::Task<std::optional<QString>> platformDialog() {
    co_return std::nullopt;
}

PhotoPick::Dialog& dialog() {
    static PhotoPick::Dialog current;
    return current;
}

// What the worker hands back: the photo text, or the reason it could not be made.
struct Shrunk {
    QString text;
    QString error;
};

Shrunk readAndShrink(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {{}, file.errorString()};
    try {
        return {photo::shrinkPhoto(file.readAll()), {}};
    } catch (const std::exception& e) {
        return {{}, QString::fromStdString(e.what())};
    }
}

}  // namespace

namespace PhotoPick {

void setDialog(Dialog next) {
    dialog() = std::move(next);
}

QString nameFilter() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QStringLiteral("Pictures (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QCoro::Task<std::optional<QString>> pickPhotoBase64() {
    // Named, not a temporary of a conditional: GCC 12 destroys such a temporary twice across
    // the suspension.
    QCoro::Task<std::optional<QString>> asking = dialog() ? dialog()() : platformDialog();
    const std::optional<QString> path = co_await std::move(asking);
    if (!path) co_return std::nullopt;
    const Shrunk result = co_await QtConcurrent::run(readAndShrink, *path);
    if (!result.error.isEmpty() || result.text.isEmpty())
        throw std::runtime_error(result.error.toStdString());
    co_return result.text;
}

}  // namespace PhotoPick
