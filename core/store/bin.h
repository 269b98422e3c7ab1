// Recycle-bin entries: every deletion first copies its records into one entry of the store
// "trash", where it waits 30 days.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QString>

#include "store/db.h"

namespace Db {

// Writes one bin entry holding copies of the records (skipping trash and missing ones),
// inside the caller's transaction; the caller then deletes the records itself.
void _toBin(Txn& txn, const std::vector<std::pair<Store, std::int64_t>>& pairs);

// The one-line label of an entry whose first record is `record` of store `kind`, with `extra`
// further records in it.
QString binLabel(const Txn& txn, const std::string& kind, const Record& record, std::int64_t extra);

// Numbers in labels: 250.0 reads 250, 99.5 stays 99.5; anything else is empty.
QString labelNumber(const Record& value);

// All entries with their `id`, newest first.
std::vector<Record> binList();

// Deletes one entry, or every entry when no id is given, in one transaction.
void deleteFromBin(std::optional<std::int64_t> id);

// Deletes the entries older than 30 days.
void purgeBin();

}  // namespace Db
