// The e-mail codes of password recovery: a 6-digit code mailed to an address, of which only a
// keyed hash is kept, valid for 10 minutes, accepted once, ended by 5 wrong tries. Codes live in
// this process's memory. Safe to call from many threads at once.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "api.h"
#include "attempt_limiter.h"

namespace service {

class EmailCodes {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Mails the code to the address: the reason it failed, or none. No function: the service has
    // no mail server.
    using Mail = std::function<std::optional<std::string>(const std::string& address,
                                                          const std::string& code)>;

    // Whether the shop path names a shop whose sync is set up; codes go only to such shops.
    using ShopExists = std::function<bool(const std::string& shop)>;

    EmailCodes(Mail mail, Clock clock, ShopExists shopExists);

    // {"email"}: mails a new code; the address's earlier code ends.
    ApiResponse send(const std::string& shop, const std::string& body, const std::string& client);
    // {"email", "code"}: ok once for the right unexpired code.
    ApiResponse check(const std::string& shop, const std::string& body);

    static constexpr auto lifetime = std::chrono::minutes(10);
    static constexpr int wrongTries = 5;

private:
    struct Code {
        std::string hash;
        std::chrono::steady_clock::time_point expires;
        int wrong = 0;
    };
    std::string hashOf(const std::string& key, const std::string& code) const;

    Mail m_mail;
    Clock m_clock;
    ShopExists m_shopExists;
    std::string m_secret;    // keys the code hashes; made at start, never leaves memory
    AttemptLimiter m_sends;  // by client and by e-mail address, whatever the shop
    std::mutex m_mutex;
    std::map<std::string, Code> m_codes;  // by shop and address
};

// The mail's text for a code.
std::string codeMailText(const std::string& code);

}  // namespace service
