// zelmar-db-holder: a process that holds a database file open for writing, as the program does,
// for the tests of one writer per file. It opens the file given as its argument and answers
// "open" (or "error: message" and exits 2), then takes one command per line on stdin:
//
//   bill    saves a bill and answers its number
//   quit    (or the end of stdin) ends the process
#include <iostream>
#include <string>

#include <QCoreApplication>

#include "errors.h"
#include "sales/sales.h"
#include "store/db.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: zelmar-db-holder FILE\n";
        return 2;
    }
    try {
        Db::init(QString::fromLocal8Bit(argv[1]));
    } catch (const OpenError& e) {
        std::cout << "error: " << e.what() << std::endl;
        return 2;
    }
    std::cout << "open" << std::endl;
    for (std::string command; std::getline(std::cin, command) && command != "quit";) {
        if (command != "bill") {
            std::cout << "error: unknown command" << std::endl;
            continue;
        }
        Record sale = Record::object();
        sale["date"] = "2025-03-05";
        sale["items"] = Record::array();
        sale["grandTotal"] = 100;
        std::cout << Db::saveSale(sale)["invoiceNo"].get<std::string>() << std::endl;
    }
    return 0;
}
