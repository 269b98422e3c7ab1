// The recovery e-mail and forgot-password steps against a stand-in service on loopback.
#include "users/email_flows.h"
#include "auth_support.h"
#include "otp_support.h"
#include "store/settings.h"
#include "test_support.h"

using namespace auth_test;
using EmailFlows::Next;

namespace {

using namespace std::chrono_literals;

// The flows show their own words for an unreachable service. The code client below them returns a
// different, longer message for the same failure, as otp_test.cpp expects, so the two texts are
// not interchangeable.
const QString noInternet = QStringLiteral("No internet. Email codes need an internet connection.");
// One message covers an unknown ID, an inactive user and a user without a saved address, so the
// screen does not tell these cases apart.
const QString noEmail = QStringLiteral(
    "No email is saved for this user on this device. Ask the owner or an admin to set a new "
    "password for you (menu > Users).");

// Joins the fresh database to the loopback service before each test, so codes are requested from
// m_service unless a test sets another address. Its recorded calls show what a flow really sent,
// and its replies are chosen per test with answer().
class EmailFlowsTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        m_service.joinSync();
    }
    OtpService m_service;
};

}  // namespace

TEST_F(EmailFlowsTest, RecoveryEmailIsConfirmedAndSavedClean) {
    actAsOwner();
    Auth::setMyEmail(QStringLiteral("old@shop.in"));
    EmailFlows::RecoveryEmailFlow flow;
    EXPECT_EQ(flow.address(), "old@shop.in") << "filled with the saved address";
    EXPECT_EQ(flow.heading(), "Add your email");
    EXPECT_EQ(flow.mainButton(), "Send code");

    // A malformed address is refused on the device: the error is set and the service records no
    // call.
    flow.setAddress(QStringLiteral("not an address"));
    EXPECT_EQ(await(flow.sendCode()), Next::Stay);
    EXPECT_EQ(flow.error(), QStringLiteral("Enter a correct email address"));
    EXPECT_TRUE(m_service.calls().empty());

    flow.setAddress(QStringLiteral("  Owner@Shop.IN "));
    // Next::Stay is returned for a refusal and for a successful send alike, because step two
    // belongs to the same screen. The empty error and the new heading show that the send worked.
    EXPECT_EQ(await(flow.sendCode()), Next::Stay);
    EXPECT_EQ(flow.error(), std::nullopt);
    EXPECT_EQ(flow.sentTo(), QStringLiteral("owner@shop.in"));
    EXPECT_EQ(flow.heading(), "Enter the code");
    EXPECT_EQ(
        flow.text(),
        "We sent a 6-digit code to owner@shop.in. It works for 10 minutes. Look in Spam too.");
    EXPECT_EQ(flow.mainButton(), "Confirm");

    // A wrong code shows the service's words and saves nothing.
    m_service.answer(R"({"ok":true})", R"({"error":"Wrong code"})", 400);
    flow.setCode(QStringLiteral("111111"));
    EXPECT_EQ(await(flow.confirm()), Next::Stay);
    EXPECT_EQ(flow.error(), QStringLiteral("Wrong code"));
    EXPECT_EQ(Auth::myEmail(), "old@shop.in");

    // The first body answers the send request and the second the check request. The flow stays in
    // step two after a wrong code, so another code can be tried without a new send.
    m_service.answer(R"({"ok":true})", R"({"ok":true})");
    flow.setCode(QStringLiteral(" 222222 "));
    EXPECT_EQ(await(flow.confirm()), Next::Close);
    EXPECT_EQ(flow.notice(), "Email added: owner@shop.in");
    // The owner's address lives in the shop settings, while the staff users in the tests below
    // carry theirs in the user record.
    EXPECT_EQ(Db::settings()["ownerEmail"], "owner@shop.in");
    const auto calls = m_service.calls();
    // One send and two checks make three calls; the malformed address added none. The last body
    // also shows that the spaces around 222222 were removed.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].body, R"({"email":"owner@shop.in","code":"222222"})");
}

TEST_F(EmailFlowsTest, RecoveryEmailBackToStepOneAndNoInternet) {
    EmailFlows::RecoveryEmailFlow flow;
    flow.setAddress(QStringLiteral("ravi@mail.com"));
    await(flow.sendCode());
    // A typed code and a refused check leave both a code and an error behind, so the checks after
    // changeEmail() prove that each is cleared while the address is kept for editing.
    flow.setCode(QStringLiteral("123"));
    m_service.answer(R"({"ok":true})", R"({"error":"Wrong code"})");
    await(flow.confirm());
    flow.changeEmail();
    EXPECT_FALSE(flow.stepTwo());
    EXPECT_EQ(flow.error(), std::nullopt);
    EXPECT_EQ(flow.code(), "");
    EXPECT_EQ(flow.address(), "ravi@mail.com");
    EXPECT_EQ(EmailFlows::RecoveryEmailFlow::later(), Next::Close);

    m_service.fallSilent();
    // The silent service gives no reply, so the flow's timeout has to end the wait. Setting it to
    // 200 ms before the send keeps the test short.
    flow.setOtpTimeout(200ms);
    EXPECT_EQ(await(flow.sendCode()), Next::Stay);
    EXPECT_EQ(flow.error(), noInternet);
    // A failed send must leave the flow in step one and not busy, or the user could not try again.
    EXPECT_FALSE(flow.stepTwo());
    EXPECT_FALSE(flow.busy());
}

TEST_F(EmailFlowsTest, ForgotPasswordFindsNoAddressForTheseUsers) {
    // This user does have an address, so the refusal comes from being inactive. "plain" is active
    // but has no address, and "tamsel" is the owner, whose address has not been saved here.
    addUser("off", QStringLiteral("p"), "staff", {{"active", false}, {"email", "off@shop.in"}});
    addUser("plain", QStringLiteral("p"));
    const std::vector<std::pair<const char*, QString>> cases{
        {"   ", QStringLiteral("Enter your user ID")},
        {"nobody", noEmail},
        {"off", noEmail},
        {"plain", noEmail},
        {"tamsel", noEmail},
    };
    // A new flow for each ID keeps an error from one case out of the next. The blank ID gets its
    // own message, since there is no user to look for.
    for (const auto& [id, message] : cases) {
        EmailFlows::ForgotPasswordFlow flow(QString::fromUtf8(id));
        EXPECT_EQ(await(flow.sendCode()), Next::Stay);
        EXPECT_EQ(flow.error(), message) << id;
        EXPECT_FALSE(flow.stepTwo());
        EXPECT_FALSE(flow.busy());
    }
    EXPECT_TRUE(m_service.calls().empty());
}

TEST_F(EmailFlowsTest, ForgotPasswordSetsANewPasswordAfterTheCode) {
    const auto id =
        addUser("ravi", QStringLiteral("old-pass"), "staff", {{"email", "ravi@mail.com"}});
    // The ID is trimmed but keeps its capitals on screen. The account is still found as "ravi", so
    // the lookup ignores case.
    EmailFlows::ForgotPasswordFlow flow(QStringLiteral("  Ravi "));
    EXPECT_EQ(flow.userId(), "Ravi");
    EXPECT_EQ(flow.text(), "Enter your user ID. A code will be sent to the email you added.");
    EXPECT_EQ(await(flow.sendCode()), Next::Stay);
    EXPECT_EQ(flow.error(), std::nullopt);
    EXPECT_EQ(flow.mainButton(), "Set new password");
    EXPECT_EQ(
        flow.text(),
        "We sent a 6-digit code to r***@mail.com. It works for 10 minutes. Look in Spam too.");

    // "short" has five characters, one below the minimum of six. The second pair differs in the
    // case of its last letter, so the comparison must be exact.
    const std::vector<std::tuple<const char*, const char*, QString>> refusals{
        {"short", "short", QStringLiteral("New password must have at least 6 characters")},
        {"long-enough", "long-enougH", QStringLiteral("The two passwords are not the same")},
    };
    for (const auto& [first, second, message] : refusals) {
        flow.setNewPassword(QString::fromUtf8(first));
        flow.setNewPasswordAgain(QString::fromUtf8(second));
        EXPECT_EQ(await(flow.setPassword()), Next::Stay);
        EXPECT_EQ(flow.error(), message);
    }
    // The single call is the earlier send. Checking the passwords first means that a typing
    // mistake does not use up a try at the code.
    EXPECT_EQ(m_service.calls().size(), 1u) << "checked before the code is sent";

    flow.setNewPassword(QStringLiteral("new-pass"));
    flow.setNewPasswordAgain(QStringLiteral("new-pass"));
    m_service.answer(R"({"ok":true})", R"({"error":"Wrong code"})");
    EXPECT_EQ(await(flow.setPassword()), Next::Stay);
    EXPECT_EQ(flow.error(), QStringLiteral("Wrong code"));
    // Auth::login returns an error text or nothing, so std::nullopt means that the old password
    // still logs in.
    EXPECT_EQ(Auth::login(QStringLiteral("ravi"), QStringLiteral("old-pass")), std::nullopt)
        << "a wrong code leaves the password";

    m_service.answer(R"({"ok":true})", R"({"ok":true})");
    // The passwords are not typed again: a refused code leaves both fields filled, and the next
    // try can succeed with them.
    EXPECT_EQ(await(flow.setPassword()), Next::Close);
    EXPECT_EQ(flow.notice(), "Password changed. Log in with the new password.");
    EXPECT_EQ(Auth::login(QStringLiteral("ravi"), QStringLiteral("new-pass")), std::nullopt);
    EXPECT_EQ(textField(storedUser(id), "email"), "ravi@mail.com");
}

TEST_F(EmailFlowsTest, TheCodeResetsOnlyTheAccountItWasSentFor) {
    addUser("ravi", QStringLiteral("old-pass"), "staff", {{"email", "ravi@mail.com"}});
    EmailFlows::ForgotPasswordFlow flow(QStringLiteral("ravi"));
    await(flow.sendCode());
    // The address was chosen from the ID at send time. In step two setUserId() is ignored,
    // otherwise a code mailed to ravi could set the password of the owner, "tamsel".
    flow.setUserId(QStringLiteral("tamsel"));
    EXPECT_EQ(flow.userId(), "ravi");
    flow.setNewPassword(QStringLiteral("taken-over"));
    flow.setNewPasswordAgain(QStringLiteral("taken-over"));
    EXPECT_EQ(await(flow.setPassword()), Next::Close);
    EXPECT_FALSE(Auth::ownerPasswordChanged());

    // Back in step one the user ID may change, and a new code goes to that account's address.
    flow.sendAgain();
    EXPECT_FALSE(flow.stepTwo());
    flow.setUserId(QStringLiteral("nobody"));
    EXPECT_EQ(flow.userId(), "nobody");
}

TEST_F(EmailFlowsTest, ForgotPasswordWithoutInternet) {
    addUser("ravi", QStringLiteral("old-pass"), "staff", {{"email", "ravi@mail.com"}});
    // Replaces the address set by the fixture with one where no server listens. A refused
    // connection gives the same message as a silent service.
    Db::setSyncConfig({{"url", closedBase() + "/api"}});
    EmailFlows::ForgotPasswordFlow flow(QStringLiteral("ravi"));
    EXPECT_EQ(await(flow.sendCode()), Next::Stay);
    EXPECT_EQ(flow.error(), noInternet);
    EXPECT_FALSE(flow.stepTwo());
}
