// What a user is shown for a failure: our own messages unchanged, an engine's text never.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "errors.h"

namespace {

const QString plain = QStringLiteral("Could not load the catalogue. Try again.");

QString shown(const std::function<void()>& fail) {
    try {
        fail();
    } catch (const std::exception& e) {
        return failureText(e, plain);
    }
    return {};
}

TEST(FailureText, OurMessagesPassAndFaultsBecomeThePlainText) {
    EXPECT_EQ(shown([] { throw UserError(QStringLiteral("Enter a quantity")); }),
              QStringLiteral("Enter a quantity"));
    EXPECT_EQ(shown([] { throw SyncError(QStringLiteral("Wrong sync password")); }),
              QStringLiteral("Wrong sync password"));
    EXPECT_EQ(shown([] { throw OpenError(QStringLiteral("There is no database file at /x")); }),
              QStringLiteral("There is no database file at /x"));
    EXPECT_EQ(shown([] { throw std::runtime_error("basic_string::_M_create"); }), plain);
    EXPECT_EQ(shown([] {
                  const auto parsed = nlohmann::json::parse("{");
                  EXPECT_TRUE(parsed.is_null());
              }),
              plain);
}

}  // namespace
