// The new purchase bill: supplier, bill number, date, lines found by barcode, search or camera,
// the add-item dialog with its GST, amount paid, note, and the save with its stock effects.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "purchases/picked_day.h"
#include "purchases/purchase_draft.h"
#include "purchases/record_rows.h"

// The add-item dialog for one variant with its product.
class AddItemState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString pieces READ pieces WRITE setPieces NOTIFY changed)
    Q_PROPERTY(QString piecesNote READ piecesNote NOTIFY changed)
    Q_PROPERTY(QString rate READ rate WRITE setRate NOTIFY changed)
    Q_PROPERTY(QString rateNote READ rateNote NOTIFY changed)
    Q_PROPERTY(QString gstRate READ gstRate WRITE setGstRate NOTIFY changed)
    Q_PROPERTY(QString gstNote READ gstNote NOTIFY changed)

public:
    explicit AddItemState(QObject* parent = nullptr) : QObject(parent) {}

    void start(Record variant);
    const Record& variant() const { return m_variant; }

    QString title() const { return m_form.title; }
    QString pieces() const { return m_form.pieces; }
    void setPieces(const QString& v) { set(m_form.pieces, v); }
    QString piecesNote() const;
    QString rate() const { return m_form.rate; }
    void setRate(const QString& v) { set(m_form.rate, v); }
    QString rateNote() const;
    QString gstRate() const { return m_form.gstRate; }
    void setGstRate(const QString& v) { set(m_form.gstRate, v); }
    QString gstNote() const;

    // Whether every number field reads (an empty rate or GST is 0).
    bool readable() const;

signals:
    void changed();

private:
    void set(QString& field, const QString& value);
    Record m_variant;
    PurchaseDraft::ItemForm m_form;
};

class NewPurchaseState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString supplierText READ supplierText NOTIFY changed)
    Q_PROPERTY(bool hasSupplier READ hasSupplier NOTIFY changed)
    Q_PROPERTY(QString billNo READ billNo WRITE setBillNo NOTIFY changed)
    Q_PROPERTY(PickedDay* date READ date CONSTANT)
    Q_PROPERTY(QAbstractListModel* lines READ lines CONSTANT)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString paid READ paid WRITE setPaid NOTIFY changed)
    Q_PROPERTY(QString paidNote READ paidNote NOTIFY changed)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY changed)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
    Q_PROPERTY(AddItemState* item READ item CONSTANT)

public:
    explicit NewPurchaseState(QObject* parent = nullptr);

    const PurchaseDraft& draft() const { return m_draft; }
    QString supplierText() const;
    bool hasSupplier() const { return m_draft.supplier.has_value(); }
    QString billNo() const { return m_draft.billNo; }
    void setBillNo(const QString& v);
    PickedDay* date() { return &m_date; }
    QAbstractListModel* lines() { return &m_lines; }
    int lineCount() const { return static_cast<int>(m_draft.lines().size()); }
    QString totalText() const;
    QString paid() const { return m_draft.paid; }
    void setPaid(const QString& v);
    QString paidNote() const;
    // "Balance ₹…": what is still owed after the amount paid; empty while nothing is entered.
    QString balanceText() const;
    QString note() const { return m_draft.note; }
    void setNote(const QString& v);
    AddItemState* item() { return &m_item; }

    // The supplier chooser; a supplier it returns replaces the chosen one.
    Q_INVOKABLE void chooseSupplier();
    // A supplier by its key, as the chooser returns it.
    void useSupplier(qint64 key);
    // A code typed or scanned into the barcode field, or read by the camera: its variant goes to
    // the add-item dialog; an unknown one says "Barcode not found. Create a new product first.".
    Q_INVOKABLE void scan(const QString& code);
    // "From stock" (F3): the item search; "Scan": the camera; "Create new product": the editor.
    Q_INVOKABLE void openPicker();
    Q_INVOKABLE void openScan();
    Q_INVOKABLE void newProduct();
    // A variant by its key, as the item search returns it, to the add-item dialog.
    void pickVariant(qint64 key);
    // The add-item dialog's "Add": false while a field's text is no number (the dialog stays);
    // otherwise a line is added unless the pieces are 0 or less, and the dialog closes.
    Q_INVOKABLE bool addItem();
    Q_INVOKABLE void removeLine(int row);
    // "Save" (Ctrl+S): "Add an item" without lines; the amount paid must read; then the bill,
    // its stock and its purchase prices are stored and the screen closes.
    Q_INVOKABLE void save();
    // Back (Escape): asks first when lines would be lost.
    Q_INVOKABLE void back();

signals:
    void changed();
    // The add-item dialog is to open on the item's texts.
    void itemAsked();
    // The keyboard goes back to the barcode field, ready for the next code.
    void readyForCode();

private:
    void redraw();

    PurchaseDraft m_draft;
    PickedDay m_date;
    RecordRows m_lines;
    AddItemState m_item;
};
