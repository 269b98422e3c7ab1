// Making, mailing and checking e-mail codes, with the limits that keep them from being guessed
// or used to flood an inbox.
#include "email_codes.h"

#include <regex>

#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "password.h"

namespace service {

namespace {

constexpr std::size_t maxAddressBytes = 254;

ApiResponse ok() {
    return {200, R"({"ok":true})"};
}
ApiResponse refuse(int status, const std::string& message) {
    return {status, errorBody(message)};
}

std::string text(const Json& body, const char* name) {
    const auto it = body.find(name);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The address as the devices send it: trimmed, lower case, one "@", a dotted domain ending in
// two or more letters, and nothing that could end the address inside a mail header.
std::optional<std::string> address(const Json& body) {
    std::string a = text(body, "email");
    const auto first = a.find_first_not_of(' ');
    const auto last = a.find_last_not_of(' ');
    a = first == std::string::npos ? std::string() : a.substr(first, last - first + 1);
    for (char& c : a)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    static const std::regex pattern(R"(^[^\s@<>",;]+@[^\s@<>",;]+\.[a-z]{2,}$)");
    if (a.empty() || a.size() > maxAddressBytes) return std::nullopt;
    for (const unsigned char c : a)
        if (c < 0x20 || c == 0x7f) return std::nullopt;
    if (!std::regex_match(a, pattern)) return std::nullopt;
    return a;
}

// The body as a JSON object and its address, or the status and message of the refusal.
struct Refusal {
    int status;
    std::string message;
};
std::optional<std::string> readAddressOf(const std::string& requestBody, Json& body,
                                         Refusal& refusal) {
    try {
        body = parseObject(requestBody);
    } catch (const ApiError& e) {
        refusal = {e.status(), e.what()};
        return std::nullopt;
    }
    auto to = address(body);
    if (!to) refusal = {400, "Enter a correct email address"};
    return to;
}

// A uniform 6-digit code from the operating system's random source.
std::optional<std::string> newCode() {
    for (;;) {
        std::uint32_t value = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1)
            return std::nullopt;
        // Values past the last whole million would make low codes more likely.
        if (value >= 4294000000u) continue;
        char digits[8];
        std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(value % 1000000));
        return std::string(digits);
    }
}

}  // namespace

std::string codeMailText(const std::string& code) {
    return "Your ZELMAR code is " + code +
           ".\r\n\r\nType it in the app within 10 minutes. If you did not ask for a code, you "
           "can ignore this mail; nobody can use your account without it.\r\n";
}

EmailCodes::EmailCodes(Mail mail, Clock clock, ShopExists shopExists)
    : m_mail(std::move(mail)),
      m_clock(clock),
      m_shopExists(std::move(shopExists)),
      // Per hour: 20 codes from one client address, 5 to one e-mail address.
      m_sends(20, 5, std::chrono::hours(1), clock) {
    unsigned char secret[32];
    if (RAND_bytes(secret, sizeof secret) != 1) throw std::runtime_error("no random source");
    m_secret.assign(reinterpret_cast<const char*>(secret), sizeof secret);
}

std::string EmailCodes::hashOf(const std::string& key, const std::string& code) const {
    const std::string message = key + '\n' + code;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    HMAC(EVP_sha256(), m_secret.data(), static_cast<int>(m_secret.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

ApiResponse EmailCodes::send(const std::string& shop, const std::string& requestBody,
                             const std::string& client) {
    Json body;
    Refusal refusal;
    const auto to = readAddressOf(requestBody, body, refusal);
    if (!to) return refuse(refusal.status, refusal.message);
    if (!m_mail)
        return refuse(503,
                      "This server cannot send email codes: no mail server is set up. Ask the "
                      "owner or an admin to set a new password for you (menu > Users).");
    try {
        if (!m_shopExists(shop)) return refuse(404, "Sync is not set up for this shop.");
    } catch (const StorageError&) {
        return refuse(503, "The sync server could not reach its database. Try again later.");
    }
    // An inbox is one, whichever shop path the request names.
    if (!m_sends.take(client, *to))
        return refuse(429, "Too many codes were sent. Wait an hour and try again.");
    const auto code = newCode();
    if (!code) {
        m_sends.giveBack(client, *to);
        return refuse(503, "The server could not make a code. Try again.");
    }
    const std::string key = shop + '\n' + *to;
    if (const auto problem = m_mail(*to, *code))
        return refuse(502, "The code could not be mailed. Check the address and try again.");
    std::lock_guard lock(m_mutex);
    const auto now = m_clock();
    // Many addresses must not grow the table without end: drop the codes that are over.
    if (m_codes.size() >= 10000)
        std::erase_if(m_codes, [&](const auto& entry) { return entry.second.expires <= now; });
    m_codes[key] = Code{hashOf(key, *code), now + lifetime, 0};
    return ok();
}

ApiResponse EmailCodes::check(const std::string& shop, const std::string& requestBody) {
    Json body;
    Refusal refusal;
    const auto to = readAddressOf(requestBody, body, refusal);
    if (!to) return refuse(refusal.status, refusal.message);
    const std::string code = text(body, "code");
    if (code.size() != 6 || code.find_first_not_of("0123456789") != std::string::npos)
        return refuse(400, "Enter the 6-digit code from the email.");
    const std::string key = shop + '\n' + *to;
    std::lock_guard lock(m_mutex);
    const auto it = m_codes.find(key);
    if (it == m_codes.end())
        return refuse(400, "No code is waiting for this email. Send a new one.");
    if (m_clock() >= it->second.expires) {
        m_codes.erase(it);
        return refuse(400, "The code has expired. Send a new one.");
    }
    if (!sameText(it->second.hash, hashOf(key, code))) {
        if (++it->second.wrong >= wrongTries) {
            m_codes.erase(it);
            return refuse(400, "The code is wrong. That was the last try: send a new code.");
        }
        return refuse(400, "The code is wrong");
    }
    m_codes.erase(it);
    return ok();
}

}  // namespace service
