// Visibility and enablement rules of the user screens, and the guard that applies them on save.
#include "users/user_rules.h"

#include <set>
#include <string>

#include "store/db.h"
#include "users/auth.h"

namespace UserRules {

namespace {

QString roleOf(const Record& user) {
    return textField(user, "role");
}

bool effectiveActive(const Record& user) {
    const auto it = user.find("active");
    return it == user.end() || *it != false;
}

std::set<std::string> granted(const Record& user) {
    std::set<std::string> keys;
    const auto perms = user.find("perms");
    if (perms == user.end() || !perms->is_object()) return keys;
    for (auto it = perms->begin(); it != perms->end(); ++it)
        if (it.value() == true) keys.insert(it.key());
    return keys;
}

QString subtitleFor(const QString& role) {
    if (role == QLatin1String("super")) return QStringLiteral("Owner - full access");
    if (role == QLatin1String("admin")) return QStringLiteral("Admin - full access");
    return QStringLiteral("Staff");
}

Icon iconFor(const QString& role) {
    if (role == QLatin1String("super")) return Icon::Shield;
    if (role == QLatin1String("admin")) return Icon::AdminBadge;
    return Icon::Person;
}

}  // namespace

// --- the users list ---

Row rowFor(const Record& user) {
    Row row;
    row.user = user;
    const QString role = roleOf(user);
    row.title = textField(user, "name") + QStringLiteral(" (") + textField(user, "username") +
                QLatin1Char(')');
    row.grey = !effectiveActive(user);
    row.subtitle =
        subtitleFor(role) + (row.grey ? QStringLiteral("  \u2022  DISABLED") : QString());
    row.icon = iconFor(role);
    row.editable = Auth::canManage(user);
    return row;
}

std::vector<Row> rows() {
    std::vector<Row> list;
    if (Auth::isSuper()) {
        Row owner;
        owner.user = Record::object();
        owner.title = QString::fromLatin1(Auth::ownerUsername);
        owner.subtitle = subtitleFor(QStringLiteral("super"));
        owner.icon = Icon::Shield;
        owner.ownerRow = true;
        list.push_back(std::move(owner));
    }
    for (const Record& user : Db::all(Db::users, std::nullopt, {{"username"}}))
        list.push_back(rowFor(user));
    return list;
}

std::optional<QString> tapRefusal(const Row& row) {
    if (row.ownerRow || row.editable) return std::nullopt;
    return QStringLiteral("Only the owner can change an admin");
}

QString emptyText() {
    return QStringLiteral("No users yet. Press + to add one.");
}

// --- the user editor ---

bool isNew(const Record& copy) {
    return !copy.is_object() || !copy.contains("id");
}

QString editorTitle(const Record& copy) {
    return isNew(copy) ? QStringLiteral("New user") : QStringLiteral("Edit user");
}

QString passwordCaption(const Record& copy) {
    return isNew(copy) ? QStringLiteral("Password")
                       : QStringLiteral("New password (blank = keep old)");
}

bool showDelete(const Record& copy) {
    return !isNew(copy) && !Auth::isOwnRecord(copy) && roleOf(copy) != QLatin1String("super");
}

bool showRoleChoice(const Record& copy) {
    if (Auth::isOwnRecord(copy) || roleOf(copy) == QLatin1String("super")) return false;
    if (Auth::isSuper()) return true;
    return Auth::isAdmin() && isNew(copy);
}

bool showActiveSwitch(const Record& copy) {
    return !Auth::isOwnRecord(copy);
}

bool showPermissions(const Record& copy) {
    return roleOf(copy) != QLatin1String("admin");
}

// A staff user cannot widen his own access.
bool permissionsEnabled(const Record& copy) {
    return isNew(copy) || !Auth::isOwnRecord(copy) || Auth::isAdmin();
}

std::optional<QString> saveRefusal(const std::optional<Record>& stored, const Record& next) {
    const QString refused = QStringLiteral("You cannot make this change");
    if (!stored) {
        if (!Auth::can(QStringLiteral("users"))) return refused;
        const QString role = roleOf(next);
        const bool allowedRole =
            role == QLatin1String("staff") || (role == QLatin1String("admin") && Auth::isAdmin());
        return allowedRole ? std::nullopt : std::optional(refused);
    }
    if (!Auth::canManage(*stored)) return QStringLiteral("Only the owner can change an admin");
    if (roleOf(next) != roleOf(*stored) && !showRoleChoice(*stored)) return refused;
    if (effectiveActive(next) != effectiveActive(*stored) && !showActiveSwitch(*stored))
        return refused;
    if (granted(next) != granted(*stored) && !permissionsEnabled(*stored)) return refused;
    return std::nullopt;
}

// --- the editor's copy ---

UserDraft::UserDraft(const std::optional<Record>& record) {
    if (record && record->is_object()) {
        m_copy = *record;
        return;
    }
    m_copy = Record::object();
    m_copy["role"] = "staff";
    m_copy["active"] = true;
    m_copy["perms"] = {{"sale", true}, {"stock", true}};
}

QString UserDraft::nameText() const {
    return textField(m_copy, "name");
}

QString UserDraft::usernameText() const {
    return textField(m_copy, "username");
}

void UserDraft::setRole(const QString& role) {
    m_copy["role"] = utf8(role);
}

void UserDraft::setActive(bool active) {
    m_copy["active"] = active;
}

bool UserDraft::active() const {
    return effectiveActive(m_copy);
}

bool UserDraft::permission(const char* key) const {
    return granted(m_copy).count(key) > 0;
}

void UserDraft::setPermission(const char* key, bool on) {
    // A fresh map each time, so nothing that shares the old one sees the change.
    Record perms = Db::cloneMap(m_copy.value("perms", Record()));
    perms[key] = on;
    m_copy["perms"] = std::move(perms);
}

std::optional<QString> UserDraft::save(const QString& name, const QString& username,
                                       const QString& password) {
    m_copy["name"] = utf8(name.trimmed());
    m_copy["username"] = utf8(username);
    return Auth::saveUser(m_copy, password);
}

QString UserDraft::deleteTitle() const {
    return QStringLiteral("Delete user?");
}

QString UserDraft::deleteQuestion() const {
    return QStringLiteral("Delete ") + usernameText() +
           QStringLiteral("? It stays in the Recycle Bin for 30 days.");
}

void UserDraft::remove() {
    if (!showDelete(m_copy)) return;
    if (const auto id = wholeNumber(m_copy.value("id", Record()))) Db::deleteRecord(Db::users, *id);
}

}  // namespace UserRules
