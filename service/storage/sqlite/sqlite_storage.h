// The SQLite back-end of the service's storage.
#pragma once

#include <memory>
#include <string>

#include "storage.h"

namespace service {

// Opens or creates the database file. Throws StorageError.
std::unique_ptr<Storage> openSqlite(const std::string& path);

}  // namespace service
