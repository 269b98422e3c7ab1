// The barcode label screen's state: every variant with the copies wanted, the search over them,
// "Same as stock", and the labels document built for the preview from what the user chose.
#pragma once

#include <functional>

#include <QByteArray>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "kit/document_preview.h"
#include "stock/label_rows.h"

class LabelPrintState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(LabelRows* rows READ rows CONSTANT)
    Q_PROPERTY(int total READ total NOTIFY totalChanged)
    // "Print 5 labels".
    Q_PROPERTY(QString printText READ printText NOTIFY totalChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY searchChanged)
    // The labels document, shown by the preview screen that "Print" opens.
    Q_PROPERTY(DocumentPreview* preview READ preview CONSTANT)

public:
    explicit LabelPrintState(QObject* parent = nullptr);

    QString search() const { return m_search; }
    void setSearch(const QString& text);
    LabelRows* rows() { return &m_rows; }
    int total() const;
    QString printText() const;
    QString emptyText() const;
    DocumentPreview* preview() { return m_preview; }

    Q_INVOKABLE void raise(int row);
    Q_INVOKABLE void lower(int row);
    // The copies of every shown variant: its stock made whole, within 0 … 999.
    Q_INVOKABLE void sameAsStock();
    // Builds the chosen labels into the preview and opens it as "Labels"; the copies stay, so
    // the user can come back, change them and print again.
    Q_INVOKABLE void print();

    // The labels document of the chosen copies, as a job that uses only what it holds: the
    // entries and the settings are copied here, on the UI thread.
    std::function<QByteArray()> labelsJob() const;

signals:
    void searchChanged();
    void totalChanged();

private:
    LabelRows m_rows;
    QString m_search;
    DocumentPreview* m_preview;
};
