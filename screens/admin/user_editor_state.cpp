// User editor: the working copy, the viewer's limits from UserRules, and the writes.
#include "admin/user_editor_state.h"

#include <exception>

#include <QPointer>

#include "errors.h"
#include "kit/shell.h"
#include "store/db.h"
#include "users/auth.h"
#include "users/user_rules.h"

// Holds one user record as a working copy and answers from it what the editor shows and allows.
// Setters change the copy and emit changed(), which also rebuilds the permission rows through the
// connection made here. The store is written only by save(), through Auth, and by remove().
// Loading a stored user replaces the whole copy, so the new staff user set up here lasts only
// until then.
UserEditorState::UserEditorState(QObject* parent) : QObject(parent) {
    m_copy = Record::object();
    m_copy["role"] = "staff";
    m_copy["active"] = true;
    m_copy["perms"] = {{"sale", true}, {"stock", true}};
    // Called directly because the connection below does not exist yet and nothing has emitted
    // changed().
    fillPermissions();
    connect(this, &UserEditorState::changed, this, &UserEditorState::fillPermissions);
}

void UserEditorState::fillPermissions() {
    std::vector<RowModel::Row> rows;
    for (const Auth::Permission& p : Auth::permissions()) {
        RowModel::Row row;
        row.key = QString::fromLatin1(p.key);
        row.title = QString::fromUtf8(p.label);
        row.checked = permission(row.key);
        // The same for each row: the right to change permissions depends on the whole record, not
        // on the key.
        row.editable = permissionsEnabled();
        rows.push_back(std::move(row));
    }
    m_permissions.setRows(std::move(rows));
}

int UserEditorState::userId() const {
    // A missing id, or one that is not a whole number, gives 0, the value that stands for a new
    // user.
    return static_cast<int>(wholeNumber(m_copy.value("id", Record())).value_or(0));
}

void UserEditorState::setUserId(int id) {
    // Setting 0 on a fresh editor ends here and keeps the new user. An id that is not in the store
    // leaves the copy as it was.
    if (id == userId()) return;
    const auto stored = Db::get(Db::users, id);
    if (stored) edit(*stored);
}

void UserEditorState::edit(const Record& user) {
    if (!user.is_object()) return;
    m_copy = user;
    m_error.clear();
    emit changed();
}

QString UserEditorState::title() const {
    return UserRules::isNew(m_copy) ? QStringLiteral("New user") : QStringLiteral("Edit user");
}

QString UserEditorState::passwordCaption() const {
    return UserRules::isNew(m_copy) ? QStringLiteral("Password")
                                    : QStringLiteral("New password (blank = keep old)");
}

QString UserEditorState::name() const {
    return textField(m_copy, "name");
}

QString UserEditorState::username() const {
    return textField(m_copy, "username");
}

QString UserEditorState::role() const {
    return textField(m_copy, "role");
}

void UserEditorState::setRole(const QString& role) {
    // The role also decides whether the delete button and the permission boxes show, so a real
    // change must emit changed(). The permissions in the copy are left alone.
    if (this->role() == role) return;
    m_copy["role"] = utf8(role);
    emit changed();
}

bool UserEditorState::active() const {
    return UserRules::isActive(m_copy);
}

void UserEditorState::setActive(bool active) {
    // Compares the stored value, not active(), so a record without the entry gets it written out
    // even if active() already gives the same answer.
    if (m_copy.value("active", Record()) == active) return;
    m_copy["active"] = active;
    emit changed();
}

bool UserEditorState::showDelete() const {
    return !UserRules::isNew(m_copy) && !Auth::isOwnRecord(m_copy) &&
           role() != QLatin1String("super");
}

bool UserEditorState::showRoleChoice() const {
    return UserRules::mayChangeRole(m_copy);
}

bool UserEditorState::showActiveSwitch() const {
    return UserRules::mayChangeActive(m_copy);
}

bool UserEditorState::showPermissions() const {
    return role() != QLatin1String("admin");
}

bool UserEditorState::permissionsEnabled() const {
    return UserRules::mayChangePermissions(m_copy);
}

// A missing map, a missing key or a value other than true all count as not granted.
bool UserEditorState::permission(const QString& key) const {
    const auto perms = m_copy.find("perms");
    if (perms == m_copy.end() || !perms->is_object()) return false;
    const auto entry = perms->find(utf8(key));
    return entry != perms->end() && *entry == true;
}

void UserEditorState::setPermission(const QString& key, bool granted) {
    // The second test matters for a record without "perms": refusing "sale" there changes no
    // answer, yet the map is still created with "sale" set to false.
    if (permission(key) == granted && m_copy.contains("perms")) return;
    // A fresh map each time, so nothing that shares the old one sees the change.
    Record perms = Db::cloneMap(m_copy.value("perms", Record()));
    perms[utf8(key)] = granted;
    m_copy["perms"] = std::move(perms);
    emit changed();
}

// The name and user ID go into the copy first, so they survive a refusal. The password is never
// put there; it is only handed to Auth::saveUser. No refusal means saved, and an exception is
// turned into a refusal text so both kinds of failure end the same way.
bool UserEditorState::save(const QString& name, const QString& username, const QString& password) {
    m_copy["name"] = utf8(name.trimmed());
    m_copy["username"] = utf8(username);
    std::optional<QString> refusal;
    try {
        refusal = Auth::saveUser(m_copy, password);
    } catch (const std::exception& e) {
        refusal = failureText(e, QStringLiteral("Could not save the user. Try again."));
    }
    m_error = refusal.value_or(QString());
    emit changed();
    if (refusal) ui::toast(*refusal);
    return !refusal;
}

QString UserEditorState::deleteTitle() const {
    return QStringLiteral("Delete user?");
}

QString UserEditorState::deleteQuestion() const {
    return QStringLiteral("Delete ") + username() +
           QStringLiteral("? It stays in the Recycle Bin for 30 days.");
}

void UserEditorState::remove() {
    // Checked again here because QML can call remove() without going through askRemove().
    if (!showDelete()) return;
    const auto id = wholeNumber(m_copy.value("id", Record()));
    if (!id) return;
    try {
        Db::deleteRecord(Db::users, *id);
    } catch (const std::exception& e) {
        m_error = failureText(e, QStringLiteral("Could not delete the user. Try again."));
        emit changed();
    }
}

void UserEditorState::askRemove() {
    if (!showDelete()) return;
    // The editor may be gone by the time the question is answered, so the callback holds a guarded
    // pointer.
    QPointer<UserEditorState> self(this);
    ui::confirm(deleteTitle(), deleteQuestion(), [self](bool yes) {
        if (!self || !yes) return;
        self->remove();
        if (self->m_error.isEmpty()) Shell::instance().close();
    });
}
