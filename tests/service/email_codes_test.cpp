// E-mail codes without a process: a clock the test moves and a mail function that keeps what it
// was given.
#include <gtest/gtest.h>

#include "email_codes.h"

namespace {

using service::EmailCodes;
using service::Json;

// Drives EmailCodes through three functions given to its constructor: one that mails, one that
// tells the time and one that says whether a shop exists. Here the empty path and names beginning
// with "sharma" are shops.
class EmailCodesTest : public ::testing::Test {
protected:
    EmailCodesTest()
        : m_codes(
              [this](const std::string& to, const std::string& code) -> std::optional<std::string> {
                  // The mail is recorded before the failure is decided, so lastCode() also returns
                  // a code whose mailing failed.
                  m_sent.push_back({to, code});
                  // A returned text means the mailing failed; nullopt means it went out.
                  if (m_mailFails) return "connection refused";
                  return std::nullopt;
              },
              [this] { return m_now; },
              [](const std::string& shop) { return shop.empty() || shop.starts_with("sharma"); }) {}

    // Sends for the empty shop path. Tests that send often vary the client, because sends are also
    // counted per client.
    service::ApiResponse send(const std::string& email, const std::string& client = "10.0.0.1") {
        return m_codes.send("", Json{{"email", email}}.dump(), client);
    }
    service::ApiResponse check(const std::string& email, const std::string& code) {
        return m_codes.check("", Json{{"email", email}, {"code", code}}.dump());
    }
    std::string lastCode() const { return m_sent.empty() ? "" : m_sent.back().second; }
    // A code of six digits that is not the one mailed.
    std::string wrongCode() const { return lastCode() == "000000" ? "000001" : "000000"; }

    // Turns a reply into one comparable text: its error if it has one, otherwise "ok" when the ok
    // field is true and "?" when it is not.
    static std::string error(const service::ApiResponse& r) {
        const Json body = Json::parse(r.body);
        return body.value("error", std::string(body.value("ok", false) ? "ok" : "?"));
    }

    std::chrono::steady_clock::time_point m_now{std::chrono::hours(1000)};
    std::vector<std::pair<std::string, std::string>> m_sent;
    bool m_mailFails = false;
    // Declared last, so the members its functions use are built before it and destroyed after it.
    EmailCodes m_codes;
};

TEST_F(EmailCodesTest, TheMailedCodeIsAcceptedOnce) {
    EXPECT_EQ(error(send("  Asha@Example.COM ")), "ok");
    ASSERT_EQ(m_sent.size(), 1u);
    // The address is trimmed and put in lower case before mailing, and the checks below find the
    // code under that form.
    EXPECT_EQ(m_sent[0].first, "asha@example.com");
    const std::string code = lastCode();
    ASSERT_EQ(code.size(), 6u);
    EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(error(check("asha@example.com", code)), "ok");
    // The accepted code was used up, so the same one now counts as no code at all.
    EXPECT_EQ(error(check("asha@example.com", code)),
              "No code is waiting for this email. Send a new one.");
}

TEST_F(EmailCodesTest, ACodeExpiresAfterTenMinutes) {
    send("a@example.com");
    // One second before the end the code is still alive: a wrong guess is called wrong, not
    // expired, and the right code is still accepted after it.
    m_now += EmailCodes::lifetime - std::chrono::seconds(1);
    EXPECT_EQ(error(check("a@example.com", wrongCode())), "The code is wrong");
    EXPECT_EQ(error(check("a@example.com", lastCode())), "ok");

    send("a@example.com");
    // At exactly the full lifetime the code has already expired.
    m_now += EmailCodes::lifetime;
    EXPECT_EQ(error(check("a@example.com", lastCode())), "The code has expired. Send a new one.");
}

TEST_F(EmailCodesTest, FiveWrongTriesEndTheCode) {
    send("a@example.com");
    // Counting from 1 leaves one try over: the loop makes all wrong tries but the last, and the
    // next check gets the different text that ends the code.
    for (int i = 1; i < EmailCodes::wrongTries; ++i)
        EXPECT_EQ(error(check("a@example.com", wrongCode())), "The code is wrong") << i;
    EXPECT_EQ(error(check("a@example.com", wrongCode())),
              "The code is wrong. That was the last try: send a new code.");
    // Even the right code no longer helps, because the code was dropped with the last wrong try.
    EXPECT_EQ(error(check("a@example.com", lastCode())),
              "No code is waiting for this email. Send a new one.");
}

TEST_F(EmailCodesTest, ANewCodeEndsTheEarlierOne) {
    send("a@example.com");
    std::string first = lastCode();
    send("a@example.com");
    // Codes are random: draw again until the two differ, so the check means something.
    while (lastCode() == first) {
        first = lastCode();
        send("a@example.com", "10.0.0." + std::to_string(m_sent.size()));
    }
    // The old code is treated like any wrong guess against the new one, which stays valid.
    EXPECT_EQ(error(check("a@example.com", first)), "The code is wrong");
    EXPECT_EQ(error(check("a@example.com", lastCode())), "ok");
}

TEST_F(EmailCodesTest, SendsAreLimitedPerAddressAndPerClient) {
    // Each send comes from another client, so only the count for the address reaches its limit of
    // five.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(error(send("a@example.com", "10.0.0." + std::to_string(i))), "ok");
    EXPECT_EQ(error(send("a@example.com", "10.0.0.9")),
              "Too many codes were sent. Wait an hour and try again.");
    // The refused sixth send mailed nothing.
    EXPECT_EQ(m_sent.size(), 5u);

    // The other way round: 20 different addresses from one client, so the client's own limit
    // refuses the 21st.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(error(send("b" + std::to_string(i) + "@example.com", "10.9.9.9")), "ok");
    EXPECT_EQ(error(send("c@example.com", "10.9.9.9")),
              "Too many codes were sent. Wait an hour and try again.");

    m_now += std::chrono::hours(1);
    // After an hour both counts are free again, for this address as well as for this client.
    EXPECT_EQ(error(send("a@example.com", "10.9.9.9")), "ok");
}

// Shop paths must not multiply an inbox's codes: they count together, and a path that is no
// shop sends none.
TEST_F(EmailCodesTest, AnInboxGetsFiveCodesAnHourThroughEveryShopPath) {
    // Five shops and five clients but one inbox: the sixth send is refused although its shop and
    // its client are both new.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(error(m_codes.send("sharma" + std::to_string(i),
                                     Json{{"email", "a@example.com"}}.dump(),
                                     "10.0.0." + std::to_string(i))),
                  "ok");
    EXPECT_EQ(error(m_codes.send("sharma9", Json{{"email", "a@example.com"}}.dump(), "10.0.1.1")),
              "Too many codes were sent. Wait an hour and try again.");
    // "x0" is not a shop to the function given in the fixture, so the answer is 404 and the number
    // of mails stays at five.
    const auto unknown = m_codes.send("x0", Json{{"email", "b@example.com"}}.dump(), "10.0.1.1");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(m_sent.size(), 5u);
}

TEST_F(EmailCodesTest, BadRequestsAndMailFailuresGetTexts) {
    struct Case {
        std::string body;
        std::string error;
    };
    // Among these are an address with a line break, which could add a header such as Bcc to the
    // mail, and one that is a number instead of text.
    const std::vector<Case> sends{
        {"nope", "The request is not valid JSON."},
        {R"({"email":"no-at-sign"})", "Enter a correct email address"},
        {R"({"email":"a@b.c"})", "Enter a correct email address"},
        {R"({"email":"a b@example.com"})", "Enter a correct email address"},
        {"{\"email\":\"a@example.com\\r\\nBcc: x@example.com\"}", "Enter a correct email address"},
        {R"({"email":"<a@example.com>"})", "Enter a correct email address"},
        {R"({"email":5})", "Enter a correct email address"},
    };
    for (const Case& c : sends)
        EXPECT_EQ(error(m_codes.send("", c.body, "10.0.0.1")), c.error) << c.body;
    EXPECT_TRUE(m_sent.empty());

    // A waiting code is needed here, so that the malformed codes below are refused for their form
    // and not because no code exists.
    send("a@example.com");
    const std::vector<Case> checks{
        {R"({"email":"a@example.com","code":"12345"})", "Enter the 6-digit code from the email."},
        {R"({"email":"a@example.com","code":"12345a"})", "Enter the 6-digit code from the email."},
        {R"({"email":"a@example.com"})", "Enter the 6-digit code from the email."},
        {R"({"email":"other@example.com","code":"123456"})",
         "No code is waiting for this email. Send a new one."},
    };
    for (const Case& c : checks)
        EXPECT_EQ(error(m_codes.check("", c.body)), c.error) << c.body;
    // None of those counted as a wrong try.
    EXPECT_EQ(error(check("a@example.com", lastCode())), "ok");

    // From here on the mail function reports a failure, though it still records what it was given.
    m_mailFails = true;
    EXPECT_EQ(error(send("b@example.com")),
              "The code could not be mailed. Check the address and try again.");
    // The code exists in m_sent, but a code that could not be mailed must not stay usable.
    EXPECT_EQ(error(check("b@example.com", lastCode())),
              "No code is waiting for this email. Send a new one.");
}

TEST_F(EmailCodesTest, CodesOfOneShopDoNotOpenAnother) {
    // Codes are kept per shop as well as per address: the right code fails under the empty path,
    // and that failed check does not use it up for "sharma".
    m_codes.send("sharma", Json{{"email", "a@example.com"}}.dump(), "10.0.0.1");
    EXPECT_EQ(
        error(m_codes.check("", Json{{"email", "a@example.com"}, {"code", lastCode()}}.dump())),
        "No code is waiting for this email. Send a new one.");
    EXPECT_EQ(error(m_codes.check("sharma",
                                  Json{{"email", "a@example.com"}, {"code", lastCode()}}.dump())),
              "ok");
}

// An empty mail function means that no mail server is set.
TEST(EmailCodesWithoutMail, SendingSaysThatNoMailServerIsSet) {
    EmailCodes codes(
        {}, [] { return std::chrono::steady_clock::now(); },
        [](const std::string&) { return true; });
    // The address is valid and every shop is accepted, so the missing mail function alone causes
    // the 503.
    const auto r = codes.send("", R"({"email":"a@example.com"})", "10.0.0.1");
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(Json::parse(r.body)["error"],
              "This server cannot send email codes: no mail server is set up. Ask the owner or an "
              "admin to set a new password for you (menu > Users).");
}

}  // namespace
