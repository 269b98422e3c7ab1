// The login and lock screens' states: shop name, the new-device section, the lock flag's life.
#include "login/login_state.h"
#include "login/email_states.h"
#include "login/lock_state.h"

#include <QSignalSpy>

#include "app_state.h"
#include "kit/shell.h"
#include "store/settings.h"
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

TEST_F(LoginStateTest, EnterWithAnEmptyUserIdSaysUserNotFound) {
    LoginState login;
    QSignalSpy changes(&login, &LoginState::changed);
    login.setPassword(QStringLiteral("anything"));
    login.login();
    EXPECT_EQ(login.error(), QStringLiteral("User not found"));
    EXPECT_FALSE(login.busy());
    EXPECT_FALSE(changes.isEmpty());
}

TEST_F(LoginStateTest, DesktopShowsNoFingerprintButton) {
    LoginState login;
    login.setFirstOpen(false);
    login.start();
    EXPECT_EQ(login.fingerprintButton(), QString());
    EXPECT_FALSE(LockState().fingerprintAvailable());
}

struct AfterLoginCase {
    const char* email;  // "" for an owner without a recovery address
    const char* opened;
};

class AfterLogin : public FreshDb, public ::testing::WithParamInterface<AfterLoginCase> {};

TEST_P(AfterLogin, GoesHomeThroughTheRecoveryEmailWhenThereIsNoAddress) {
    if (*GetParam().email) {
        Record patch = Record::object();
        patch["ownerEmail"] = GetParam().email;
        Db::saveSettings(patch);
    }
    Shell::instance().setNavigatorReady(true);
    QSignalSpy pushes(&Shell::instance(), &Shell::pushRequested);
    QSignalSpy replaces(&Shell::instance(), &Shell::replaceRequested);
    LoginState login;
    login.setUserId(QStringLiteral("tamsel"));
    login.setPassword(QStringLiteral("zelmar1234"));
    login.login();
    EXPECT_EQ(login.error(), QString());
    EXPECT_EQ(login.password(), QString()) << "the password field is cleared";
    const QUrl opened = Shell::screenUrl(QString::fromUtf8(GetParam().opened));
    if (pushes.isEmpty()) {
        ASSERT_EQ(replaces.count(), 1);
        EXPECT_EQ(replaces.at(0).at(1).toUrl(), opened);
    } else {
        EXPECT_EQ(pushes.at(0).at(1).toUrl(), opened);
        EXPECT_TRUE(replaces.isEmpty());
        // "Later" closes the recovery screen: then the home screen replaces the login.
        Shell::instance().pageClosed(pushes.at(0).at(0).toInt(), QVariant());
        ASSERT_EQ(replaces.count(), 1);
        EXPECT_EQ(replaces.at(0).at(1).toUrl(), Shell::screenUrl(QStringLiteral("HomeScreen")));
    }
    Shell::instance().setNavigatorReady(false);
}

INSTANTIATE_TEST_SUITE_P(Owner, AfterLogin,
                         ::testing::Values(AfterLoginCase{"", "RecoveryEmailScreen"},
                                           AfterLoginCase{"tamsel@example.com", "HomeScreen"}));

TEST_F(LoginStateTest, LockOpensOnlyWithTheRightPassword) {
    ASSERT_EQ(Auth::login(QStringLiteral("tamsel"), QStringLiteral("zelmar1234")), std::nullopt);
    Shell::instance().setNavigatorReady(true);
    ASSERT_TRUE(Shell::instance().openLock());
    QSignalSpy closes(&Shell::instance(), &Shell::closeRequested);
    {
        LockState lock;
        lock.setPassword(QStringLiteral("wrong"));
        lock.open();
        EXPECT_EQ(lock.error(), QStringLiteral("Wrong password"));
        EXPECT_FALSE(lock.busy());
        EXPECT_TRUE(closes.isEmpty());
        lock.setPassword(QStringLiteral("zelmar1234"));
        lock.open();
        ASSERT_EQ(closes.count(), 1);
        EXPECT_TRUE(closes.at(0).at(1).toBool()) << "a lock close, not a page close";
    }
    Shell::instance().setNavigatorReady(false);
}

TEST_F(LoginStateTest, ForgotPasswordAsksForAUserIdFirst) {
    ForgotPasswordState forgot;
    forgot.begin(QStringLiteral("  "));
    EXPECT_EQ(forgot.userId(), QString());
    forgot.main();
    EXPECT_EQ(forgot.error(), QStringLiteral("Enter your user ID"));
    EXPECT_FALSE(forgot.stepTwo());
    EXPECT_EQ(forgot.mainButton(), QStringLiteral("Send code"));
    forgot.setUserId(QStringLiteral("nobody"));
    forgot.main();
    EXPECT_EQ(forgot.error(),
              QStringLiteral("No email is saved for this user on this device. Ask the owner or "
                             "an admin to set a new password for you (menu > Users)."));
}

TEST_F(LoginStateTest, RecoveryEmailRefusesABadAddressAndLaterCloses) {
    Shell::instance().setNavigatorReady(true);
    QSignalSpy closes(&Shell::instance(), &Shell::closeRequested);
    RecoveryEmailState recovery;
    EXPECT_EQ(recovery.heading(), QStringLiteral("Add your email"));
    recovery.setAddress(QStringLiteral("meena@shop"));
    recovery.main();
    EXPECT_EQ(recovery.error(), QStringLiteral("Enter a correct email address"));
    EXPECT_FALSE(recovery.stepTwo());
    EXPECT_TRUE(closes.isEmpty());
    recovery.later();
    EXPECT_EQ(closes.count(), 1);
    Shell::instance().setNavigatorReady(false);
}

}  // namespace
