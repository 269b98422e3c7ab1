// The recycle bin screen's state: the entries newest first with their kind's label and icon,
// and the questions before bringing one back, deleting one forever or emptying the bin.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "admin/row_model.h"
#include "store/record.h"

class RecycleBinState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(RowModel* rows READ rows CONSTANT)

public:
    explicit RecycleBinState(QObject* parent = nullptr);

    bool loaded() const { return m_loaded; }
    bool empty() const { return m_entries.empty(); }
    RowModel* rows() { return &m_model; }

    // "Sale bill", "Size / color", ... and the icon of an entry's kind.
    static QString kindLabel(const QString& kind);
    static QString kindIcon(const QString& kind);
    // The question before a restore: the sale's and the purchase's stock effect said.
    static QString restoreQuestion(const Record& entry);

    Q_INVOKABLE void load();
    // Each asks first, then acts and reloads.
    Q_INVOKABLE void askRestore(int row);
    Q_INVOKABLE void askDelete(int row);
    Q_INVOKABLE void askEmpty();

    // The actions after "Yes": a toast says how a restore went.
    void restore(std::int64_t id);
    void deleteForever(std::optional<std::int64_t> id);

signals:
    void changed();

private:
    const Record* entryAt(int row) const;

    RowModel m_model;
    std::vector<Record> m_entries;
    bool m_loaded = false;
};
