// The text a user sees for a failure: the message of our own error types, else the plain text.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "errors.h"

namespace {

// Each row throws a real exception, the loop catches it as std::exception, and failureText must
// pick the text in the row's last column. UserError, SyncError and OpenError show the message they
// were built with; the standard library exceptions show the caller's plain text, so an internal
// detail such as the fsync line stays off the screen.
TEST(FailureText, OnlyOurOwnErrorsSpeakForThemselves) {
    const QString plain = QStringLiteral("Could not load the catalogue. Try again.");
    const struct {
        const char* name;
        std::function<void()> fail;
        QString shown;
    } cases[] = {
        {"user error", [] { throw UserError(QStringLiteral("The name is empty")); },
         QStringLiteral("The name is empty")},
        {"sync error", [] { throw SyncError(QStringLiteral("Wrong sync key")); },
         QStringLiteral("Wrong sync key")},
        {"open error", [] { throw OpenError(QStringLiteral("Could not read x.db")); },
         QStringLiteral("Could not read x.db")},
        {"engine error", [] { throw std::runtime_error("fsync: Input/output error"); }, plain},
        {"logic error", [] { throw std::logic_error("the database is not open"); }, plain},
        {"out of memory", [] { throw std::bad_alloc(); }, plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.fail();
            // Reached only when the call returned normally; without it such a row would pass with
            // nothing compared.
            ADD_FAILURE() << "did not throw";
        } catch (const std::exception& e) {
            EXPECT_EQ(failureText(e, plain).toStdString(), c.shown.toStdString());
        }
    }
}

}  // namespace
