// Picks the storage back-end by the form of its URL.
#include "postgres/postgres_storage.h"
#include "sqlite/sqlite_storage.h"
#include "storage.h"

namespace service {

std::unique_ptr<Storage> open_storage(const std::string& url) {
    const std::string sqlite = "sqlite:";
    if (url.rfind(sqlite, 0) == 0) {
        const std::string path = url.substr(sqlite.size());
        if (path.empty()) throw StorageError("The sqlite: address needs a file path.");
        return openSqlite(path);
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
        return openPostgres(url);
    throw StorageError("Unknown database address; use sqlite:PATH or postgresql://...");
}

}  // namespace service
