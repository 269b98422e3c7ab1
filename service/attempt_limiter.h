// Counts wrong passwords per client address and per shop within a time window, so that
// guessing a sync password takes years instead of minutes.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace service {

class AttemptLimiter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    AttemptLimiter(int perAddress, int perShop, std::chrono::seconds window, Clock clock);

    // False while the address or the shop has used up its wrong tries of the window.
    bool allowed(const std::string& address, const std::string& shop);
    // Counts a try against both limits at once, before the try is made, so tries that arrive
    // together cannot all pass one check; false (counting nothing) when either limit is used up.
    bool take(const std::string& address, const std::string& shop);
    // Takes back a try that turned out not to count (the right password, an order not placed).
    void giveBack(const std::string& address, const std::string& shop);

private:
    struct Count {
        std::chrono::steady_clock::time_point start;
        int wrong = 0;
    };
    bool within(std::map<std::string, Count>& counts, const std::string& key, int limit);
    void add(std::map<std::string, Count>& counts, const std::string& key);
    static void remove(std::map<std::string, Count>& counts, const std::string& key);

    int m_perAddress;
    int m_perShop;
    std::chrono::seconds m_window;
    Clock m_clock;
    std::mutex m_mutex;
    std::map<std::string, Count> m_byAddress;
    std::map<std::string, Count> m_byShop;
};

// The network an address belongs to, as one provider hands them out: the first three parts of
// an IPv4 address, the first 48 bits of an IPv6 one. The address itself when it is neither.
std::string networkOf(const std::string& address);

}  // namespace service
