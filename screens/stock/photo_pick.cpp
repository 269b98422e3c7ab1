// The photo pick: the dialog seam, and the read and shrink off the UI thread.
#include "stock/photo_pick.h"

#include <stdexcept>

#include <qcorosignal.h>
#include <QApplication>
#include <QCoroFuture>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QStandardPaths>
#include <QtConcurrent>

#include "kit/shell.h"
#include "stock/photo.h"

namespace {

// Holds the dialog's answer until the waiting coroutine takes it.
class Answer : public QObject {
    Q_OBJECT
public:
    bool given = false;
    std::optional<QString> path;
    void give(std::optional<QString> chosen) {
        if (given) return;
        given = true;
        path = std::move(chosen);
        emit ready();
    }
signals:
    void ready();
};

// The desktop's Open dialog for one picture; it answers once, whichever way it ends.
QCoro::Task<std::optional<QString>> platformDialog() {
    // Without the desktop program's application object there is no dialog to show.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        ui::toast(QStringLiteral("There is no file dialog on this device."));
        co_return std::nullopt;
    }
    auto* dialog = new QFileDialog(nullptr, QStringLiteral("Product photo"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(PhotoPick::nameFilter());
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    auto* answer = new Answer;
    QObject::connect(dialog, &QFileDialog::finished, answer, [answer, dialog](int result) {
        const QStringList files = dialog->selectedFiles();
        answer->give(result == QDialog::Accepted && !files.isEmpty()
                         ? std::optional<QString>(files.constFirst())
                         : std::nullopt);
    });
    dialog->open();
    if (!answer->given) co_await qCoro(answer, &Answer::ready);
    const std::optional<QString> path = answer->path;
    answer->deleteLater();
    dialog->deleteLater();
    co_return path;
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

#include "photo_pick.moc"
