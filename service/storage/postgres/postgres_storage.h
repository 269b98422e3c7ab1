// The PostgreSQL back-end of the service's storage, for many shops or several service processes.
#pragma once

#include <memory>
#include <string>

#include "storage.h"

namespace service {

// Connects with a libpq connection URL and creates the tables when missing. Throws StorageError.
std::unique_ptr<Storage> openPostgres(const std::string& url);

}  // namespace service
