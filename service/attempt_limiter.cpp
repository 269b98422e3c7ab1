// Fixed windows of wrong tries; a window starts at its first wrong try.
#include "attempt_limiter.h"

namespace service {

AttemptLimiter::AttemptLimiter(int perAddress, int perShop, std::chrono::seconds window,
                               Clock clock)
    : m_perAddress(perAddress), m_perShop(perShop), m_window(window), m_clock(std::move(clock)) {}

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
    auto& count = counts[key];
    if (count.wrong == 0 || now - count.start >= m_window) count = Count{now, 0};
    ++count.wrong;
}

bool AttemptLimiter::allowed(const std::string& address, const std::string& shop) {
    std::lock_guard lock(m_mutex);
    return within(m_byAddress, address, m_perAddress) && within(m_byShop, shop, m_perShop);
}

bool AttemptLimiter::take(const std::string& address, const std::string& shop) {
    std::lock_guard lock(m_mutex);
    if (!within(m_byAddress, address, m_perAddress) || !within(m_byShop, shop, m_perShop))
        return false;
    add(m_byAddress, address);
    add(m_byShop, shop);
    return true;
}

void AttemptLimiter::remove(std::map<std::string, Count>& counts, const std::string& key) {
    const auto it = counts.find(key);
    if (it != counts.end() && it->second.wrong > 0) --it->second.wrong;
}

void AttemptLimiter::giveBack(const std::string& address, const std::string& shop) {
    std::lock_guard lock(m_mutex);
    remove(m_byAddress, address);
    remove(m_byShop, shop);
}

}  // namespace service
