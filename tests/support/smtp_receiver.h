// A mail server on loopback that takes every mail without TLS or login and keeps it, so tests
// can read what the service sent.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Runs a small SMTP server on a thread of its own, one client after another, and keeps what each
// DATA section brings as a ReceivedMail. The port is known before the constructor returns, so a
// test reads port(), points its sender there and then calls waitFor(). The serving thread adds to
// m_mails and the test reads copies of it, both under m_mutex, while m_arrived wakes a waiting
// test.
struct ReceivedMail {
    std::string from;
    std::vector<std::string> to;
    std::string data;
};

class SmtpReceiver {
public:
    SmtpReceiver() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port stays 0 from the empty braces, so the system picks a free one at bind;
        // getsockname then tells which.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~SmtpReceiver() {
        // Set before the shutdown, which makes a blocked accept fail so that serve() can return.
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        // Waits for a session still open: talk() sits in read until its client quits or hangs up.
        m_thread.join();
    }

    int port() const { return m_port; }

    // Waits until the mail numbered `count` (from 1) has come, or 20 seconds have passed.
    std::vector<ReceivedMail> waitFor(std::size_t count) {
        std::unique_lock lock(m_mutex);
        // The count is checked before waiting, so mails that came earlier are included. After a
        // timeout the list is shorter than `count`; callers check its size.
        m_arrived.wait_for(lock, std::chrono::seconds(20), [&] { return m_mails.size() >= count; });
        return m_mails;
    }
    std::vector<ReceivedMail> mails() {
        std::lock_guard lock(m_mutex);
        return m_mails;
    }

private:
    void serve() {
        while (!m_stopping) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0) return;
            talk(client);
            ::close(client);
        }
    }

    static void say(int client, const std::string& line) {
        const std::string out = line + "\r\n";
        (void)!::write(client, out.data(), out.size());
    }

    // One session: greeting, EHLO, MAIL, RCPT, DATA up to the lone dot, QUIT.
    void talk(int client) {
        say(client, "220 test.local ESMTP");
        std::string buffer;
        ReceivedMail mail;
        bool inData = false;
        char chunk[4096];
        for (;;) {
            // One read may bring half a line or several; the rest stays in the buffer for the next
            // round.
            const auto newline = buffer.find("\r\n");
            if (newline == std::string::npos) {
                const ssize_t n = ::read(client, chunk, sizeof chunk);
                if (n <= 0) return;
                buffer.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            std::string line = buffer.substr(0, newline);
            buffer.erase(0, newline + 2);
            if (inData) {
                if (line == ".") {
                    inData = false;
                    {
                        std::lock_guard lock(m_mutex);
                        m_mails.push_back(mail);
                    }
                    m_arrived.notify_all();
                    // A second mail in the same session starts without the first one's recipients.
                    mail = {};
                    say(client, "250 queued");
                } else {
                    // Senders double a leading dot so that it can't end the mail: "..x" is kept as
                    // ".x".
                    if (line.starts_with("..")) line.erase(0, 1);
                    mail.data += line + "\n";
                }
                continue;
            }
            const std::string verb = line.substr(0, 4);
            if (verb == "EHLO" || verb == "HELO")
                say(client, "250 test.local");
            else if (verb == "MAIL") {
                // Keeps all that follows the colon, angle brackets included: "MAIL FROM:<x>" gives
                // "<x>".
                mail.from = line.substr(line.find(':') + 1);
                say(client, "250 ok");
            } else if (verb == "RCPT") {
                mail.to.push_back(line.substr(line.find(':') + 1));
                say(client, "250 ok");
            } else if (verb == "DATA") {
                inData = true;
                say(client, "354 go on");
            } else if (verb == "QUIT") {
                say(client, "221 bye");
                return;
            } else
                say(client, "250 ok");
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<ReceivedMail> m_mails;
};
