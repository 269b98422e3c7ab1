// zelmar-cli: admin and back-office commands over the shop's data.
#include <iostream>

#include <QCoreApplication>

#include "db_commands.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    return cli::run(args, std::cout, std::cerr);
}
