// Users list rows: texts and icons by role, and which rows the viewer may open.
#include "admin/user_rows.h"

#include "store/db.h"
#include "users/auth.h"
#include "users/user_rules.h"

namespace UserRows {

namespace {

// Builds the users list for the logged-in viewer. The stored role picks the subtitle and icon, and
// Auth decides whether the viewer may edit the row. rows() puts the owner's row first for an
// owner-level viewer, then adds one row per stored user. tapRefusal() later reads the flags set
// here.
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

Row rowFor(const Record& user) {
    Row row;
    row.user = user;
    const QString role = textField(user, "role");
    row.title = textField(user, "name") + QStringLiteral(" (") + textField(user, "username") +
                QLatin1Char(')');
    // Set before the subtitle, which reads it: a disabled admin gets "Admin - full access  •
    // DISABLED".
    row.grey = !UserRules::isActive(user);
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
        // This row has no stored record behind it, so code that needs an id must check ownerRow
        // first.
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
    // No refusal does not by itself mean the row opens: the owner's row also returns none, and
    // UsersState::open() stops it separately.
    if (row.ownerRow || row.editable) return std::nullopt;
    return QStringLiteral("Only the owner can change an admin");
}

QString emptyText() {
    return QStringLiteral("No users yet. Press + to add one.");
}

}  // namespace UserRows
