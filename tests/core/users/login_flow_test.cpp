// Login and lock screen logic: where each button leads, the recovery e-mail detour, the lock
// flag, and the fingerprint paths with a stand-in prompt.
#include <memory>

#include "app_state.h"
#include "auth_support.h"
#include "otp_support.h"
#include "store/settings.h"
#include "test_support.h"
#include "users/bio.h"
#include "users/login_flow.h"

using namespace auth_test;
using Login::LockNext;
using Login::Next;

namespace {

// A platform prompt that answers as told and remembers what it was asked.
class FakePrompt final : public Bio::Prompt {
public:
    // The prompt keeps a pointer to the caller's string, which must outlive it. Writing there lets
    // a test read the reason even after the prompt has been replaced.
    FakePrompt(bool answer, QString* asked) : m_answer(answer), m_asked(asked) {}
    std::optional<QString> label() const override { return QStringLiteral("Face"); }
    QCoro::Task<bool> ask(QString reason) override {
        *m_asked = reason;
        co_return m_answer;
    }

private:
    bool m_answer;
    QString* m_asked;
};

// The prompt installed with Bio::setPrompt is shared by the whole process and points into this
// fixture. TearDown removes it so that a later test neither finds it nor writes through a dangling
// pointer.
class LoginFlowTest : public FreshDb {
protected:
    void TearDown() override {
        Bio::setPrompt(nullptr);
        FreshDb::TearDown();
    }
    void usePrompt(bool answer) { Bio::setPrompt(std::make_unique<FakePrompt>(answer, &m_asked)); }
    QString m_asked;
};

// Drops the next step that login() returns and hands back the error, so std::nullopt would mean
// that the login was accepted.
std::optional<QString> loginWith(Login::LoginFlow& flow, const char* id, const QString& password) {
    flow.setUserId(QString::fromUtf8(id));
    flow.setPassword(password);
    flow.login();
    return flow.error();
}

}  // namespace

TEST_F(LoginFlowTest, DesktopOffersNoFingerprint) {
    // With no prompt installed, asking answers false at once instead of failing, and both the
    // login and the lock screen hide their fingerprint choice.
    EXPECT_FALSE(await(Bio::ask(QStringLiteral("Log in"))));
    Login::LoginFlow flow(true);
    flow.start();
    EXPECT_EQ(flow.fingerprintLabel(), std::nullopt);
    EXPECT_EQ(flow.fingerprintButton(), std::nullopt);
    Login::LockFlow lock;
    EXPECT_FALSE(lock.fingerprintAvailable());
}

TEST_F(LoginFlowTest, RefusalsShowAndStay) {
    Login::LoginFlow flow(true);
    EXPECT_EQ(loginWith(flow, "", QStringLiteral("x")), QStringLiteral("User not found"));
    EXPECT_EQ(loginWith(flow, "tamsel", QStringLiteral("bad")), QStringLiteral("Wrong password"));
    EXPECT_FALSE(flow.busy());
    // The wrong password above and these four make five wrong tries. The next try is refused with
    // the wait message although its password is right, so a correct password does not end the wait
    // early.
    for (int i = 0; i < 4; ++i)
        loginWith(flow, "tamsel", QStringLiteral("bad"));
    EXPECT_EQ(loginWith(flow, "tamsel", ownerPassword),
              QStringLiteral("Too many wrong tries. Try again in 30 seconds."));
    EXPECT_FALSE(Auth::user());
}

TEST_F(LoginFlowTest, EnterDetoursThroughTheRecoveryEmailUntilAnAddressIsSaved) {
    Login::LoginFlow flow(false);
    flow.setUserId(QStringLiteral("tamsel"));
    flow.setPassword(ownerPassword);
    // The login itself has succeeded here, as the empty error shows; the return value merely sends
    // the user to the e-mail screen before Home.
    EXPECT_EQ(flow.login(), Next::RecoveryEmail);
    EXPECT_EQ(flow.error(), std::nullopt);
    EXPECT_EQ(flow.password(), "") << "the password field is cleared";

    // "Later" saved nothing: the next login asks again.
    flow.setPassword(ownerPassword);
    EXPECT_EQ(flow.login(), Next::RecoveryEmail);
    // This saves the address for the user logged in by the call above, which is why the next login
    // goes straight to Home.
    Auth::setMyEmail(QStringLiteral("owner@shop.in"));
    flow.setPassword(ownerPassword);
    EXPECT_EQ(flow.login(), Next::Home);
}

TEST_F(LoginFlowTest, ShopNameAndTheNewDeviceSection) {
    Login::LoginFlow flow(true);
    EXPECT_EQ(flow.shopName(), "ZELMAR CLOTHING");
    EXPECT_TRUE(flow.showNewDevice());
    // A saved blank name differs from no saved name: the first falls back to "Shop", the second to
    // the built-in name. The same flow object shows the change, so the name is read at each call.
    Db::saveSettings({{"shopName", ""}});
    EXPECT_EQ(flow.shopName(), "Shop");
    // Once the device has joined a shop as a numbered device, the section for new devices is
    // hidden.
    joinAs(3);
    EXPECT_FALSE(flow.showNewDevice());
}

TEST_F(LoginFlowTest, FingerprintLogin) {
    // With a blank shop name the prompt's reason uses the general words "the shop"; the second
    // half of this test saves a name and expects it in the reason.
    Db::saveSettings({{"shopName", ""}});
    usePrompt(false);
    Login::LoginFlow flow(true);
    flow.start();
    EXPECT_EQ(flow.fingerprintButton(), QStringLiteral("Login with fingerprint (Face)"));
    // A failed or cancelled prompt changes nothing.
    EXPECT_EQ(await(flow.loginWithFingerprint()), Next::Stay);
    EXPECT_EQ(m_asked, "Log in to the shop");
    EXPECT_EQ(flow.error(), std::nullopt);

    usePrompt(true);
    // The prompt is accepted, but no fingerprint record exists yet, so the login is refused with
    // an error and the button is withdrawn.
    EXPECT_EQ(await(flow.loginWithFingerprint()), Next::Stay);
    EXPECT_EQ(flow.error(), QStringLiteral("Fingerprint login is off. Log in with your password."));
    EXPECT_EQ(flow.fingerprintButton(), std::nullopt) << "the button goes";

    // The user needs an e-mail address here, otherwise the successful login would lead to the
    // recovery e-mail step instead of Home.
    const auto id = addUser("ravi", QStringLiteral("ravi-pass"), "staff", {{"email", "r@x.in"}});
    // Writes the fingerprint record directly: the user's ID together with the password hash stored
    // for that user now. Both are taken from the saved user so that they match at login.
    Db::transaction([&](Db::Txn& txn) {
        Db::putMeta(txn, "bio", {{"id", id}, {"hash", storedUser(id)["hash"]}});
    });
    Db::saveSettings({{"shopName", "Zelmar"}});
    // A new flow is used because the first one has already given up its fingerprint button.
    Login::LoginFlow again(false);
    again.start();
    EXPECT_EQ(await(again.loginWithFingerprint()), Next::Home);
    EXPECT_EQ(m_asked, "Log in to Zelmar");
    EXPECT_EQ(Auth::name(), "Name of ravi");
}

TEST_F(LoginFlowTest, LockScreenRaisesTheFlagAndLeavesOnlyByPasswordOrLogout) {
    actAs(addUser("ravi", QStringLiteral("ravi-pass")));
    EXPECT_FALSE(AppState::lockShowing());
    {
        // The flag follows the lifetime of this object: it is raised on construction and lowered
        // when the enclosing block ends.
        Login::LockFlow lock;
        EXPECT_TRUE(AppState::lockShowing());
        EXPECT_EQ(lock.loggedInAs(), "Logged in as Name of ravi");
        EXPECT_FALSE(Login::LockFlow::backLeaves());

        lock.setPassword(QStringLiteral("wrong"));
        EXPECT_EQ(lock.open(), LockNext::Stay);
        EXPECT_EQ(lock.error(), QStringLiteral("Wrong password"));
        EXPECT_FALSE(lock.busy());
        // No prompt is installed in this test, so the fingerprint path cannot open the lock.
        EXPECT_EQ(await(lock.useFingerprint()), LockNext::Stay);

        lock.setPassword(QStringLiteral("ravi-pass"));
        EXPECT_EQ(lock.open(), LockNext::Close);
        EXPECT_TRUE(Auth::user()) << "the same user goes on";
    }
    EXPECT_FALSE(AppState::lockShowing()) << "lowered when the lock screen goes";

    Login::LockFlow lock;
    EXPECT_EQ(lock.logOut(), LockNext::Login);
    EXPECT_FALSE(Auth::user());
    // After logging out there is no session to return to, so even the right password is refused
    // and the user must go through the login screen.
    lock.setPassword(QStringLiteral("ravi-pass"));
    EXPECT_EQ(lock.open(), LockNext::Stay);
    EXPECT_EQ(lock.error(), QStringLiteral("Please log in again"));
}

TEST_F(LoginFlowTest, LockScreenWaitAndFingerprint) {
    actAsOwner();
    Login::LockFlow lock;
    lock.setPassword(QStringLiteral("wrong"));
    // Five wrong tries start the same 30-second wait as on the login screen, and the right
    // password is then refused.
    for (int i = 0; i < 5; ++i)
        lock.open();
    lock.setPassword(ownerPassword);
    EXPECT_EQ(lock.open(), LockNext::Stay);
    EXPECT_EQ(lock.error(), QStringLiteral("Too many wrong tries. Try again in 30 seconds."));

    usePrompt(true);
    // The fingerprint closes the lock while the password wait is still running, so that wait does
    // not apply to it.
    Login::LockFlow withPrompt;
    EXPECT_TRUE(withPrompt.fingerprintAvailable());
    EXPECT_EQ(await(withPrompt.useFingerprint()), LockNext::Close);
    EXPECT_EQ(m_asked, "Open Tamsel's session");
}
