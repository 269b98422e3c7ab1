// The start sequence in its one order.
#include "app/start.h"

#include "backup/vault.h"
#include "online/sync.h"
#include "store/bin.h"
#include "store/db.h"

namespace Start {

Steps& steps() {
    static Steps s{
        .dataFolder = [] { Vault::start(); },
        .purgeBin = [] { Db::purgeBin(); },
        .sync = [] { Sync::start(); },
    };
    return s;
}

void run(const QString& databasePath) {
    if (databasePath.isEmpty())
        Db::init();
    else
        Db::init(databasePath);
    const Steps& s = steps();
    for (const auto* step : {&s.dataFolder, &s.purgeBin, &s.sync})
        if (*step) (*step)();
}

}  // namespace Start
