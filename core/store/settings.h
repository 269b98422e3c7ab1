// The shop settings: built-in defaults overlaid by the stored meta record "settings".
#pragma once

#include <optional>

#include <QByteArray>

#include "store/record.h"

namespace Db {

// The defaults of the 26 settings keys, in their order; shop details from the build settings.
Record defaultSettings();

// The current settings; never null once the database is open.
const Record& settings();

// Defaults merged with the stored record; a stored record without `gstFilled` gets the shop
// details it lacks filled in once.
void loadSettings();

// Merges the patch into the settings, stores the whole map and journals it, in one transaction.
void saveSettings(const Record& patch);

// The logo to print and show: the stored one, else the built-in one, or none.
std::optional<QByteArray> logoBytes();

// Back to the defaults in memory (opening a database file does this).
void resetSettings();

}  // namespace Db
