// A bill's credit notes as a list model for the bill view: number, value, day with pieces and
// reason, and what became of the money (refunded, used by a bill, or still due).
#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QString>

#include "store/record.h"

class CreditNoteModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        NumberRole = Qt::UserRole + 1,
        DetailRole,
        ValueRole,
        StatusRole,
        DueRole,
        DeletableRole,
    };

    explicit CreditNoteModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // The stored notes, oldest first; the same list again changes nothing. `deletable`: the
    // rows offer delete (to users who may change bills).
    void setNotes(std::vector<Record> notes, bool deletable);
    const std::vector<Record>& notes() const { return m_notes; }

    // "05 Mar 2025 • 2 pieces • Size exchange"
    static QString detailLine(const Record& note);
    // "Refunded by Cash", "Used in bill INV-7", "Refund due".
    static QString statusLine(const Record& note);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<Record> m_notes;
    bool m_deletable = false;
};
