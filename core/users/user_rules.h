// The limits on changing a user account: what the logged-in user may change on which record.
// The user editor offers only these changes, and Auth::saveUser refuses any other, so no caller
// can widen an account's access past them.
#pragma once

#include <optional>

#include <QString>

#include "store/record.h"

namespace UserRules {

// A record not yet stored: it has no `id`.
bool isNew(const Record& user);
// An account without `active` is enabled; only `active: false` disables it.
bool isActive(const Record& user);

// Whether the current user may change this record's role: never one's own or the owner-level
// one; the owner any other; an admin only while creating the user.
bool mayChangeRole(const Record& user);
// Whether the current user may enable or disable it: any record but one's own.
bool mayChangeActive(const Record& user);
// Whether the current user may change its permissions: a staff user cannot widen his own.
bool mayChangePermissions(const Record& user);

// Whether the current user may write `next` over `stored` (none for a new user). Returns the
// refusal, or none.
std::optional<QString> saveRefusal(const std::optional<Record>& stored, const Record& next);

}  // namespace UserRules
