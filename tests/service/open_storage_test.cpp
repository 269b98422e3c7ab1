// open_storage: which addresses it refuses and with which message, in this build's back-ends.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage.h"

namespace {

struct Refused {
    std::string url;
    std::string messageStart;
};

// PostgreSQL on a loopback port where nothing listens: refused at once when the service has
// PostgreSQL, and before any connection when it was built without.
std::vector<Refused> refusedAddresses() {
    return {
        {"sqlite:", "The sqlite: address needs a file path."},
            {"mysql://shop@127.0.0.1/zelmar", "Unknown database address"},
#if ZELMAR_WITH_POSTGRES
            {"postgresql://zelmar@127.0.0.1:1/none", "Cannot connect to PostgreSQL"},
#else
            {"postgresql://zelmar@127.0.0.1:1/none",
             "This service was built without PostgreSQL; use sqlite:PATH."},
            {"postgres://zelmar@127.0.0.1:1/none",
             "This service was built without PostgreSQL; use sqlite:PATH."},
#endif
    };
}

void PrintTo(const Refused& refused, std::ostream* out) {
    *out << refused.url;
}

class OpenStorageRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(OpenStorageRefuses, WithAMessageThatSaysWhy) {
    try {
        service::open_storage(GetParam().url);
        FAIL() << GetParam().url << " was opened";
    } catch (const service::StorageError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(GetParam().messageStart, 0), 0U) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Addresses, OpenStorageRefuses, ::testing::ValuesIn(refusedAddresses()));

}  // namespace
