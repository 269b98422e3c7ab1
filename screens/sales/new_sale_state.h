// The new bill's state: the bill draft with its lines as a model, the customer details, the
// payment chips, the totals' texts, the barcode, camera and search ways of adding an item, the
// edit dialog's texts and the save that ends on the bill view.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "kit/choice_model.h"
#include "sales/bill_draft.h"
#include "sales/bill_lines.h"

class NewSaleState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // What the opener passes: the starting lines ({variantId, qty} each), the customer's name and
    // mobile number, and whether the cart is emptied once the bill is saved.
    Q_PROPERTY(QVariantList startLines READ startLines WRITE setStartLines NOTIFY startChanged)
    Q_PROPERTY(
        bool clearCartOnSave READ clearCartOnSave WRITE setClearCartOnSave NOTIFY startChanged)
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
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    // The UPI QR code for the bill's total, as an image address, and the link it holds; both ""
    // when the shop has no UPI ID or there is nothing to pay. The link has no bill number: the
    // number is given only when the bill is saved.
    Q_PROPERTY(QString upiQr READ upiQr NOTIFY billChanged)
    Q_PROPERTY(QString upiLink READ upiLink NOTIFY billChanged)
    Q_PROPERTY(QString upiPayee READ upiPayee NOTIFY billChanged)

public:
    explicit NewSaleState(QObject* parent = nullptr);

    QVariantList startLines() const { return m_startLines; }
    void setStartLines(const QVariantList& lines);
    bool clearCartOnSave() const { return m_clearCart; }
    void setClearCartOnSave(bool clear);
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
    bool saving() const { return m_saving; }
    QString upiQr() const;
    QString upiLink() const;
    QString upiPayee() const;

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
    // line, so that the bill can be saved again.
    Q_INVOKABLE void save();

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

private:
    // The lines and totals drawn again from the draft.
    void redraw();
    void warn(const std::optional<QString>& note);
    double total(const char* field) const;

    BillDraft m_draft;
    BillDraft::View m_view;
    BillLineModel m_lines;
    ChoiceModel m_modes;
    QVariantList m_startLines;
    bool m_clearCart = false;
    bool m_started = false;
    bool m_saving = false;
    bool m_customerShown = false;
    // The QR picture of the last link asked for, made again only when the link changes.
    mutable QString m_qrLink, m_qrSource;
};
