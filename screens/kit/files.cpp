// Saving through the platform's dialog; the write runs on a worker, then the answer comes back to
// the UI thread, to a screen that may have gone meanwhile.
#include "kit/files.h"

#include <QApplication>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent>

#include "kit/dialogs.h"
#include "kit/shell.h"

namespace files {

namespace {

void dialogPicker(const QString& suggestedName, std::function<void(const QString&)> chosen) {
    // Without the desktop program's application object there is no dialog to show.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        ui::toast(QStringLiteral("There is no save dialog on this device."));
        chosen(QString());
        return;
    }
    auto* dialog = new QFileDialog(nullptr, QStringLiteral("Save as"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->selectFile(suggestedName);
    // Lives as long as the dialog: the window gets the keyboard back when it closes.
    auto over = std::make_shared<dialogs::OverWindow>(*dialog);
    // One answer, whichever way the dialog ends.
    auto answer = std::make_shared<std::function<void(const QString&)>>(std::move(chosen));
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [answer](const QString& path) {
        if (*answer) std::exchange(*answer, nullptr)(path);
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [answer, over](int) {
        over->giveBack();
        if (*answer) std::exchange(*answer, nullptr)(QString());
    });
    dialog->open();
}

SavePicker& picker() {
    static SavePicker current = dialogPicker;
    return current;
}

// The reason a write failed, or "" when the file is in place.
QString write(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (file.write(bytes) != bytes.size()) return file.errorString();
    if (!file.commit()) return file.errorString();
    return QString();
}

}  // namespace

void setSavePicker(SavePicker next) {
    picker() = next ? std::move(next) : SavePicker(dialogPicker);
}

void saveBytes(QObject* context, const QString& fileName, const QByteArray& bytes) {
    QPointer<QObject> screen(context);
    picker()(fileName, [screen, fileName, bytes](const QString& path) {
        if (path.isEmpty()) return;
        auto* watcher = new QFutureWatcher<QString>;
        QObject::connect(watcher, &QFutureWatcher<QString>::finished, watcher,
                         [watcher, screen, fileName] {
                             const QString failure = watcher->result();
                             watcher->deleteLater();
                             if (!failure.isEmpty())
                                 ui::toast(QStringLiteral("Could not save the file: ") + failure);
                             else if (screen)
                                 ui::toast(QStringLiteral("Saved: ") + fileName);
                         });
        watcher->setFuture(QtConcurrent::run([path, bytes] { return write(path, bytes); }));
    });
}

}  // namespace files
