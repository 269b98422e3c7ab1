// What the users list and the user editor show and enable for the logged-in viewer, and the
// editor's working copy of one user record.
#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "store/record.h"

namespace UserRules {

// --- the users list ----------------------------------------------------------------------------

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
Row rowFor(const Record& user);
// Why a tapped row does not open, or none when it opens (the owner's row does nothing).
std::optional<QString> tapRefusal(const Row& row);
QString emptyText();

// --- the user editor -------------------------------------------------------------------------

bool isNew(const Record& copy);
QString editorTitle(const Record& copy);
QString passwordCaption(const Record& copy);
bool showDelete(const Record& copy);
bool showRoleChoice(const Record& copy);
bool showActiveSwitch(const Record& copy);
// The permission boxes, or the note that an admin has everything.
bool showPermissions(const Record& copy);
bool permissionsEnabled(const Record& copy);

// Whether the current user may write `next` over `stored` (none for a new user): the same limits
// the editor puts on its controls. Returns the refusal, or none.
std::optional<QString> saveRefusal(const std::optional<Record>& stored, const Record& next);

// --- the editor's copy -----------------------------------------------------------------------

class UserDraft {
public:
    // A copy of the record to edit, or a new staff user.
    explicit UserDraft(const std::optional<Record>& record = std::nullopt);

    const Record& copy() const { return m_copy; }
    QString nameText() const;
    QString usernameText() const;

    void setRole(const QString& role);
    void setActive(bool active);
    bool active() const;
    bool permission(const char* key) const;
    void setPermission(const char* key, bool granted);

    // Name trimmed, user ID as typed; the message, or none when saved.
    std::optional<QString> save(const QString& name, const QString& username,
                                const QString& password);

    QString deleteTitle() const;
    QString deleteQuestion() const;
    // Moves the record to the recycle bin (only where the editor offers deleting).
    void remove();

private:
    Record m_copy;
};

}  // namespace UserRules
