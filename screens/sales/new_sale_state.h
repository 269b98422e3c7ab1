// The new bill's state: the bill draft with its lines as a model, the customer details, the
// payment chips, the totals' texts, the barcode, camera and search ways of adding an item, the
// edit dialog's texts and the save that ends on the bill view. An exchange bill carries the
// credit note that pays for it, and its figures show what is left to pay or to give back.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <set>

#include "kit/choice_model.h"
#include "sales/bill_draft.h"
#include "sales/bill_lines.h"
#include "sales/held_bill_rows.h"

class NewSaleState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // What the opener passes: the starting lines ({variantId, qty} each), the customer's name and
    // mobile number, and whether the cart is emptied once the bill is saved.
    Q_PROPERTY(QVariantList startLines READ startLines WRITE setStartLines NOTIFY startChanged)
    Q_PROPERTY(
        bool clearCartOnSave READ clearCartOnSave WRITE setClearCartOnSave NOTIFY startChanged)
    // An exchange: the key of the credit note that pays for this bill (0: none). Its customer
    // and inter-state choice come with it.
    Q_PROPERTY(int creditNoteId READ creditNoteId WRITE setCreditNoteId NOTIFY startChanged)
    Q_PROPERTY(QString customerName READ customerName WRITE setCustomerName NOTIFY customerChanged)
    Q_PROPERTY(
        QString customerPhone READ customerPhone WRITE setCustomerPhone NOTIFY customerChanged)
    Q_PROPERTY(
        QString customerGstin READ customerGstin WRITE setCustomerGstin NOTIFY customerChanged)
    // The customer section is open at start only when the opener gave a name.
    Q_PROPERTY(
        bool customerShown READ customerShown WRITE setCustomerShown NOTIFY customerShownChanged)
    Q_PROPERTY(bool interState READ interState WRITE setInterState NOTIFY billChanged)
    Q_PROPERTY(QString paymentMode READ paymentMode WRITE setPaymentMode NOTIFY billChanged)
    Q_PROPERTY(ChoiceModel* paymentModes READ paymentModes CONSTANT)
    Q_PROPERTY(BillLineModel* lines READ lines CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY billChanged)
    Q_PROPERTY(QString taxableText READ taxableText NOTIFY billChanged)
    Q_PROPERTY(QString cgstText READ cgstText NOTIFY billChanged)
    Q_PROPERTY(QString sgstText READ sgstText NOTIFY billChanged)
    Q_PROPERTY(QString igstText READ igstText NOTIFY billChanged)
    Q_PROPERTY(QString roundOffText READ roundOffText NOTIFY billChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY billChanged)
    Q_PROPERTY(QString saveText READ saveText NOTIFY billChanged)
    // The credit note's payment line ("Credit note CN-3", "-₹1,438.00") and what is left: "To
    // pay" or "To give back" with the amount; shown only on an exchange bill.
    Q_PROPERTY(bool hasCredit READ hasCredit NOTIFY billChanged)
    // "Exchange for bill INV-1: credit note CN-2 of ₹899.00 goes towards this bill."
    Q_PROPERTY(QString creditBanner READ creditBanner NOTIFY billChanged)
    Q_PROPERTY(QString creditText READ creditText NOTIFY billChanged)
    Q_PROPERTY(QString creditAmountText READ creditAmountText NOTIFY billChanged)
    Q_PROPERTY(QString balanceLabel READ balanceLabel NOTIFY billChanged)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY billChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    // The UPI QR code for the bill's total, as an image address, and the link it holds; both ""
    // when the shop has no UPI ID or there is nothing to pay. The link has no bill number: the
    // number is given only when the bill is saved.
    Q_PROPERTY(QString upiQr READ upiQr NOTIFY billChanged)
    Q_PROPERTY(QString upiLink READ upiLink NOTIFY billChanged)
    Q_PROPERTY(QString upiPayee READ upiPayee NOTIFY billChanged)
    // The bills held on this device, newest first, without the one brought back onto this
    // screen; their count for the chip.
    Q_PROPERTY(HeldBillModel* held READ held CONSTANT)
    Q_PROPERTY(int heldCount READ heldCount NOTIFY heldChanged)

public:
    explicit NewSaleState(QObject* parent = nullptr);

    QVariantList startLines() const { return m_startLines; }
    void setStartLines(const QVariantList& lines);
    bool clearCartOnSave() const { return m_clearCart; }
    void setClearCartOnSave(bool clear);
    int creditNoteId() const { return m_creditNoteId; }
    void setCreditNoteId(int id);
    QString customerName() const { return m_draft.customerName; }
    void setCustomerName(const QString& name);
    QString customerPhone() const { return m_draft.customerPhone; }
    void setCustomerPhone(const QString& phone);
    QString customerGstin() const { return m_draft.customerGstin; }
    void setCustomerGstin(const QString& gstin);
    bool customerShown() const { return m_customerShown; }
    void setCustomerShown(bool shown);
    bool interState() const { return m_draft.interState; }
    void setInterState(bool inter);
    QString paymentMode() const { return m_draft.paymentMode; }
    void setPaymentMode(const QString& mode);
    ChoiceModel* paymentModes() { return &m_modes; }
    BillLineModel* lines() { return &m_lines; }
    bool empty() const { return m_draft.lineCount() == 0; }
    QString taxableText() const;
    QString cgstText() const;
    QString sgstText() const;
    QString igstText() const;
    QString roundOffText() const;
    QString totalText() const;
    QString saveText() const;
    bool hasCredit() const { return m_draft.creditNote().has_value(); }
    QString creditText() const;
    QString creditBanner() const;
    QString creditAmountText() const;
    QString balanceLabel() const;
    QString balanceText() const;
    bool saving() const { return m_saving; }
    QString upiQr() const;
    QString upiLink() const;
    QString upiPayee() const;
    HeldBillModel* held() { return &m_held; }
    int heldCount() const { return m_held.rowCount(); }

    const BillDraft& draft() const { return m_draft; }

    // A payment chip: the mode, and for "UPI" (also when chosen again) the QR code to scan when
    // the shop has a UPI ID and the bill something to pay.
    Q_INVOKABLE void choosePayment(const QString& mode);
    // Once the screen shows: the starting lines, in order, as if each were added.
    Q_INVOKABLE void start();
    // Enter in the barcode field (a hand scanner's code, or one typed).
    Q_INVOKABLE void addBarcode(const QString& text);
    // Adds one piece of a stored variant (the picker's choice).
    Q_INVOKABLE void addVariant(int variantId);
    // The camera screen and the item search; what they return is added.
    Q_INVOKABLE void openScan();
    Q_INVOKABLE void openPicker();
    // The remove button of a line: one piece less, or the line goes.
    Q_INVOKABLE void removeOne(int row);
    // The edit dialog: its title (the product's name), its starting texts (qty, rate,
    // discount), its "OK" and its "Remove".
    Q_INVOKABLE QString editTitle(int row) const;
    Q_INVOKABLE QStringList editTexts(int row) const;
    Q_INVOKABLE void editLine(int row, const QString& qty, const QString& rate,
                              const QString& discount);
    Q_INVOKABLE void removeLine(int row);
    // Stores the bill and shows it in place of this screen; a failure says why and keeps every
    // line, so that the bill can be saved again. A bill that was held leaves the held list.
    // Only the bill that the opener gave (the cart's, an order's) is reported to it.
    Q_INVOKABLE void save();

    // "Hold" (F4): keeps the bill on this device and starts an empty one here. A bill from the
    // cart takes the cart's lines along, so that they are not billed twice.
    Q_INVOKABLE void hold();
    // "Held bills" (F6): the list, read again, and the dialog that shows it.
    Q_INVOKABLE void openHeld();
    // Brings a held bill back onto this screen, its lines at the rates they had, figured with
    // today's settings; a bill being made here is held first, so nothing is lost. A line whose
    // item was deleted meanwhile is marked, and saving it moves no stock.
    Q_INVOKABLE void resume(int row);
    // Asks first, then removes the held bill for good.
    Q_INVOKABLE void discardHeld(int row);

signals:
    void startChanged();
    void customerChanged();
    void customerShownChanged();
    void billChanged();
    void savingChanged();
    // An item came back from the camera or the search: the barcode field takes the keyboard.
    void itemAdded();
    // "UPI" was chosen: the dialog with the QR code opens.
    void upiAsked();
    void heldChanged();
    // "Held bills" was asked for: the dialog with the list opens.
    void heldAsked();
    // A held bill came back, or a bill was held: the dialog closes, the barcode field takes the
    // keyboard.
    void billSwapped();

private:
    // The lines and totals drawn again from the draft.
    void redraw();
    // The draft in place of the current one, with everything the screen shows of it.
    void showDraft(BillDraft draft);
    void loadHeld();
    void warn(const std::optional<QString>& note);
    double total(const char* field) const;

    BillDraft m_draft;
    BillDraft::View m_view;
    BillLineModel m_lines;
    ChoiceModel m_modes;
    QVariantList m_startLines;
    bool m_clearCart = false;
    int m_creditNoteId = 0;
    bool m_started = false;
    bool m_saving = false;
    bool m_customerShown = false;
    HeldBillModel m_held;
    // The held bill now on this screen, which leaves the list once it is saved.
    std::optional<std::int64_t> m_heldId;
    // The bill on the screen is still the one the opener gave.
    bool m_openersBill = true;
    // Variants of lines brought back that were deleted meanwhile.
    std::set<std::int64_t> m_gone;
    // The QR picture of the last link asked for, made again only when the link changes.
    mutable QString m_qrLink, m_qrSource;
};
