// The account-change limits that Auth::saveUser enforces and the user editor offers.
#include "users/user_rules.h"

#include <set>
#include <string>

#include "users/auth.h"

namespace UserRules {

namespace {

// Decides whether the logged-in user may make a change by comparing the record as stored with the
// record as it would be written. saveRefusal is the gate: it reads role, active state and
// permissions from both and asks the matching mayChange function where they differ. Nothing is
// kept between calls; the current user comes from Auth each time.
QString roleOf(const Record& user) {
    return textField(user, "role");
}

// Keeps the keys whose value is exactly true, so a permission set to false and an absent one
// compare as equal.
std::set<std::string> granted(const Record& user) {
    std::set<std::string> keys;
    const auto perms = user.find("perms");
    if (perms == user.end() || !perms->is_object()) return keys;
    for (auto it = perms->begin(); it != perms->end(); ++it)
        if (it.value() == true) keys.insert(it.key());
    return keys;
}

}  // namespace

bool isNew(const Record& user) {
    return !user.is_object() || !user.contains("id");
}

bool isActive(const Record& user) {
    const auto it = user.find("active");
    return it == user.end() || *it != false;
}

bool mayChangeRole(const Record& user) {
    if (Auth::isOwnRecord(user) || roleOf(user) == QLatin1String("super")) return false;
    if (Auth::isSuper()) return true;
    return Auth::isAdmin() && isNew(user);
}

bool mayChangeActive(const Record& user) {
    return !Auth::isOwnRecord(user);
}

bool mayChangePermissions(const Record& user) {
    return isNew(user) || !Auth::isOwnRecord(user) || Auth::isAdmin();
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
    // The rules are asked about the stored record, not next, so an altered id or role in next
    // cannot loosen them.
    if (roleOf(next) != roleOf(*stored) && !mayChangeRole(*stored)) return refused;
    if (isActive(next) != isActive(*stored) && !mayChangeActive(*stored)) return refused;
    if (granted(next) != granted(*stored) && !mayChangePermissions(*stored)) return refused;
    return std::nullopt;
}

}  // namespace UserRules
