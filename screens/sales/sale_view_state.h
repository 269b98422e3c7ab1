// One saved bill shown as its invoice document: the title, the e-way and delete actions (delete
// only for users who may), the file name offered when the document is saved or shared, and the
// bill's returns: the return dialog, the exchange bill it opens and the credit notes list.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>

#include "kit/document_preview.h"
#include "sales/credit_note_rows.h"
#include "sales/return_state.h"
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
    // "Return / exchange" is for the users who may change bills, as delete is.
    Q_PROPERTY(bool canReturn READ canDelete CONSTANT)
    Q_PROPERTY(ReturnState* returns READ returns CONSTANT)
    // The bill's credit notes, oldest first, and the panel's heading ("Credit notes (2)"); the
    // panel shows when there are any, or a warning.
    Q_PROPERTY(CreditNoteModel* creditNotes READ creditNotes CONSTANT)
    Q_PROPERTY(QString notesTitle READ notesTitle NOTIFY creditNotesChanged)
    Q_PROPERTY(bool notesShown READ notesShown NOTIFY creditNotesChanged)
    // Lines whose notes together return more pieces than were sold (two devices returned the
    // same pieces before they synced), one sentence each; "" when there are none.
    Q_PROPERTY(QString returnWarning READ returnWarning NOTIFY creditNotesChanged)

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
    ReturnState* returns() { return &m_returns; }
    CreditNoteModel* creditNotes() { return &m_notes; }
    QString notesTitle() const;
    bool notesShown() const { return m_notes.rowCount() > 0 || !m_warning.isEmpty(); }
    QString returnWarning() const { return m_warning; }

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

    // "Return / exchange" (Ctrl+R): the dialog over the bill as stored now; a toast instead when
    // every piece has come back already.
    Q_INVOKABLE void openReturn();
    // "New bill" of a refund due: the new-bill screen with the note as its first payment.
    Q_INVOKABLE void billWithCreditNote(int row);
    // "Pay out" of a refund due: asks first, then the customer gets the value back the way the
    // bill was paid (cash when that is no way to pay back), and the note pays for no new bill.
    Q_INVOKABLE void payOut(int row);
    // Asks first; on "Yes" the note goes to the recycle bin and its pieces out of stock again.
    // A note that an exchange bill spent stays, with a message.
    Q_INVOKABLE void deleteCreditNote(int row);

signals:
    void saleChanged();
    void creditNotesChanged();
    // The return dialog is to open, filled.
    void returnAsked();

private:
    void showDocument();
    // The bill's credit notes and their warning, read again.
    void loadNotes();
    // The new-bill screen that spends the note; when it closes unsaved, the note stays due.
    void openExchange(const Record& note);

    DocumentPreview m_preview;
    ReturnState m_returns;
    CreditNoteModel m_notes;
    QString m_warning;
    QVariantMap m_given;
    Record m_sale = Record::object();
};
