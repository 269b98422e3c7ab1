// The recovery e-mail and forgot-password screens' states against a stand-in service on
// loopback: both steps, the refusals, and closing with a note.
#include "login/forgot_password_state.h"
#include "login/recovery_email_state.h"

#include <QSignalSpy>

#include "auth_support.h"
#include "kit/shell.h"
#include "otp_support.h"
#include "store/settings.h"
#include "test_support.h"

namespace {

using namespace auth_test;
using namespace std::chrono_literals;

// Takes the two e-mail code screens through their steps and checks the texts shown, the requests
// the local service received and what was stored. In both, runMain is the main button of the
// current step: it sends the code first and confirms it in step two, and await lets it finish
// before the state is read. m_service.answer prepares the replies to those two requests in that
// order. A success closes the screen through Shell and leaves a toast, while a refusal fills error
// and keeps the screen open.
const QString noInternet = QStringLiteral(
    "Could not reach the email service. Check the internet connection and try again.");
// Expected alike for an unknown user, an inactive one and one without an address, so the message
// does not tell them apart.
const QString noEmail = QStringLiteral(
    "No email is saved for this user on this device. Ask the owner or an admin to set a new "
    "password for you (menu > Users).");

class EmailStatesTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        m_service.joinSync();
    }
    OtpService m_service;
    // Each test gets its own fixture object, so this count starts at zero even though Shell is
    // shared.
    QSignalSpy m_closes{&Shell::instance(), &Shell::closeRequested};
};

TEST_F(EmailStatesTest, RecoveryEmailIsConfirmedAndSavedClean) {
    actAsOwner();
    // An address saved beforehand shows both that the field is filled from it and, further down,
    // that a refused code leaves it in place.
    Auth::setMyEmail(QStringLiteral("old@shop.in"));
    RecoveryEmailState recovery;
    EXPECT_EQ(recovery.address(), "old@shop.in") << "filled with the saved address";
    EXPECT_EQ(recovery.heading(), "Add your email");
    EXPECT_EQ(recovery.mainButton(), "Send code");

    // The part after the @ has no dot. The screen refuses it by itself, so no request goes out.
    recovery.setAddress(QStringLiteral("meena@shop"));
    await(recovery.runMain());
    EXPECT_EQ(recovery.error(), QStringLiteral("Enter a correct email address"));
    EXPECT_TRUE(m_service.calls().empty());

    recovery.setAddress(QStringLiteral("  Owner@Shop.IN "));
    await(recovery.runMain());
    EXPECT_EQ(recovery.error(), QString());
    EXPECT_TRUE(recovery.stepTwo());
    EXPECT_EQ(recovery.heading(), "Enter the code");
    EXPECT_EQ(
        recovery.text(),
        "We sent a 6-digit code to owner@shop.in. It works for 10 minutes. Look in Spam too.");
    EXPECT_EQ(recovery.mainButton(), "Confirm");

    // A wrong code shows the service's words and saves nothing.
    m_service.answer(R"({"ok":true})", R"({"error":"Wrong code"})", 400);
    recovery.setCode(QStringLiteral("111111"));
    await(recovery.runMain());
    EXPECT_EQ(recovery.error(), QStringLiteral("Wrong code"));
    // The new address is stored only after the service accepts the code, so the old one must still
    // be there.
    EXPECT_EQ(Auth::myEmail(), "old@shop.in");
    EXPECT_TRUE(m_closes.isEmpty());

    m_service.answer(R"({"ok":true})", R"({"ok":true})");
    recovery.setCode(QStringLiteral(" 222222 "));
    await(recovery.runMain());
    // The owner's address is kept in the settings under ownerEmail.
    EXPECT_EQ(Db::settings()["ownerEmail"], "owner@shop.in");
    EXPECT_EQ(Shell::instance().toastText(), "Email added: owner@shop.in");
    EXPECT_EQ(m_closes.count(), 1);
    const auto calls = m_service.calls();
    // One request sent the code and two tried to confirm it, so calls[2] is the accepted one. Its
    // body shows that the spaces around 222222 were removed.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].body, R"({"email":"owner@shop.in","code":"222222"})");
}

TEST_F(EmailStatesTest, RecoveryEmailBackToStepOneLaterAndNoInternet) {
    actAsOwner();
    RecoveryEmailState recovery;
    QSignalSpy codes(&recovery, &RecoveryEmailState::codeChanged);
    recovery.setAddress(QStringLiteral("ravi@mail.com"));
    await(recovery.runMain());
    recovery.setCode(QStringLiteral("123"));
    m_service.answer(R"({"ok":true})", R"({"error":"Wrong code"})");
    await(recovery.runMain());
    recovery.changeEmail();
    EXPECT_FALSE(recovery.stepTwo());
    EXPECT_EQ(recovery.error(), QString());
    EXPECT_EQ(recovery.code(), "");
    // Once for the code typed and once when changeEmail clears it. Without the second signal the
    // field would go on showing the old code.
    EXPECT_EQ(codes.count(), 2) << "the code field empties too";
    EXPECT_EQ(recovery.address(), "ravi@mail.com");

    recovery.later();
    EXPECT_EQ(m_closes.count(), 1);
    // later closes the screen but stores nothing, not even the address that was typed.
    EXPECT_EQ(Auth::myEmail(), "") << "the next login asks again";

    m_service.fallSilent();
    // Shortens the wait for a service that never replies. Running out of time is reported like a
    // lost connection and leaves the screen in step one, ready for another try.
    recovery.setOtpTimeout(200ms);
    await(recovery.runMain());
    EXPECT_EQ(recovery.error(), noInternet);
    EXPECT_FALSE(recovery.stepTwo());
    EXPECT_FALSE(recovery.busy());
}

TEST_F(EmailStatesTest, ForgotPasswordFindsNoAddressForTheseUsers) {
    // This user has an address but is inactive, so the address must not be used.
    addUser("off", QStringLiteral("p"), "staff", {{"active", false}, {"email", "off@shop.in"}});
    addUser("plain", QStringLiteral("p"));
    const std::vector<std::pair<const char*, QString>> cases{
        {"   ", QStringLiteral("Enter your user ID")},
        {"nobody", noEmail},
        {"off", noEmail},
        {"plain", noEmail},
        {"tamsel",
         "No email is saved for the owner on this device, so the owner password cannot be reset "
         "here. Once logged in, add one under menu > Settings > My recovery email."},
    };
    // The blank ID is refused for being empty, and the owner's ID, tamsel, gets a text of its own
    // because the owner adds an address in another place.
    for (const auto& [id, message] : cases) {
        ForgotPasswordState forgot;
        forgot.begin(QString::fromUtf8(id));
        await(forgot.runMain());
        EXPECT_EQ(forgot.error(), message) << id;
        EXPECT_FALSE(forgot.stepTwo());
        EXPECT_FALSE(forgot.busy());
        EXPECT_EQ(forgot.mainButton(), "Send code");
    }
    EXPECT_TRUE(m_service.calls().empty());
}

TEST_F(EmailStatesTest, ForgotPasswordSetsANewPasswordAfterTheCode) {
    const auto id =
        addUser("ravi", QStringLiteral("old-pass"), "staff", {{"email", "ravi@mail.com"}});
    ForgotPasswordState forgot;
    forgot.begin(QStringLiteral("  Ravi "));
    // begin trims the ID but keeps its capital. The code is still sent for the user stored as
    // ravi, so the lookup ignores case.
    EXPECT_EQ(forgot.userId(), "Ravi");
    EXPECT_EQ(forgot.text(), "Enter your user ID. A code will be sent to the email you added.");
    await(forgot.runMain());
    EXPECT_EQ(forgot.error(), QString());
    EXPECT_EQ(forgot.mainButton(), "Set new password");
    // The address is masked to its first letter and its domain, because whoever types a user ID
    // can read this text.
    EXPECT_EQ(
        forgot.text(),
        "We sent a 6-digit code to r***@mail.com. It works for 10 minutes. Look in Spam too.");

    // "short" has five characters, one below the minimum. The second pair differs only in the case
    // of its last letter, so the comparison must be exact.
    const std::vector<std::tuple<const char*, const char*, QString>> refusals{
        {"short", "short", QStringLiteral("New password must have at least 6 characters")},
        {"long-enough", "long-enougH", QStringLiteral("The two passwords are not the same")},
    };
    for (const auto& [first, second, message] : refusals) {
        forgot.setNewPassword(QString::fromUtf8(first));
        forgot.setNewPasswordAgain(QString::fromUtf8(second));
        await(forgot.runMain());
        EXPECT_EQ(forgot.error(), message);
    }
    // The single call is the one that sent the code; neither refused password reached the service.
    EXPECT_EQ(m_service.calls().size(), 1u) << "checked before the code is sent";

    forgot.setNewPassword(QStringLiteral("new-pass"));
    forgot.setNewPasswordAgain(QStringLiteral("new-pass"));
    m_service.answer(R"({"ok":true})", R"({"error":"Wrong code"})");
    await(forgot.runMain());
    EXPECT_EQ(forgot.error(), QStringLiteral("Wrong code"));
    // login returns an empty optional on success, so this means that the old password still works.
    EXPECT_EQ(Auth::login(QStringLiteral("ravi"), QStringLiteral("old-pass")), std::nullopt)
        << "a wrong code leaves the password";
    EXPECT_TRUE(m_closes.isEmpty());

    m_service.answer(R"({"ok":true})", R"({"ok":true})");
    await(forgot.runMain());
    EXPECT_EQ(Shell::instance().toastText(), "Password changed. Log in with the new password.");
    EXPECT_EQ(m_closes.count(), 1);
    EXPECT_EQ(Auth::login(QStringLiteral("ravi"), QStringLiteral("new-pass")), std::nullopt);
    // Setting the password must leave the rest of the user's record alone, and the address is
    // needed for the next reset.
    EXPECT_EQ(textField(storedUser(id), "email"), "ravi@mail.com");
}

TEST_F(EmailStatesTest, TheCodeResetsOnlyTheAccountItWasSentFor) {
    addUser("ravi", QStringLiteral("old-pass"), "staff", {{"email", "ravi@mail.com"}});
    ForgotPasswordState forgot;
    forgot.begin(QStringLiteral("ravi"));
    await(forgot.runMain());
    // In step two the user ID is locked. If it could change here, a code mailed to ravi would set
    // the owner's password.
    forgot.setUserId(QStringLiteral("tamsel"));
    EXPECT_EQ(forgot.userId(), "ravi");
    forgot.setNewPassword(QStringLiteral("taken-over"));
    forgot.setNewPasswordAgain(QStringLiteral("taken-over"));
    await(forgot.runMain());
    // The screen closed, so the reset did go through, and the next check shows that it did not
    // touch the owner.
    EXPECT_EQ(m_closes.count(), 1);
    EXPECT_FALSE(Auth::ownerPasswordChanged());

    // Back in step one the user ID may change, and a new code goes to that account's address.
    forgot.sendAgain();
    EXPECT_FALSE(forgot.stepTwo());
    forgot.setUserId(QStringLiteral("nobody"));
    EXPECT_EQ(forgot.userId(), "nobody");
}

TEST_F(EmailStatesTest, ForgotPasswordWithoutInternet) {
    addUser("ravi", QStringLiteral("old-pass"), "staff", {{"email", "ravi@mail.com"}});
    // Moves the service address to one that gives no answer, so sending the code must fail with
    // the same text as the time-out above.
    Db::setSyncConfig({{"url", closedBase() + "/api"}});
    ForgotPasswordState forgot;
    forgot.begin(QStringLiteral("ravi"));
    await(forgot.runMain());
    EXPECT_EQ(forgot.error(), noInternet);
    EXPECT_FALSE(forgot.stepTwo());
}

}  // namespace
