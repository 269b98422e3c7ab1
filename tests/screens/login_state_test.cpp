// The login and lock screens' states: the shop name, the new-device section, logging in by
// password and fingerprint, where each leads, and the lock's flag, password and fingerprint.
#include "login/login_state.h"
#include "login/lock_state.h"

#include <memory>

#include <QSignalSpy>

#include "app_state.h"
#include "auth_support.h"
#include "kit/shell.h"
#include "otp_support.h"
#include "store/settings.h"
#include "test_support.h"
#include "users/bio.h"

namespace {

using namespace auth_test;

// A platform prompt that answers as told and remembers what it was asked.
class FakePrompt final : public Bio::Prompt {
public:
    // The answer is fixed for the prompt's life: a test that needs another one sets a new prompt.
    FakePrompt(bool answer, QString* asked) : m_answer(answer), m_asked(asked) {}
    std::optional<QString> label() const override { return QStringLiteral("Face"); }
    QCoro::Task<bool> ask(QString reason) override {
        *m_asked = reason;
        // Nothing is awaited on the way, so the answer is there as soon as the coroutine has run.
        co_return m_answer;
    }

private:
    bool m_answer;
    // Not owned. It points at the fixture's m_asked, so the prompt must not be asked once the
    // fixture is gone.
    QString* m_asked;
};

class LoginStateTest : public FreshDb {
protected:
    // The prompt and the navigator flag are global and would outlast the test. They are put back
    // before the base class clears up, and the prompt must go while m_asked still lives.
    void TearDown() override {
        Bio::setPrompt(nullptr);
        Shell::instance().setNavigatorReady(false);
        FreshDb::TearDown();
    }
    void usePrompt(bool answer) { Bio::setPrompt(std::make_unique<FakePrompt>(answer, &m_asked)); }
    QString m_asked;
};

// Goes through the same setters and login() that a screen would use and reads the error straight
// after, so an empty result means the login was not refused. The state is the caller's, which lets
// one test make several tries on it.
QString loginWith(LoginState& login, const char* id, const QString& password) {
    login.setUserId(QString::fromUtf8(id));
    login.setPassword(password);
    login.login();
    return login.error();
}

struct ShopNameCase {
    // A Record and not a string, so that a case can also store null.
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

// The first case loses only its outer blanks and keeps the one between the words. Empty, blank and
// null settings all fall back to "Shop".
INSTANTIATE_TEST_SUITE_P(Settings, ShopName,
                         ::testing::Values(ShopNameCase{"  Meena Fashions ", "Meena Fashions"},
                                           ShopNameCase{"", "Shop"}, ShopNameCase{"   ", "Shop"},
                                           ShopNameCase{nullptr, "Shop"}));

TEST_F(LoginStateTest, NewDeviceSectionOnlyBeforeJoiningSync) {
    EXPECT_TRUE(LoginState().showNewDevice());
    // Each check makes its own LoginState, so the second one is built after the device has joined.
    joinAs(3);
    EXPECT_FALSE(LoginState().showNewDevice());
}

TEST_F(LoginStateTest, RefusalsShowAndStay) {
    LoginState login;
    QSignalSpy changes(&login, &LoginState::changed);
    EXPECT_EQ(loginWith(login, "", QStringLiteral("anything")), QStringLiteral("User not found"));
    EXPECT_FALSE(changes.isEmpty());
    EXPECT_EQ(loginWith(login, "tamsel", QStringLiteral("bad")), QStringLiteral("Wrong password"));
    EXPECT_FALSE(login.busy());
    EXPECT_EQ(login.password(), "bad") << "a refused password stays for correction";
    // With the wrong try above these make five for this user, so the next login is refused even
    // though its password is right.
    for (int i = 0; i < 4; ++i)
        loginWith(login, "tamsel", QStringLiteral("bad"));
    EXPECT_EQ(loginWith(login, "tamsel", ownerPassword),
              QStringLiteral("Too many wrong tries. Try again in 30 seconds."));
    EXPECT_FALSE(Auth::user());
}

TEST_F(LoginStateTest, DesktopOffersNoFingerprint) {
    // No prompt is set in this test, so the question is answered with false and both screens offer
    // nothing.
    EXPECT_FALSE(await(Bio::ask(QStringLiteral("Log in"))));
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

class AfterLogin : public LoginStateTest, public ::testing::WithParamInterface<AfterLoginCase> {};

TEST_P(AfterLogin, GoesHomeThroughTheRecoveryEmailWhenThereIsNoAddress) {
    // Tests the first character: for "" the setting is left untouched, which is the case of an
    // owner without an address.
    if (*GetParam().email) {
        Record patch = Record::object();
        patch["ownerEmail"] = GetParam().email;
        Db::saveSettings(patch);
    }
    Shell::instance().setNavigatorReady(true);
    // The spies must exist before the login, since they record only what is emitted after they are
    // made.
    QSignalSpy pushes(&Shell::instance(), &Shell::pushRequested);
    QSignalSpy replaces(&Shell::instance(), &Shell::replaceRequested);
    LoginState login;
    EXPECT_EQ(loginWith(login, "tamsel", ownerPassword), QString());
    EXPECT_EQ(login.password(), QString()) << "the password field is cleared";
    const QUrl opened = Shell::screenUrl(QString::fromUtf8(GetParam().opened));
    // A push means the recovery screen came first, otherwise the login was replaced at once. Both
    // branches compare with the expected screen, so a case that takes the wrong way fails on the
    // address.
    if (pushes.isEmpty()) {
        ASSERT_EQ(replaces.count(), 1);
        EXPECT_EQ(replaces.at(0).at(1).toUrl(), opened);
    } else {
        EXPECT_EQ(pushes.at(0).at(1).toUrl(), opened);
        // The login screen must still be there under the recovery screen; it is replaced only once
        // that page has closed.
        EXPECT_TRUE(replaces.isEmpty());
        // "Later" closes the recovery screen: then the home screen replaces the login.
        Shell::instance().pageClosed(pushes.at(0).at(0).toInt(), QVariant());
        ASSERT_EQ(replaces.count(), 1);
        EXPECT_EQ(replaces.at(0).at(1).toUrl(), Shell::screenUrl(QStringLiteral("HomeScreen")));
    }
}

INSTANTIATE_TEST_SUITE_P(Owner, AfterLogin,
                         ::testing::Values(AfterLoginCase{"", "RecoveryEmailScreen"},
                                           AfterLoginCase{"tamsel@example.com", "HomeScreen"}));

// Three stages: a prompt that fails, one that passes while no fingerprint login is stored, and one
// that passes with ravi's stored. The shop name changes in between to show both forms of the
// prompt's reason.
TEST_F(LoginStateTest, FingerprintLogin) {
    Db::saveSettings({{"shopName", ""}});
    usePrompt(false);
    LoginState login;
    login.setFirstOpen(false);
    login.start();
    // The word in brackets is the label of the fake prompt.
    EXPECT_EQ(login.fingerprintButton(), QStringLiteral("Login with fingerprint (Face)"));
    // A failed or cancelled prompt changes nothing.
    await(login.runFingerprint());
    EXPECT_EQ(m_asked, "Log in to the shop");
    EXPECT_EQ(login.error(), QString());
    EXPECT_FALSE(login.busy());

    // The new prompt reaches the login state that is already there, because it is looked up in Bio
    // and not kept by the state.
    usePrompt(true);
    await(login.runFingerprint());
    EXPECT_EQ(login.error(),
              QStringLiteral("Fingerprint login is off. Log in with your password."));
    EXPECT_EQ(login.fingerprintButton(), QString()) << "the button goes";
    EXPECT_FALSE(Auth::user());

    const auto id = addUser("ravi", QStringLiteral("ravi-pass"), "staff", {{"email", "r@x.in"}});
    Db::transaction([&](Db::Txn& txn) {
        // The entry ties the fingerprint to one user: the id says who is logged in, and the hash
        // is the one stored for that user at this moment.
        Db::putMeta(txn, "bio", {{"id", id}, {"hash", storedUser(id)["hash"]}});
    });
    Db::saveSettings({{"shopName", " Zelmar "}});
    Shell::instance().setNavigatorReady(true);
    QSignalSpy replaces(&Shell::instance(), &Shell::replaceRequested);
    // A new state is needed, as the first one dropped its button after the refusal.
    LoginState again;
    again.setFirstOpen(false);
    again.start();
    await(again.runFingerprint());
    EXPECT_EQ(m_asked, "Log in to Zelmar");
    EXPECT_EQ(Auth::name(), "Name of ravi");
    ASSERT_EQ(replaces.count(), 1) << "ravi has an address: straight home";
    EXPECT_EQ(replaces.at(0).at(1).toUrl(), Shell::screenUrl(QStringLiteral("HomeScreen")));
}

TEST_F(LoginStateTest, LockFlagLivesAsLongAsTheLockScreen) {
    // The flag is global, so it is set to a known value first; otherwise the check inside the
    // scope could pass on a leftover.
    AppState::setLockShowing(false);
    {
        LockState lock;
        EXPECT_TRUE(AppState::lockShowing());
    }
    EXPECT_FALSE(AppState::lockShowing());
}

TEST_F(LoginStateTest, LockOpensOnlyWithTheSameUsersPassword) {
    actAs(addUser("ravi", QStringLiteral("ravi-pass")));
    Shell::instance().setNavigatorReady(true);
    ASSERT_TRUE(Shell::instance().openLock());
    // Made after the lock was opened, so the spy counts only what the lock state itself asks for.
    QSignalSpy closes(&Shell::instance(), &Shell::closeRequested);
    LockState lock;
    EXPECT_EQ(lock.loggedInAs(), QStringLiteral("Logged in as Name of ravi"));
    lock.setPassword(QStringLiteral("wrong"));
    lock.open();
    EXPECT_EQ(lock.error(), QStringLiteral("Wrong password"));
    EXPECT_FALSE(lock.busy());
    await(lock.runFingerprint());
    // Covers both tries so far, the wrong password and the fingerprint without a prompt.
    EXPECT_TRUE(closes.isEmpty()) << "the desktop's prompt never passes";

    lock.setPassword(QStringLiteral("ravi-pass"));
    lock.open();
    ASSERT_EQ(closes.count(), 1);
    EXPECT_TRUE(closes.at(0).at(1).toBool()) << "a lock close, not a page close";
    EXPECT_TRUE(Auth::user()) << "the same user goes on";
}

TEST_F(LoginStateTest, LockWaitsAfterWrongTriesAndTheFingerprintStillOpens) {
    actAsOwner();
    Shell::instance().setNavigatorReady(true);
    ASSERT_TRUE(Shell::instance().openLock());
    QSignalSpy closes(&Shell::instance(), &Shell::closeRequested);
    LockState lock;
    lock.setPassword(QStringLiteral("wrong"));
    // The password stays set between the calls, so each open() is another wrong try; the sixth,
    // with the right password, meets the wait.
    for (int i = 0; i < 5; ++i)
        lock.open();
    lock.setPassword(ownerPassword);
    lock.open();
    EXPECT_EQ(lock.error(), QStringLiteral("Too many wrong tries. Try again in 30 seconds."));
    EXPECT_TRUE(closes.isEmpty());

    usePrompt(true);
    // The wait holds back passwords only, so this second lock opens by fingerprint while it still
    // runs. The spy listens to the Shell and would catch a close from either lock.
    LockState withPrompt;
    EXPECT_TRUE(withPrompt.fingerprintAvailable());
    await(withPrompt.runFingerprint());
    EXPECT_EQ(m_asked, "Open Tamsel's session");
    ASSERT_EQ(closes.count(), 1);
    EXPECT_TRUE(closes.at(0).at(1).toBool());
}

TEST_F(LoginStateTest, LoggingOutFromTheLockLeavesOnlyANewLoginScreen) {
    // This user is made by hand and not saved, so the name on the lock must come from the
    // logged-in record and not from the database.
    Record user = Record::object();
    user["id"] = 4;
    user["name"] = "Meena";
    Auth::setUser(user);
    Shell::instance().setNavigatorReady(true);
    QSignalSpy resets(&Shell::instance(), &Shell::resetRequested);
    {
        // The lock state is destroyed before the checks, as it would be when its screen goes, so
        // the reset has to outlive it.
        LockState lock;
        EXPECT_EQ(lock.loggedInAs(), QStringLiteral("Logged in as Meena"));
        lock.logOut();
    }
    EXPECT_FALSE(Auth::user());
    ASSERT_EQ(resets.count(), 1);
    EXPECT_EQ(resets.at(0).at(1).toUrl(), Shell::screenUrl(QStringLiteral("LoginScreen")));
    EXPECT_FALSE(resets.at(0).at(2).toMap().value(QStringLiteral("firstOpen")).toBool());
}

// The lock comes over "Your email" and its user logs out: the reset closes the recovery screen
// too, and that close must not take the new login screen away to a home screen of nobody.
TEST_F(LoginStateTest, LoggingOutOverTheRecoveryEmailStaysAtLogin) {
    Shell::instance().setNavigatorReady(true);
    QSignalSpy replaces(&Shell::instance(), &Shell::replaceRequested);
    LoginState login;
    // The owner has no address here, so this login opens the recovery screen and leaves the login
    // state waiting for it to close.
    ASSERT_EQ(loginWith(login, "tamsel", ownerPassword), QString());
    ASSERT_TRUE(Shell::instance().openLock());
    LockState().logOut();
    // In the normal flow the closing recovery screen leads to the home screen; here nobody is
    // logged in any more, so no replacement may be asked for.
    EXPECT_TRUE(replaces.isEmpty());
    // The reset leaves one page, the new login screen; the old login, the recovery screen and the
    // lock are gone.
    EXPECT_EQ(Shell::instance().pages().size(), 1u);
}

}  // namespace
