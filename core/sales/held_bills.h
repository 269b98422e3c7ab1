// Held bills: bills being made that the counter parks to serve another customer first, and
// brings back later. They are kept on this device alone (a meta record of the record store,
// which sync never sends and backups never carry), survive a restart, hold no bill number and
// count in no report until they are saved as bills.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "sales/bill_draft.h"
#include "store/record.h"

namespace HeldBills {

struct Entry {
    std::int64_t id = 0;
    QString heldAt;  // ISO-8601 local date-time
    Record inputs;   // BillDraft::inputs()
};

// Newest first.
std::vector<Entry> list();
std::optional<Entry> find(std::int64_t id);
// Keeps the draft's inputs under a new id, in place of the entry `replacing` when given (a
// bill brought back and held again). Throws UserError "Add an item first" without lines.
std::int64_t hold(const BillDraft& draft, std::optional<std::int64_t> replacing = std::nullopt);
// Removes the entry; one already gone changes nothing.
void discard(std::int64_t id);

}  // namespace HeldBills
