// The login and lock screens' states: shop name, the new-device section, the lock flag's life.
#include "login_state.h"
#include "lock_state.h"

#include <QSignalSpy>

#include "app_state.h"
#include "settings.h"
#include "shell.h"
#include "test_support.h"

namespace {

using LoginStateTest = FreshDb;

struct ShopNameCase {
    Record stored;
    const char* shown;
};

class ShopName : public FreshDb, public ::testing::WithParamInterface<ShopNameCase> {};

TEST_P(ShopName, IsTheSettingTrimmedOrShop) {
    Record patch = Record::object();
    patch["shopName"] = GetParam().stored;
    Db::saveSettings(patch);
    EXPECT_EQ(LoginState().shopName(), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Settings, ShopName,
                         ::testing::Values(ShopNameCase{"  Meena Fashions ", "Meena Fashions"},
                                           ShopNameCase{"", "Shop"}, ShopNameCase{"   ", "Shop"},
                                           ShopNameCase{nullptr, "Shop"}));

TEST_F(LoginStateTest, NewDeviceSectionOnlyBeforeJoiningSync) {
    EXPECT_TRUE(LoginState().showNewDevice());
    joinAs(3);
    EXPECT_FALSE(LoginState().showNewDevice());
}

TEST_F(LoginStateTest, LockFlagLivesAsLongAsTheLockScreen) {
    AppState::setLockShowing(false);
    {
        LockState lock;
        EXPECT_TRUE(AppState::lockShowing());
    }
    EXPECT_FALSE(AppState::lockShowing());
}

TEST_F(LoginStateTest, LoggingOutFromTheLockLeavesOnlyANewLoginScreen) {
    Record user = Record::object();
    user["id"] = 4;
    user["name"] = "Meena";
    Auth::setUser(user);
    Shell::instance().setNavigatorReady(true);
    QSignalSpy resets(&Shell::instance(), &Shell::resetRequested);
    {
        LockState lock;
        EXPECT_EQ(lock.loggedInAs(), QStringLiteral("Logged in as Meena"));
        lock.logOut();
    }
    Shell::instance().setNavigatorReady(false);
    EXPECT_FALSE(Auth::user());
    ASSERT_EQ(resets.count(), 1);
    EXPECT_EQ(resets.at(0).at(1).toUrl(), Shell::screenUrl(QStringLiteral("LoginScreen")));
    EXPECT_FALSE(resets.at(0).at(2).toMap().value(QStringLiteral("firstOpen")).toBool());
}

}  // namespace
