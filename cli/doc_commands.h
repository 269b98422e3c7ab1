// The back-office document commands of zelmar-cli: an invoice, labels, a period report or an
// e-way bill file made from a database file.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cli {

// True for the first words of the commands below.
bool isDocCommand(const std::string& word);

// Runs `invoice`, `labels`, `report`, `eway` or `gstr1` with their arguments. Exit codes: 0
// written, 1 the e-way check or the GSTR-1 bills found problems (nothing written), 2 could not run.
int runDocCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const char* const docUsage;

}  // namespace cli
