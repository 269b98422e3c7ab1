// Fixed windows of wrong tries; a window starts at its first wrong try.
#include "attempt_limiter.h"

#include <cstring>

#include <arpa/inet.h>

namespace service {

AttemptLimiter::AttemptLimiter(int perAddress, int perShop, std::chrono::seconds window,
                               Clock clock)
    : m_perAddress(perAddress), m_perShop(perShop), m_window(window), m_clock(std::move(clock)) {}

// The caller holds m_mutex. With a limit of 10, counts 0 to 9 pass and 10 is refused until the
// window, measured from its first try, is over. A missing key passes without an entry being made.
bool AttemptLimiter::within(std::map<std::string, Count>& counts, const std::string& key,
                            int limit) {
    const auto it = counts.find(key);
    if (it == counts.end()) return true;
    if (m_clock() - it->second.start >= m_window) {
        counts.erase(it);
        return true;
    }
    return it->second.wrong < limit;
}

void AttemptLimiter::add(std::map<std::string, Count>& counts, const std::string& key) {
    const auto now = m_clock();
    // Many addresses must not grow the table without end: drop the windows that are over.
    if (counts.size() >= 10000)
        std::erase_if(counts,
                      [&](const auto& entry) { return now - entry.second.start >= m_window; });
    // A new entry starts with wrong at 0, and so does one whose tries were all given back; both
    // begin a fresh window now.
    auto& count = counts[key];
    if (count.wrong == 0 || now - count.start >= m_window) count = Count{now, 0};
    ++count.wrong;
}

bool AttemptLimiter::allowed(const std::string& address, const std::string& shop) {
    std::lock_guard lock(m_mutex);
    return within(m_byAddress, address, m_perAddress) && within(m_byShop, shop, m_perShop);
}

// Both limits are checked before either is counted, under one lock, so a refusal by one leaves the
// other unchanged.
bool AttemptLimiter::take(const std::string& address, const std::string& shop) {
    std::lock_guard lock(m_mutex);
    if (!within(m_byAddress, address, m_perAddress) || !within(m_byShop, shop, m_perShop))
        return false;
    add(m_byAddress, address);
    add(m_byShop, shop);
    return true;
}

// The entry may be gone or already at zero by now, so the count never drops below zero.
void AttemptLimiter::remove(std::map<std::string, Count>& counts, const std::string& key) {
    const auto it = counts.find(key);
    if (it != counts.end() && it->second.wrong > 0) --it->second.wrong;
}

// Needs the same two keys that were passed to take.
void AttemptLimiter::giveBack(const std::string& address, const std::string& shop) {
    std::lock_guard lock(m_mutex);
    remove(m_byAddress, address);
    remove(m_byShop, shop);
}

std::string networkOf(const std::string& address) {
    in6_addr v6{};
    in_addr v4{};
    char text[INET6_ADDRSTRLEN];
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        // The address is in network byte order, hence htonl for the mask; a last part of 77
        // becomes 0.
        v4.s_addr &= htonl(0xffffff00u);
        return inet_ntop(AF_INET, &v4, text, sizeof text) ? std::string(text) + "/24" : address;
    }
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        // An IPv4 address written as IPv6 is one of IPv4's networks.
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            // The IPv4 address is the last 4 of the 16 bytes; as dotted text it takes the branch
            // above, so the recursion ends there.
            std::memcpy(&v4, v6.s6_addr + 12, 4);
            return networkOf(inet_ntop(AF_INET, &v4, text, sizeof text));
        }
        // Keeps the first 6 bytes, which are the 48 bits, and clears the other 10.
        std::memset(v6.s6_addr + 6, 0, 10);
        return inet_ntop(AF_INET6, &v6, text, sizeof text) ? std::string(text) + "/48" : address;
    }
    return address;
}

}  // namespace service
