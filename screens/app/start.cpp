// The start sequence in its one order, at once or with the open on a worker thread.
#include "app/start.h"

#include <QCoreApplication>
#include <QThread>

#include "backup/vault.h"
#include "home/catalogue.h"
#include "online/sync.h"
#include "store/bin.h"
#include "store/db.h"

namespace Start {

namespace {

void openDatabase(const QString& databasePath) {
    if (databasePath.isEmpty())
        Db::openForStart(Db::defaultPath());
    else
        Db::openForStart(databasePath);
}

void runSteps() {
    const Steps& s = steps();
    for (const auto* step : {&s.dataFolder, &s.purgeBin, &s.sync})
        if (*step) (*step)();
}

}  // namespace

Steps& steps() {
    static Steps s{
        .dataFolder = [] { Vault::start(); },
        .purgeBin = [] { Db::purgeBin(); },
        .sync = [] { Sync::start(); },
        .readAhead = [] { Catalogue::readAhead(); },
    };
    return s;
}

void run(const QString& databasePath) {
    Db::readBuiltinLogo();
    openDatabase(databasePath);
    runSteps();
}

Opening& opening() {
    static Opening o;
    return o;
}

void begin(const QString& databasePath, std::function<void(std::exception_ptr)> onFailure) {
    Opening& o = opening();
    o.started();
    Db::readBuiltinLogo();
    // Made here, so that it belongs to this thread: the open resets it.
    Db::tick();
    auto failure = std::make_shared<std::exception_ptr>();
    QThread* worker = QThread::create([databasePath, failure, ahead = steps().readAhead] {
        try {
            openDatabase(databasePath);
        } catch (...) {
            *failure = std::current_exception();
            return;
        }
        if (ahead) ahead();
    });
    // The thread's end reaches this thread through its event loop, after everything the
    // worker wrote to the store.
    QObject::connect(worker, &QThread::finished, &o,
                     [worker, failure, onFailure = std::move(onFailure)] {
                         worker->deleteLater();
                         std::exception_ptr error = *failure;
                         if (!error) {
                             try {
                                 runSteps();
                             } catch (...) {
                                 error = std::current_exception();
                             }
                         }
                         if (error) {
                             if (onFailure) onFailure(error);
                             return;
                         }
                         opening().settle();
                     });
    worker->start();
}

}  // namespace Start
