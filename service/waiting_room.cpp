// One epoll thread over every waiting connection. The sockets stay blocking for the handlers
// that get them; the room only ever reads with MSG_DONTWAIT.
#include "waiting_room.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "socket_address.h"

namespace service {

namespace {

// Headers beyond this are refused by the HTTP library anyway.
constexpr std::size_t maxHeaderBytes = 64 * 1024;

std::string busyAnswer() {
    const std::string body =
        R"({"error":"Too many connections from this address. Try again in a minute."})";
    return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
           "Connection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string lowerCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The value of a header in a block of lower-case header lines; none when it is missing.
std::optional<std::string> headerValue(const std::string& headers, const std::string& name) {
    const std::string key = "\r\n" + name + ":";
    const auto at = headers.find(key);
    if (at == std::string::npos) return std::nullopt;
    const auto start = headers.find_first_not_of(" \t", at + key.size());
    const auto end = headers.find("\r\n", at + key.size());
    if (start == std::string::npos || start >= end) return std::string();
    return headers.substr(start, end - start);
}

}  // namespace

bool WaitingRoom::whole(const std::string& received, std::size_t bodyKept) {
    const auto end = received.find("\r\n\r\n");
    if (end == std::string::npos) return received.size() > maxHeaderBytes;
    const std::string headers = lowerCase(received.substr(0, end + 2));
    if (headerValue(headers, "transfer-encoding") || headerValue(headers, "expect")) return true;
    const auto length = headerValue(headers, "content-length");
    if (!length) return true;
    std::size_t size = 0;
    for (const char c : *length) {
        if (c < '0' || c > '9' || size > bodyKept) return true;  // the library judges it
        size = size * 10 + static_cast<std::size_t>(c - '0');
    }
    return size > bodyKept || received.size() >= end + 4 + size;
}

WaitingRoom::WaitingRoom(Limits limits, Ready ready)
    : m_limits(limits), m_ready(std::move(ready)), m_epoll(epoll_create1(EPOLL_CLOEXEC)) {
    m_thread = std::thread([this] { run(); });
}

WaitingRoom::~WaitingRoom() {
    stop();
    m_thread.join();
    ::close(m_epoll);
}

void WaitingRoom::stop() {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    while (!m_waiting.empty())
        drop(m_waiting.begin()->first);
    // A handler that waits for more of its request gets none; its answer still goes out.
    for (const auto& [fd, address] : m_addressOf)
        ::shutdown(fd, SHUT_RD);
}

void WaitingRoom::admit(int fd) {
    int port = 0;
    const std::string address = peerAddress(fd, port);
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
        ::close(fd);
        return;
    }
    auto& open = m_open[address];
    if (m_limits.perAddress > 0 && open >= m_limits.perAddress) {
        // Said without reading the request: the client learns why instead of hanging.
        static const std::string answer = busyAnswer();
        ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
        if (open == 0) m_open.erase(address);
        return;
    }
    ++open;
    m_addressOf[fd] = address;
    Waiting waiting;
    waiting.address = address;
    enter(fd, std::move(waiting));
}

void WaitingRoom::wait(int fd, std::string received, std::size_t served) {
    std::unique_lock lock(m_mutex);
    const auto it = m_addressOf.find(fd);
    // Not a connection of the room's (never so for one it handed out): its number may be
    // another's by now, so it is left alone.
    if (it == m_addressOf.end()) return;
    if (m_stopping) {
        drop(fd);
        return;
    }
    Waiting waiting;
    waiting.address = it->second;
    waiting.received = std::move(received);
    waiting.served = served;
    // A client may send its next request before reading the answer to the last one.
    if (whole(waiting.received, m_limits.bodyKept)) {
        lock.unlock();
        m_ready(fd, std::move(waiting.received), served);
        return;
    }
    enter(fd, std::move(waiting));
}

void WaitingRoom::close(int fd) {
    std::lock_guard lock(m_mutex);
    drop(fd);
}

void WaitingRoom::enter(int fd, Waiting waiting) {
    waiting.since = std::chrono::steady_clock::now();
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = fd;
    if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
        drop(fd);
        return;
    }
    m_waiting[fd] = std::move(waiting);
}

void WaitingRoom::drop(int fd) {
    const auto waiting = m_waiting.find(fd);
    if (waiting != m_waiting.end()) {
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
        m_waiting.erase(waiting);
    }
    const auto it = m_addressOf.find(fd);
    if (it != m_addressOf.end()) {
        const auto open = m_open.find(it->second);
        if (open != m_open.end() && --open->second == 0) m_open.erase(open);
        m_addressOf.erase(it);
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

void WaitingRoom::run() {
    epoll_event events[64];
    auto lastExpiry = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) return;
        }
        const int n = epoll_wait(m_epoll, events, 64, 100);
        for (int i = 0; i < n; ++i)
            takeIn(events[i].data.fd);
        const auto now = std::chrono::steady_clock::now();
        if (now - lastExpiry >= std::chrono::milliseconds(100)) {
            expire();
            lastExpiry = now;
        }
    }
}

void WaitingRoom::takeIn(int fd) {
    std::unique_lock lock(m_mutex);
    const auto it = m_waiting.find(fd);
    if (it == m_waiting.end()) return;
    Waiting& waiting = it->second;
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            waiting.received.append(buffer, static_cast<std::size_t>(got));
            if (whole(waiting.received, m_limits.bodyKept)) {
                epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
                Waiting ready = std::move(waiting);
                m_waiting.erase(it);
                // Handed over outside the lock: waking a worker takes a while.
                lock.unlock();
                m_ready(fd, std::move(ready.received), ready.served);
                return;
            }
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (got < 0 && errno == EINTR) continue;
        // The client closed its side or the connection broke.
        drop(fd);
        return;
    }
}

void WaitingRoom::expire() {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(m_mutex);
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        const Waiting& waiting = it->second;
        const auto earned =
            std::chrono::microseconds(waiting.received.size() * 1000000 /
                                      std::max<std::uint64_t>(1, m_limits.bytesPerSecond));
        const bool late = waiting.received.empty()
                              ? now - waiting.since > m_limits.idle
                              : now - waiting.since > m_limits.deadline + earned;
        const int fd = it->first;
        ++it;
        if (late) drop(fd);
    }
}

}  // namespace service
