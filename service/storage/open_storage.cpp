// Picks the storage back-end by the form of its URL.
#include "sqlite/sqlite_storage.h"
#include "storage.h"

#ifndef ZELMAR_WITH_POSTGRES
#error "ZELMAR_WITH_POSTGRES must be 1 or 0: whether the service is built with PostgreSQL"
#endif
#if ZELMAR_WITH_POSTGRES
#include "postgres/postgres_storage.h"
#endif

namespace service {

// Chooses the back-end by the URL's prefix and hands the caller ownership of it: "sqlite:shop.db"
// opens the path shop.db, while a PostgreSQL URL is passed on whole. Any other form ends in a
// StorageError.
std::unique_ptr<Storage> open_storage(const std::string& url) {
    const std::string sqlite = "sqlite:";
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    if (url.rfind(sqlite, 0) == 0) {
        const std::string path = url.substr(sqlite.size());
        if (path.empty()) throw StorageError("The sqlite: address needs a file path.");
        return openSqlite(path);
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
#if ZELMAR_WITH_POSTGRES
        return openPostgres(url);
#else
        throw StorageError("This service was built without PostgreSQL; use sqlite:PATH.");
#endif
    }
    throw StorageError("Unknown database address; use sqlite:PATH or postgresql://...");
}

}  // namespace service
