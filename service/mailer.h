// Sends a plain-text mail through the shop's SMTP server with libcurl.
#pragma once

#include <optional>
#include <string>

namespace service {

struct MailSettings {
    std::string server;  // host name or address; empty: the service sends no mail
    int port = 587;      // 465 speaks TLS from the start, every other port STARTTLS
    std::string user;    // empty: no login
    std::string password;
    std::string from;  // the sender's address
};

// Delivers the mail; the reason it failed (for the operator, never with the password), or none.
std::optional<std::string> sendMail(const MailSettings& settings, const std::string& to,
                                    const std::string& subject, const std::string& text);

}  // namespace service
