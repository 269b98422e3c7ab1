// Runs zelmar-cli commands in the test process and keeps what they wrote.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "db_commands.h"

struct CliRun {
    int code;
    std::string out;
    std::string err;
};

inline CliRun zelmarCli(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int code = cli::run(args, out, err);
    return {code, out.str(), err.str()};
}
