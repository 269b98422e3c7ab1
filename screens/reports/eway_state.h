// The e-way bill screen's state: the consignee and transport details of one sale, checked
// before anything is written, kept in the sale, and saved as the portal's JSON file or its
// bulk-upload sheet.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "kit/date_range.h"
#include "store/record.h"

class EwayState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap sale READ sale WRITE setSale NOTIFY saleChanged)
    Q_PROPERTY(QString title READ title NOTIFY saleChanged)
    Q_PROPERTY(QString intro READ intro NOTIFY saleChanged)
    Q_PROPERTY(QStringList fromLines READ fromLines CONSTANT)
    Q_PROPERTY(QStringList stateNames READ stateNames CONSTANT)
    Q_PROPERTY(int stateIndex READ stateIndex WRITE setStateIndex NOTIFY formChanged)
    Q_PROPERTY(int mode READ mode WRITE setMode NOTIFY formChanged)
    Q_PROPERTY(bool road READ road NOTIFY formChanged)
    Q_PROPERTY(QString docNoLabel READ docNoLabel NOTIFY formChanged)
    Q_PROPERTY(QStringList problems READ problems NOTIFY problemsChanged)
    Q_PROPERTY(DateRangeBarState* docDay READ docDay CONSTANT)

public:
    explicit EwayState(QObject* parent = nullptr);

    QVariantMap sale() const;
    void setSale(const QVariantMap& sale);
    const Record& saleRecord() const { return m_sale; }

    QString title() const;
    QString intro() const;
    QStringList fromLines() const;
    QStringList stateNames() const;
    // The position in stateNames, -1 for none.
    int stateIndex() const { return m_stateIndex; }
    void setStateIndex(int index);
    int mode() const { return m_mode; }
    void setMode(int mode);
    bool road() const { return m_mode == 1; }
    QString docNoLabel() const;
    QStringList problems() const { return m_problems; }
    DateRangeBarState* docDay() { return &m_docDay; }

    // The form's text fields, by their key in the details (toName, distance, ...).
    Q_INVOKABLE QString text(const QString& key) const;
    Q_INVOKABLE void setText(const QString& key, const QString& value);
    // The details as they would be stored now.
    Record details() const;

    // Checks, keeps the details in the sale and offers the file; false when the check found
    // problems (then nothing is stored or written).
    Q_INVOKABLE bool saveJson() { return save(false); }
    Q_INVOKABLE bool saveExcel() { return save(true); }

    // The twelve text fields in the form's order.
    static const QStringList& textKeys();

signals:
    void saleChanged();
    void formChanged();
    void problemsChanged();
    // A field's text changed from here (the picked document date).
    void textChanged(const QString& key);

private:
    bool save(bool excel);

    Record m_sale = Record::object();
    QVariantMap m_texts;
    int m_stateIndex = -1;
    int m_mode = 1;
    QStringList m_problems;
    DateRangeBarState m_docDay;
};
