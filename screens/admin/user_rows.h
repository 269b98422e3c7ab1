// The rows of the users list as the logged-in viewer sees them: the owner's row, then every
// user with a title, a subtitle, an icon, and whether a tap opens the editor.
#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "store/record.h"

namespace UserRows {

enum class Icon { Shield, AdminBadge, Person };

struct Row {
    Record user;  // the stored record; empty for the owner's row
    QString title;
    QString subtitle;
    Icon icon = Icon::Person;
    bool grey = false;      // the account is disabled
    bool ownerRow = false;  // the built-in owner: shown, never opened
    bool editable = false;  // a pencil when true, else a lock
};

// The owner's row first (only the owner sees it), then every user by login ID.
std::vector<Row> rows();
// "Meena (meena)", "Staff  •  DISABLED", the role's icon.
Row rowFor(const Record& user);
// Why a tapped row does not open, or none when it opens (the owner's row does nothing).
std::optional<QString> tapRefusal(const Row& row);
QString emptyText();

}  // namespace UserRows
