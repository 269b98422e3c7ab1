// The admin tool's backup commands: the whole shop written to a backup file and read back.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cli {

// Exit codes: 0 done, 1 refused or failed (the message says why), 2 bad use.
int backupExport(const std::string& database, const std::string& file, std::ostream& out,
                 std::ostream& err);
int backupImport(const std::string& database, const std::string& file, std::ostream& out,
                 std::ostream& err);

// `backup export DB FILE.json` or `backup import DB FILE.json` (without the program name).
int runBackup(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace cli
