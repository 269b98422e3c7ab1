// The product sheet: the product's photo and texts, the variant chips, the quantity, and the
// two ways into the cart.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "home/catalogue.h"
#include "kit/choice_model.h"

class ProductSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the home screen opens the sheet")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString subline READ subline CONSTANT)
    Q_PROPERTY(QString photo READ photo CONSTANT)
    // A chip per variant, its value the variant's position.
    Q_PROPERTY(ChoiceModel* chips READ chips CONSTANT)
    Q_PROPERTY(int chosen READ chosen WRITE setChosen NOTIFY changed)
    Q_PROPERTY(QString price READ price NOTIFY changed)
    Q_PROPERTY(QString stockLine READ stockLine NOTIFY changed)
    Q_PROPERTY(bool outOfStock READ outOfStock NOTIFY changed)
    Q_PROPERTY(bool canSale READ canSale CONSTANT)
    Q_PROPERTY(int quantity READ quantity NOTIFY changed)
    Q_PROPERTY(bool canLower READ canLower NOTIFY changed)

public:
    ProductSheetState(const Catalogue::Item& item, QObject* parent = nullptr);

    QString name() const;
    QString subline() const;
    QString photo() const { return m_photo; }
    ChoiceModel* chips() { return &m_chips; }
    int chosen() const { return m_chosen; }
    void setChosen(int chosen);
    QString price() const;
    QString stockLine() const;
    bool outOfStock() const;
    bool canSale() const { return m_canSale; }
    int quantity() const { return m_quantity; }
    bool canLower() const { return m_quantity >= 2; }

    Q_INVOKABLE void lower();
    Q_INVOKABLE void raise();
    // Both put the chosen variant into the cart; the screen closes the sheet.
    Q_INVOKABLE void addToCart();
    Q_INVOKABLE void billNow();

signals:
    void changed();
    // After "Bill Now": the home screen opens the cart.
    void billRequested();

private:
    Catalogue::Item m_item;
    QString m_photo;
    bool m_canSale = false;
    int m_chosen = 0;
    int m_quantity = 1;
    ChoiceModel m_chips;
};
