// Room in a record map before it is filled. A map's member list copies every value each time it
// grows (the names are const, so members can't move), which for a bill with its lines is a deep
// copy at every doubling: code that builds or copies a big map makes room in it first.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/record.h"

using Members = std::vector<std::pair<const std::string, Record>>;

inline Members& membersOf(Record& map) {
    return static_cast<Members&>(map.get_ref<Record::object_t&>());
}

// An empty map with room for `members` members.
Record mapWithRoom(std::size_t members);
// A copy of a value; of a map, without the member `without` and with room for `more` members.
Record copyWithRoom(const Record& value, std::size_t more, std::string_view without = {});
