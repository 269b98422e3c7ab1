// The return dialog of the bill view: the bill's lines with the pieces still returnable, the
// pieces picked, the reason and refund chips, the credit note's value as it would be saved, and
// the two ways to save it ("Return", "Exchange").
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <vector>

#include "kit/choice_model.h"
#include "sales/credit_notes.h"
#include "sales/return_lines.h"
#include "store/record.h"

class ReturnState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "Bill INV-1 • Asha Rao • 05 Mar 2025"
    Q_PROPERTY(QString intro READ intro NOTIFY saleChanged)
    Q_PROPERTY(ReturnLineModel* lines READ lines CONSTANT)
    // The first line with anything left to return, where the keyboard starts.
    Q_PROPERTY(int firstOpen READ firstOpen NOTIFY saleChanged)
    Q_PROPERTY(ChoiceModel* reasons READ reasons CONSTANT)
    Q_PROPERTY(ChoiceModel* refundModes READ refundModes CONSTANT)
    // "2 pieces to return" (or how to start), and the credit note's value.
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY pickChanged)
    Q_PROPERTY(QString valueText READ valueText NOTIFY pickChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY pickChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY pickChanged)

public:
    explicit ReturnState(QObject* parent = nullptr);

    // The stored sale the dialog opens on, read again so that returns made meanwhile count.
    // False (with a toast) when nothing of it is left to return.
    bool open(const Record& sale);

    QString intro() const { return m_intro; }
    ReturnLineModel* lines() { return &m_lines; }
    int firstOpen() const;
    ChoiceModel* reasons() { return &m_reasons; }
    ChoiceModel* refundModes() { return &m_refunds; }
    QString summaryText() const;
    QString valueText() const;
    bool canSave() const { return pieces() > 0 && !m_saving; }
    bool saving() const { return m_saving; }
    double pieces() const;
    // The credit note as it would be stored now (its lines and totals), not stored.
    const Record& note() const { return m_note; }
    // The credit note that the last save stored, with `id`.
    const Record& savedNote() const { return m_saved; }

    Q_INVOKABLE void raise(int row);
    Q_INVOKABLE void lower(int row);
    Q_INVOKABLE void typeDigit(int row, int digit);
    Q_INVOKABLE void erase(int row);
    Q_INVOKABLE void endTyping() { m_lines.endTyping(); }
    Q_INVOKABLE void chooseReason(const QString& reason);
    Q_INVOKABLE void chooseRefund(const QString& mode);
    // Saves the credit note, refunded by the chosen mode.
    Q_INVOKABLE void saveReturn();
    // Saves the credit note and asks for a new bill that it pays for.
    Q_INVOKABLE void saveExchange();

signals:
    void saleChanged();
    void pickChanged();
    // A credit note was stored (savedNote): the dialog closes. `exchange`: a new bill is to
    // take it.
    void saved(bool exchange);

private:
    std::vector<Db::ReturnPick> picks() const;
    // After a pick: the note's figures again, when the pick changed anything.
    void picked(bool changed);
    void save(bool exchange);

    Record m_sale = Record::object();
    QString m_intro;
    ReturnLineModel m_lines;
    ChoiceModel m_reasons;
    ChoiceModel m_refunds;
    Record m_note = Record::object();
    Record m_saved = Record::object();
    bool m_saving = false;
};
