// The e-mail code client against a real HTTP server on loopback, and the address helpers.
#include "users/otp.h"
#include "build_settings.h"
#include "otp_support.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;

class OtpTest : public FreshDb {};

// Returned both when the connection fails and when the server gives no answer in time; a caller
// cannot tell the two apart from the text.
const QString noInternet = QStringLiteral(
    "Could not reach the email service. Check the internet connection and try again.");

}  // namespace

TEST_F(OtpTest, BaseIsTheSyncAddressElseTheServiceRoot) {
    // A device that has not joined a shop uses the built-in service root with "/api" added. A
    // saved sync URL already ends in "/api" and is used unchanged.
    EXPECT_EQ(Otp::_base(), QString::fromUtf8(BuildSettings::serviceRoot) + "/api");
    Db::setSyncConfig({{"url", "https://shop.example/s/zel/api"}, {"device", 2}});
    EXPECT_EQ(Otp::_base(), "https://shop.example/s/zel/api");
}

TEST_F(OtpTest, SendsCleanAddressesAndCodesAsJson) {
    OtpService service;
    service.joinSync();
    EXPECT_EQ(await(Otp::send(QStringLiteral("  Ravi@Mail.COM "))), std::nullopt);
    EXPECT_EQ(await(Otp::check(QStringLiteral(" Ravi@Mail.COM"), QStringLiteral(" 123456 "))),
              std::nullopt);
    const auto calls = service.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].path, "/api/otp/send");
    EXPECT_EQ(calls[0].contentType, "application/json");
    EXPECT_EQ(calls[0].body, R"({"email":"ravi@mail.com"})");
    EXPECT_EQ(calls[1].path, "/api/otp/check");
    EXPECT_EQ(calls[1].body, R"({"email":"ravi@mail.com","code":"123456"})");
}

TEST_F(OtpTest, RepliesBecomeMessages) {
    OtpService service;
    service.joinSync();
    // An empty message means success; any other value is the text that the user should see.
    struct Case {
        std::string body;
        int status;
        std::optional<QString> message;
    };
    // The %1 stands for the HTTP status. arg() returns a new string, so this template can be
    // reused for each case.
    const QString improper = QStringLiteral("The server did not answer properly (%1). Try again.");
    // Success needs a JSON object whose "ok" is the boolean true, and it wins over an "error"
    // beside it. Failing that, a text in "error" is shown as it is, whatever the status. The
    // string "true", the number 42, an array, HTML and an empty body all end in the general
    // message.
    const std::vector<Case> cases{
        {R"({"ok":true,"error":"ignored"})", 200, std::nullopt},
        {R"({"error":"Wrong code"})", 400, QStringLiteral("Wrong code")},
        {R"({"ok":false,"error":"Too many codes. Wait a little."})", 429,
         QStringLiteral("Too many codes. Wait a little.")},
        {"<html>Bad gateway</html>", 502, improper.arg(502)},
        {R"({"ok":"true"})", 200, improper.arg(200)},
        {R"({"error":42})", 500, improper.arg(500)},
        {"[1,2]", 200, improper.arg(200)},
        {"", 204, improper.arg(204)},
    };
    for (const Case& c : cases) {
        // Both requests get the same body and status, so this also proves that send and check read
        // replies by the same rules.
        service.answer(c.body, c.body, c.status);
        EXPECT_EQ(await(Otp::send(QStringLiteral("a@b.in"))), c.message) << c.body;
        EXPECT_EQ(await(Otp::check(QStringLiteral("a@b.in"), QStringLiteral("1"))), c.message)
            << c.body;
    }
}

TEST_F(OtpTest, NoServerAndASilentServerMeanNoInternet) {
    Db::setSyncConfig({{"url", closedBase() + "/api"}});
    EXPECT_EQ(await(Otp::send(QStringLiteral("a@b.in"))), noInternet);

    OtpService service;
    // Joining replaces the closed address set above, so this second failure comes from the missing
    // reply and the 200 ms limit, not from a refused connection.
    service.joinSync();
    service.fallSilent();
    EXPECT_EQ(await(Otp::check(QStringLiteral("a@b.in"), QStringLiteral("1"), 200ms)), noInternet);
}

TEST(OtpAddress, LooksLikeEmail) {
    // Outer spaces are allowed, inner ones are not. The last part of the domain needs at least two
    // characters and letters alone, which rules out "c", "c0m" and "com1". Angle brackets, quotes
    // and a semicolon are refused, so one field cannot carry a second address.
    const std::vector<std::pair<const char*, bool>> cases{
        {"ravi@mail.com", true},
        {"  Ravi.K+shop@mail.co.in ", true},
        {"a@b.cd", true},
        {"ravi@mail", false},
        {"ravi@mail.c", false},
        {"ravi@mail.c0m", false},
        {"ravi@mail.com1", false},
        {"ra vi@mail.com", false},
        {"ravi@@mail.com", false},
        {"@mail.com", false},
        {"ravi@.com", false},
        {"<ravi@mail.com>", false},
        {"ravi@mail.com;x@y.com", false},
        {"\"ravi\"@mail.com", false},
        {"", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Otp::looksLikeEmail(QString::fromUtf8(text)), expected) << text;
}

TEST(OtpAddress, MaskHidesTheLocalPart) {
    // The first character stays and the rest become stars, at least two and at most six: "ravi"
    // gives three, "a" still gives two, and the ten characters of "abcdefghij" give six. With
    // nothing before the @, or no @ at all, the text comes back unchanged.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"ab@mail.com", "a**@mail.com"},    {"a@mail.com", "a**@mail.com"},
        {"ravi@mail.com", "r***@mail.com"}, {"abcdefghij@mail.com", "a******@mail.com"},
        {"@mail.com", "@mail.com"},         {"no-address", "no-address"},
    };
    for (const auto& [address, masked] : cases)
        EXPECT_EQ(Otp::mask(QString::fromUtf8(address)), masked) << address;
}
