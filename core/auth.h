// Who is logged in. The account rules build on this holder.
#pragma once

#include <optional>

#include <QString>

#include "record.h"

namespace Auth {

// The logged-in user as a record with `id`, or none while nobody is logged in.
const std::optional<Record>& user();
void setUser(std::optional<Record> user);

// The current user's display name: `name`, else `username`, else "". Only a missing value falls
// through; an empty name stays empty.
QString name();

}  // namespace Auth
