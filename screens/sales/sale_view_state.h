// One saved bill shown as its invoice document: the title, the e-way and delete actions (delete
// only for users who may), and the file name offered when the document is saved or shared.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>

#include "kit/document_preview.h"
#include "store/record.h"

class SaleViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The sale as read, with `id`, as the opener passes it.
    Q_PROPERTY(QVariantMap sale READ sale WRITE setSale NOTIFY saleChanged)
    Q_PROPERTY(QString title READ title NOTIFY saleChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY saleChanged)
    Q_PROPERTY(bool canDelete READ canDelete CONSTANT)
    // "Send on WhatsApp" is offered when the bill has a customer mobile number.
    Q_PROPERTY(bool canShare READ canShare NOTIFY saleChanged)
    // The invoice document of the bill, in the paper of the setting billFormat.
    Q_PROPERTY(DocumentPreview* preview READ preview CONSTANT)

public:
    explicit SaleViewState(QObject* parent = nullptr);

    QVariantMap sale() const { return m_given; }
    void setSale(const QVariantMap& sale);
    const Record& record() const { return m_sale; }
    QString title() const;
    QString fileName() const { return fileNameOf(m_sale); }
    bool canDelete() const;
    bool canShare() const;
    DocumentPreview* preview() { return &m_preview; }

    // "Bill_INV-3-15.pdf": every character but A–Z, a–z, 0–9, "_", "." and "-" becomes "_".
    static QString fileNameOf(const Record& sale);

    // Asks first; on "Yes" the stock goes back, the bill to the recycle bin and the view closes.
    Q_INVOKABLE void deleteBill();
    // The e-way bill screen for this sale; what it saved into the sale shows here afterwards.
    Q_INVOKABLE void openEway();
    // "Send on WhatsApp": saves the bill's PDF into the data folder's "bills", opens the chat
    // with the customer's number and a short message, and shows the folder so that the file
    // can be attached. A number that is not an Indian mobile is refused with a message.
    Q_INVOKABLE void sendOnWhatsApp();
    // Where sendOnWhatsApp saves the bills: "bills" in the data folder.
    static QString billsFolder();

signals:
    void saleChanged();

private:
    void showDocument();

    DocumentPreview m_preview;
    QVariantMap m_given;
    Record m_sale = Record::object();
};
