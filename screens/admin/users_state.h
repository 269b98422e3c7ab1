// The users list's state: the rows as the logged-in viewer sees them, kept up to date with sync
// and after the editor closes, and where a tap or "New user" leads.
#pragma once

#include <vector>

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "admin/row_model.h"
#include "admin/user_rows.h"

class UsersState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RowModel* rows READ rows CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)

public:
    explicit UsersState(QObject* parent = nullptr);

    RowModel* rows() { return &m_model; }
    // No user records (the owner's own row does not count).
    bool empty() const { return m_users == 0; }
    QString emptyText() const { return UserRows::emptyText(); }

    Q_INVOKABLE void load();
    // A tapped row: the editor when the viewer may change it, else the note why not.
    Q_INVOKABLE void open(int row);
    Q_INVOKABLE void newUser();

signals:
    void changed();

private:
    void openEditor(const QVariantMap& properties);

    RowModel m_model;
    std::vector<UserRows::Row> m_rows;
    int m_users = 0;
};
