// SMTP through libcurl: STARTTLS whenever the server offers it, and never a login in the clear.
#include "mailer.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include <curl/curl.h>
#include <openssl/rand.h>

namespace service {

namespace {

struct Upload {
    std::string data;
    std::size_t sent = 0;
};

// libcurl calls this until it returns 0, which ends the message; `sent` keeps the place between
// calls. With 100 bytes to send and room for 64, the calls return 64, 36 and 0.
std::size_t readMessage(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const std::size_t room = size * count;
    const std::size_t n = std::min(room, upload->data.size() - upload->sent);
    std::memcpy(buffer, upload->data.data() + upload->sent, n);
    upload->sent += n;
    return n;
}

// The time is UTC, hence the fixed +0000. strftime takes the day and month names from the
// process's locale, and mail headers need the English ones of the "C" locale.
std::string dateHeader() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S +0000", &utc);
    return buffer;
}

std::string messageId(const std::string& from) {
    unsigned char random[12];
    RAND_bytes(random, sizeof random);
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (const unsigned char b : random) {
        id += hex[b >> 4];
        id += hex[b & 15];
    }
    // The part from the '@' on is kept with its '@', so the id reads as 24 hex digits followed by
    // the sender's domain.
    const auto at = from.find('@');
    return "<" + id + (at == std::string::npos ? std::string("@zelmar") : from.substr(at)) + ">";
}

}  // namespace

// Builds the whole message in memory, then runs one blocking transfer on the calling thread, which
// waits up to 20 seconds.
std::optional<std::string> sendMail(const MailSettings& settings, const std::string& to,
                                    const std::string& subject, const std::string& text) {
    CURL* curl = curl_easy_init();
    if (!curl) return "libcurl could not start";
    Upload upload;
    // Each header ends with CRLF, and the empty line after the last one separates the headers from
    // the text.
    upload.data = "Date: " + dateHeader() + "\r\nTo: <" + to + ">\r\nFrom: <" + settings.from +
                  ">\r\nMessage-ID: " + messageId(settings.from) + "\r\nSubject: " + subject +
                  "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
                  "Content-Transfer-Encoding: 8bit\r\n\r\n" +
                  text;
    const std::string url = std::string(settings.port == 465 ? "smtps://" : "smtp://") +
                            settings.server + ":" + std::to_string(settings.port);
    const std::string sender = "<" + settings.from + ">";
    // Server and recipient go by these envelope addresses, not by the To and From headers above.
    // libcurl keeps only a pointer to the list, so it must live until the transfer is over, as
    // must `upload`.
    curl_slist* recipients = curl_slist_append(nullptr, ("<" + to + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // A password only ever goes over TLS; without one, plain delivery is allowed where the
    // server offers no STARTTLS.
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     static_cast<long>(settings.user.empty() ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    if (!settings.user.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, settings.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, settings.password.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, sender.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    // Makes libcurl send a message, read through readMessage, instead of a plain SMTP command.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // Keeps libcurl from using signals for its timeouts, which does not go with many threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    // The device gives up after 25 seconds; the answer must reach it before that.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    // The text is libcurl's own constant string for the code, so it outlives the handle and holds
    // none of the settings.
    if (rc != CURLE_OK) return curl_easy_strerror(rc);
    return std::nullopt;
}

}  // namespace service
