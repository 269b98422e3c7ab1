// LiveReload: each tick reloads while the state lives, and nothing after it is gone.
#include "kit/live_reload.h"

#include <memory>

#include "test_support.h"

namespace {

using LiveReloadTest = FreshDb;

TEST_F(LiveReloadTest, EachTickReloadsOnce) {
    QObject state;
    int loads = 0;
    new LiveReload(&state, [&] { ++loads; });
    Db::tick().raise();
    Db::tick().raise();
    EXPECT_EQ(loads, 2);
}

TEST_F(LiveReloadTest, NoReloadAfterTheStateIsGone) {
    int loads = 0;
    {
        // The inner scope ends the state's life before the tick is raised, while the counter
        // outside it can still be read.
        QObject state;
        new LiveReload(&state, [&] { ++loads; });
    }
    Db::tick().raise();
    EXPECT_EQ(loads, 0);
}

TEST_F(LiveReloadTest, ATickDuringAReloadStartsAnother) {
    QObject state;
    int loads = 0;
    new LiveReload(&state, [&] {
        // The count goes up before the nested tick, so the second reload sees 2 and raises
        // nothing; without the condition each reload would start another without end.
        if (++loads == 1) Db::tick().raise();
    });
    Db::tick().raise();
    EXPECT_EQ(loads, 2);
}

}  // namespace
