// The wrong-password limits over a clock the test moves, and the password hash itself.
#include <gtest/gtest.h>

#include "attempt_limiter.h"
#include "password.h"

namespace {

using namespace std::chrono_literals;

// Tests run without waiting: the limiter asks the lambda for the time, and a test moves m_now.
class Limits : public ::testing::Test {
protected:
    std::chrono::steady_clock::time_point m_now{};
    // Three tries per address, five per shop, in a window of 15 minutes. The lambda reads m_now,
    // so m_now has to be declared first.
    service::AttemptLimiter m_limiter{3, 5, 15min, [this] { return m_now; }};

    // Each take() must succeed, so the tries asked for have to fit in what both limits have left.
    void fail(const std::string& address, const std::string& shop, int times) {
        for (int i = 0; i < times; ++i)
            EXPECT_TRUE(m_limiter.take(address, shop));
    }
};

TEST_F(Limits, AnAddressIsStoppedAfterItsWrongTriesUntilTheWindowEnds) {
    fail("10.0.0.1", "a", 2);
    // allowed() only looks: after two of three tries it can be asked freely without using up the
    // third.
    EXPECT_TRUE(m_limiter.allowed("10.0.0.1", "a"));
    fail("10.0.0.1", "a", 1);
    EXPECT_FALSE(m_limiter.allowed("10.0.0.1", "a"));
    EXPECT_FALSE(m_limiter.allowed("10.0.0.1", "b")) << "the address is stopped for every shop";
    EXPECT_TRUE(m_limiter.allowed("10.0.0.2", "a"));
    m_now += 14min;
    EXPECT_FALSE(m_limiter.allowed("10.0.0.1", "a"));
    // Exactly 15 minutes after the tries the address is free again.
    m_now += 1min;
    EXPECT_TRUE(m_limiter.allowed("10.0.0.1", "a"));
}

TEST_F(Limits, AShopIsProtectedFromGuessesSpreadOverManyAddresses) {
    // Each address has one try of its three, so only the shop's count of five can stop the new
    // address.
    for (int i = 0; i < 5; ++i)
        fail("10.0.1." + std::to_string(i), "a", 1);
    EXPECT_FALSE(m_limiter.allowed("10.0.2.1", "a"));
    EXPECT_TRUE(m_limiter.allowed("10.0.2.1", "b"));
    m_now += 15min;
    EXPECT_TRUE(m_limiter.allowed("10.0.2.1", "a"));
}

TEST_F(Limits, TakingCountsAtOnceAndAGivenBackTryIsFree) {
    EXPECT_TRUE(m_limiter.take("10.0.0.1", "a"));
    m_limiter.giveBack("10.0.0.1", "a");
    fail("10.0.0.1", "a", 3);
    EXPECT_FALSE(m_limiter.take("10.0.0.1", "a"));
    // A refused try counts nothing: the shop's own count is still 3 of 5.
    fail("10.0.0.2", "a", 2);
    // The third address is unused; the shop's 3 + 2 = 5 tries refuse it.
    EXPECT_FALSE(m_limiter.take("10.0.0.3", "a"));
}

TEST(Password, OnlyTheRightPasswordMatchesItsSaltedHash) {
    const auto first = service::hashPassword("shop-secret-1");
    const auto second = service::hashPassword("shop-secret-1");
    // Every call draws its own salt, so equal passwords give different hashes.
    EXPECT_NE(first.salt, second.salt);
    EXPECT_NE(first.hash, second.hash);
    EXPECT_EQ(first.hash.find("shop-secret-1"), std::string::npos);
    EXPECT_TRUE(service::verifyPassword("shop-secret-1", first));
    EXPECT_TRUE(service::verifyPassword("shop-secret-1", second));
    EXPECT_FALSE(service::verifyPassword("shop-secret-2", first));
    EXPECT_FALSE(service::verifyPassword("", first));
    EXPECT_NE(service::quickDigest("shop-secret-1", first),
              service::quickDigest("shop-secret-1", second));
}

}  // namespace
