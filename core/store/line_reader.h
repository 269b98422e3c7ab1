// What the line reader shares with the commit and the rewrite: the marker line, the store part
// of a line, and the indexed fields of a stored text. Private to core/store/.
#pragma once

#include <string>

#include "store/db_file.h"

namespace lines {

// The key of the marker line, in the default store, that opens a transaction of several lines.
inline constexpr const char* markerKey = "~txn";

// The part of a line between the key and the value: the store, when it is not the default one.
inline void appendStorePart(std::string& out, const std::string& store) {
    if (store.empty()) return;
    out += ",\"store\":";
    appendDump(out, store);
}
inline std::string storePart(const std::string& store) {
    std::string part;
    appendStorePart(part, store);
    return part;
}

// The values of the indexed fields (RecordFile::indexedFields(), in that order) in a stored text.
FieldValues fieldValuesOf(const StoredText& text);
// The same of the value itself, as a commit has it before its text is written.
FieldValues fieldValuesOfValue(const Record& value);

}  // namespace lines
