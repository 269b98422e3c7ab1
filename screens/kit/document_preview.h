// The print-and-preview facility: one document's pages for a screen to show, with print, save
// and open. A screen's state owns one, builds its document into it, and QML draws it with
// DocumentView and PreviewActions (or a whole PreviewScreen).
#pragma once

#include <functional>

#include <QByteArray>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "kit/pdf_pages.h"

class DocumentPreview : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY fileNameChanged)
    Q_PROPERTY(PdfPages* pages READ pages CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    enum Status { Empty, Building, Ready, Failed };
    Q_ENUM(Status)

    explicit DocumentPreview(QObject* parent = nullptr);

    Status status() const { return m_status; }
    QString errorText() const { return m_errorText; }
    // The name the file is offered under by "Save as…" and given when opened elsewhere.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& name);
    PdfPages* pages() const { return m_pages; }
    // A print or a save is on its way; the actions wait for it.
    bool busy() const { return m_busy; }
    QByteArray bytes() const { return m_bytes; }

    // Builds the document on a worker and shows it. The job may use only what it captured (a
    // record read beforehand, the settings): it runs off the UI thread. Its exception shows as
    // the error view, in failureText's words. A later build or show replaces this one.
    void build(std::function<QByteArray()> job, const QString& failText);
    // Shows finished bytes; bytes that are not a PDF with pages show the error view.
    void show(const QByteArray& pdf);
    void fail(const QString& message);

    // The platform's print dialog, then the pages to the chosen printer, off the UI thread.
    Q_INVOKABLE void print();
    // The platform's Save As dialog under fileName.
    Q_INVOKABLE void saveAs();
    // Writes the file to the temporary folder and opens it with the system's PDF viewer.
    Q_INVOKABLE void openExternally();

signals:
    void statusChanged();
    void fileNameChanged();
    void busyChanged();

private:
    void setStatus(Status status, const QString& errorText = QString());
    void setBusy(bool busy);

    Status m_status = Empty;
    QString m_errorText;
    QString m_fileName = QStringLiteral("document.pdf");
    PdfPages* m_pages;
    bool m_busy = false;
    QByteArray m_bytes;
    int m_build = 0;  // the newest build's number: an older one that finishes later is dropped
};
