// The Google Sheet backup: the backup document as raw text plus readable tables, sent to the
// Apps Script web app that the shop deploys in its own Sheet, and fetched back for a restore.
#pragma once

#include <vector>

#include <QCoroTask>
#include <QString>

#include "backup/backup.h"
#include "errors.h"
#include "store/record.h"

namespace Backup {

// One table cell: none becomes "", numbers and true/false stay, anything else becomes its text,
// and a text that the Sheet would take for a formula gets a "'" in front.
Record _cell(const Record& value);

// The titles row, then each row cut or filled with "" to exactly as many cells as titles.
Record _table(const std::vector<const char*>& titles, const std::vector<Record>& rows);

// Sales, SaleItems, Purchases, PurchaseItems, Expenses, GeneralPurchases, Stock and Suppliers of
// a backup document, each a list of rows with the column titles first.
Record readableTables(const Record& document);

// Sends the document (without the sheet secret) and its tables to the web app; throws UserError.
QCoro::Task<> toSheet();
// Fetches the raw text back and imports it, keeping this device's address and secret; the reply
// is parsed and imported on worker threads.
QCoro::Task<> restoreFromSheet(Db::Progress progress = {});
// toSheet when a Sheet is set and 24 hours have passed since the last backup; never throws.
QCoro::Task<> autoBackupIfDue();

// The Apps Script text the shop pastes into its Sheet, with the secret still a placeholder.
QString scriptText();
// The placeholder in scriptText that the shop replaces with its secret word.
inline constexpr const char* scriptSecretPlaceholder = "PUT-YOUR-SECRET-WORD-HERE";

}  // namespace Backup
