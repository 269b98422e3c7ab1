// Menu entries as a list model, keyed by a stable id (never by the label a user reads): the
// drawer's menu, a bottom bar. New rows with the same ids change only the rows that differ.
#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QString>

class EntryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { KeyRole = Qt::UserRole + 1, LabelRole, IconRole, BadgeRole, CurrentRole };
    struct Entry {
        QString key;  // what a tap opens, e.g. "newSale"
        QString label;
        QString icon;
        QString badge;         // "" for none
        bool current = false;  // the screen that shows now
        bool operator==(const Entry&) const = default;
    };

    explicit EntryModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setEntries(std::vector<Entry> entries);
    const std::vector<Entry>& entries() const { return m_entries; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<Entry> m_entries;
};
