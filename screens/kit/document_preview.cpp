// The preview's builds and actions; each worker's result comes back to the UI thread and is
// dropped when the preview has gone or a newer build has started.
#include "kit/document_preview.h"

#include <memory>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QPrinter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent>

#include "errors.h"
#include "kit/files.h"
#include "kit/printing.h"
#include "kit/shell.h"

namespace {

// Runs the work on a worker and hands its value to `done` on the UI thread, if `owner` lives.
template <typename T>
void runThen(QObject* owner, std::function<T()> work, std::function<void(T)> done) {
    auto* watcher = new QFutureWatcher<T>;
    QObject::connect(watcher, &QFutureWatcher<T>::finished, owner,
                     [watcher, done = std::move(done)] { done(watcher->result()); });
    // When the owner goes first, nothing above runs; the watcher still goes when the work ends.
    QObject::connect(watcher, &QFutureWatcher<T>::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

struct Built {
    QByteArray bytes;
    QString failure;  // the message when the job threw
};

}  // namespace

DocumentPreview::DocumentPreview(QObject* parent) : QObject(parent), m_pages(new PdfPages(this)) {}

void DocumentPreview::setFileName(const QString& name) {
    if (m_fileName == name) return;
    m_fileName = name;
    emit fileNameChanged();
}

void DocumentPreview::setStatus(Status status, const QString& errorText) {
    if (m_status == status && m_errorText == errorText) return;
    m_status = status;
    m_errorText = errorText;
    emit statusChanged();
}

void DocumentPreview::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    emit busyChanged();
}

void DocumentPreview::build(std::function<QByteArray()> job, const QString& failText) {
    const int number = ++m_build;
    m_bytes.clear();
    m_pages->clear();
    setStatus(Building);
    runThen<Built>(
        this,
        [job = std::move(job), failText] {
            try {
                return Built{job(), QString()};
            } catch (const std::exception& e) {
                return Built{QByteArray(), failureText(e, failText)};
            } catch (...) {
                return Built{QByteArray(), failText};
            }
        },
        [this, number](Built built) {
            if (number != m_build) return;
            if (!built.failure.isEmpty())
                fail(built.failure);
            else
                show(built.bytes);
        });
}

void DocumentPreview::show(const QByteArray& pdf) {
    ++m_build;  // a build still running is older than these bytes
    if (!m_pages->load(pdf)) {
        fail(QStringLiteral("The document could not be shown."));
        return;
    }
    m_bytes = pdf;
    setStatus(Ready);
}

void DocumentPreview::fail(const QString& message) {
    ++m_build;
    m_bytes.clear();
    m_pages->clear();
    setStatus(Failed, message);
}

void DocumentPreview::print() {
    if (m_status != Ready || m_busy) return;
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    if (!printing::prepare(*printer, m_bytes, QFileInfo(m_fileName).completeBaseName())) return;
    if (!printing::choose(*printer)) return;
    setBusy(true);
    runThen<std::optional<QString>>(
        this, [printer, pdf = m_bytes] { return printing::print(*printer, pdf); },
        [this](std::optional<QString> failure) {
            setBusy(false);
            if (failure) ui::toast(QStringLiteral("Could not print: ") + *failure);
        });
}

void DocumentPreview::saveAs() {
    if (m_status != Ready || m_busy) return;
    files::saveBytes(this, m_fileName, m_bytes);
}

void DocumentPreview::openExternally() {
    if (m_status != Ready || m_busy) return;
    // The name alone, never a folder that came with it.
    const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                             .filePath(QFileInfo(m_fileName).fileName());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_bytes) != m_bytes.size() ||
        !file.commit()) {
        ui::toast(QStringLiteral("Could not open the file: ") + file.errorString());
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        ui::toast(QStringLiteral("No program to open PDF files was found."));
}
