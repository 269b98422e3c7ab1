// The open-file dialog behind a seam. The platform dialog needs a widgets application; under a
// plain GUI application (the screenshot tool, tests without a picker) a pick is a cancel.
#include "kit/files_open.h"

#include <utility>

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

namespace files {

namespace {

void platformPicker(const QStringList& nameFilters, Picked picked) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        picked(QString());
        return;
    }
    auto* dialog = new QFileDialog(
        nullptr, QString(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters(nameFilters);
    // Told once: a chosen file, or empty when the dialog closes without one.
    auto told = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [picked, told](const QString& path) {
                         *told = true;
                         picked(path);
                     });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [picked, told](int) {
        if (!*told) picked(QString());
        *told = true;
    });
    dialog->open();
}

OpenPicker& picker() {
    static OpenPicker current;
    return current;
}

}  // namespace

void openFile(QObject* context, const QStringList& nameFilters,
              std::function<void(const QString& path)> picked) {
    QPointer<QObject> alive(context);
    Picked answer = [alive, picked = std::move(picked)](const QString& path) {
        if (alive && !path.isEmpty() && picked) picked(path);
    };
    if (picker())
        picker()(nameFilters, std::move(answer));
    else
        platformPicker(nameFilters, std::move(answer));
}

void setOpenPicker(OpenPicker picker_) {
    picker() = std::move(picker_);
}

}  // namespace files
