// The user editor's state: a working copy of one user record (or a new staff user), what the
// editor shows and enables for the logged-in viewer, saving through Auth and deleting to the
// recycle bin.
#pragma once

#include <optional>

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "admin/row_model.h"
#include "store/record.h"

class UserEditorState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString passwordCaption READ passwordCaption NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY changed)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY changed)
    Q_PROPERTY(bool showDelete READ showDelete NOTIFY changed)
    Q_PROPERTY(bool showRoleChoice READ showRoleChoice NOTIFY changed)
    Q_PROPERTY(bool showActiveSwitch READ showActiveSwitch NOTIFY changed)
    Q_PROPERTY(bool showPermissions READ showPermissions NOTIFY changed)
    Q_PROPERTY(bool permissionsEnabled READ permissionsEnabled NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // The stored user to edit by id; 0 (the default) is a new user.
    Q_PROPERTY(int userId READ userId WRITE setUserId NOTIFY changed)
    // One row per permission key (key, title = label, checked), in the editor's order.
    Q_PROPERTY(RowModel* permissions READ permissions CONSTANT)

public:
    // Starts as a new staff user who may sell and keep stock.
    explicit UserEditorState(QObject* parent = nullptr);

    // Edits a copy of the stored record; the store changes only on save() or remove().
    void edit(const Record& user);
    int userId() const;
    void setUserId(int id);
    RowModel* permissions() { return &m_permissions; }
    const Record& copy() const { return m_copy; }

    QString title() const;
    QString passwordCaption() const;
    // The fields' starting texts; save() takes what they hold then.
    QString name() const;
    QString username() const;
    QString role() const;
    void setRole(const QString& role);
    bool active() const;
    void setActive(bool active);

    // Never on a new user, one's own record or the owner-level one.
    bool showDelete() const;
    bool showRoleChoice() const;
    bool showActiveSwitch() const;
    // The permission boxes, or the note that an admin has everything.
    bool showPermissions() const;
    bool permissionsEnabled() const;
    QString error() const { return m_error; }

    Q_INVOKABLE bool permission(const QString& key) const;
    Q_INVOKABLE void setPermission(const QString& key, bool granted);

    // Name trimmed, user ID as typed; false with error() telling why when it is not saved.
    // The entered values stay in the copy for correction.
    Q_INVOKABLE bool save(const QString& name, const QString& username, const QString& password);

    QString deleteTitle() const;
    QString deleteQuestion() const;
    // Moves the record to the recycle bin, only where the editor offers deleting.
    Q_INVOKABLE void remove();
    // The delete button: the question, then remove() and the editor closes on "Yes".
    Q_INVOKABLE void askRemove();

signals:
    void changed();

private:
    void fillPermissions();

    RowModel m_permissions;
    Record m_copy;
    QString m_error;
};
