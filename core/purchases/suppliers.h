// The supplier edit dialog's fields and save.
#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "store/record.h"

struct SupplierForm {
    std::optional<std::int64_t> id;  // set when editing
    QString name, phone, gstin, address;

    // The fields of a supplier as read (with `id`); empty for a new one.
    static SupplierForm from(const std::optional<Record>& supplier);

    // Stores the supplier with its texts trimmed and the GSTIN in capitals, and returns the
    // key; a name that is empty after trimming stores nothing.
    std::optional<std::int64_t> save() const;
};
