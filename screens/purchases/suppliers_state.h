// The supplier list, in list mode (edit and delete) and as the new purchase's chooser, with the
// edit dialog's working copy.
#pragma once

#include <cstdint>

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "purchases/record_rows.h"
#include "purchases/suppliers.h"

// The edit dialog's fields over a SupplierForm; nothing is stored until save().
class SupplierEditState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY changed)
    Q_PROPERTY(QString gstin READ gstin WRITE setGstin NOTIFY changed)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY changed)

public:
    explicit SupplierEditState(QObject* parent = nullptr) : QObject(parent) {}

    // Starts on a supplier as read (with `id`), or on a new one.
    void start(const std::optional<Record>& supplier);

    QString title() const;
    QString name() const { return m_form.name; }
    void setName(const QString& v) { set(m_form.name, v); }
    QString phone() const { return m_form.phone; }
    void setPhone(const QString& v) { set(m_form.phone, v); }
    QString gstin() const { return m_form.gstin; }
    void setGstin(const QString& v) { set(m_form.gstin, v); }
    QString address() const { return m_form.address; }
    void setAddress(const QString& v) { set(m_form.address, v); }

    // "Save": stores the supplier unless its name is empty after trimming, then tells saved().
    // A failing write shows its message and keeps the dialog's texts.
    Q_INVOKABLE bool save();

signals:
    void changed();
    void saved(qint64 key);

private:
    void set(QString& field, const QString& value);
    SupplierForm m_form;
};

class SuppliersState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool select READ select WRITE setSelect NOTIFY selectChanged)
    Q_PROPERTY(QString title READ title NOTIFY selectChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY loaded)
    Q_PROPERTY(QAbstractListModel* rows READ rows CONSTANT)
    Q_PROPERTY(SupplierEditState* editor READ editor CONSTANT)

public:
    explicit SuppliersState(QObject* parent = nullptr);

    bool select() const { return m_select; }
    void setSelect(bool select);
    QString title() const;
    QString emptyText() const;
    QAbstractListModel* rows() { return &m_rows; }
    RecordRows& supplierRows() { return m_rows; }
    SupplierEditState* editor() { return &m_editor; }

    // Every supplier, by name compared in lower case.
    Q_INVOKABLE void load();
    // A tap on a row: the chooser returns that supplier's key; the list opens its edit dialog.
    Q_INVOKABLE void tap(int row);
    // "+": the edit dialog for a new supplier.
    Q_INVOKABLE void add();
    // The row's delete button: asks first, then moves the supplier to the recycle bin. Purchase
    // bills that name it keep its key and name.
    Q_INVOKABLE void remove(int row);

signals:
    void selectChanged();
    void loaded();
    // The edit dialog is to open on the editor's texts.
    void editing();
    // The row that should hold the keyboard: the supplier just saved.
    void showRow(int row);

private:
    bool m_select = false;
    RecordRows m_rows;
    SupplierEditState m_editor;
};
