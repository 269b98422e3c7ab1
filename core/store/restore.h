// Bringing a recycle-bin entry back, with the stock effect of bills and purchases redone.
#pragma once

#include <cstdint>

#include "errors.h"

namespace Db {

// Restores every record of the entry (under its old key when that is free) and deletes the
// entry, in one transaction. Throws UserError when it can't; nothing changes then.
void restoreFromBin(std::int64_t id);

}  // namespace Db
