// The rows of the administration lists (users, recycle bin) as a list model keyed by a stable
// id: new rows with the same ids change only the rows that differ, others reset the list.
#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QString>

class RowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
        IconRole,
        GreyRole,
        EditableRole,
        CheckedRole
    };
    struct Row {
        QString key;  // the record's id as text, or "owner"
        QString title;
        QString subtitle;
        QString icon;
        bool grey = false;
        bool editable = false;
        bool checked = false;
        bool operator==(const Row&) const = default;
    };

    explicit RowModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<Row> m_rows;
};
