// A bare TCP connection to a loopback port, for tests that send what no HTTP client would: bodies
// in chunks, headers a byte at a time, requests cut short.
#pragma once

#include <chrono>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class RawSocket {
public:
    // from: the loopback address to connect from (any of 127.0.0.0/8), as if from another
    // client; the default is 127.0.0.1.
    explicit RawSocket(int port, const char* from = nullptr) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (from) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            inet_pton(AF_INET, from, &local.sin_addr);
            if (::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) close();
        }
        if (m_fd < 0) return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) close();
    }
    ~RawSocket() { close(); }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    bool open() const { return m_fd >= 0; }

    // False once the service has closed its side, the connection broke, or the service took no
    // byte for 5 s.
    bool send(const std::string& bytes) {
        if (m_fd < 0) return false;
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, 5000) <= 0 || (p.revents & (POLLERR | POLLHUP))) return false;
            const ssize_t n =
                ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Everything the service sends until it closes the connection, `wait` passes without a
    // byte, or what came ends with `end`.
    std::string receive(std::chrono::milliseconds wait, const std::string& end = {}) {
        std::string out;
        char buffer[4096];
        while (m_fd >= 0 && (end.empty() || !out.ends_with(end))) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) break;
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                m_closedByPeer = true;
                break;
            }
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

    // Whether the service ended the connection, waiting at most `wait` for it.
    bool closedByPeer(std::chrono::milliseconds wait) {
        receive(wait);
        return m_closedByPeer;
    }

private:
    void close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

    int m_fd = -1;
    bool m_closedByPeer = false;
};
