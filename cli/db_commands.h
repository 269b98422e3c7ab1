// The admin tool's database commands: stats, check and compact of a database file.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cli {

// Exit codes: 0 done (or sound), 1 problems found, 2 could not run (bad use, missing file).
int dbStats(const std::string& path, std::ostream& out, std::ostream& err);
int dbCheck(const std::string& path, std::ostream& out, std::ostream& err);
int dbCompact(const std::string& path, std::ostream& out, std::ostream& err);

// Runs `zelmar-cli ARGS...` (without the program name).
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace cli
