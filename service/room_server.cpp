// The library hands each accepted socket to its task queue; the queue here runs that at once on
// the accept thread, which only gives the socket to the room. Requests are then read through a
// stream that first yields the bytes the room took in.
#include "room_server.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>

#include "socket_address.h"

namespace service {

namespace {

// How long a thread waits for a connection's next request before it hands the connection back
// to the room.
constexpr std::chrono::milliseconds lingering{2};

class AtOnce final : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

bool ready(int fd, short events, time_t seconds, time_t microseconds) {
    pollfd p{fd, events, 0};
    const auto wait = static_cast<int>(seconds * 1000 + microseconds / 1000);
    int n = 0;
    do
        n = ::poll(&p, 1, wait);
    while (n < 0 && errno == EINTR);
    return n > 0;
}

// A connection's socket with the bytes already taken in from it in front.
class RoomStream final : public httplib::Stream {
public:
    RoomStream(int fd, std::string received, time_t readSeconds, time_t readMicroseconds,
               time_t writeSeconds, time_t writeMicroseconds)
        : m_fd(fd),
          m_buffer(std::move(received)),
          m_readSeconds(readSeconds),
          m_readMicroseconds(readMicroseconds),
          m_writeSeconds(writeSeconds),
          m_writeMicroseconds(writeMicroseconds) {}

    bool is_readable() const override {
        return m_offset < m_buffer.size() || ready(m_fd, POLLIN, m_readSeconds, m_readMicroseconds);
    }
    bool is_writable() const override {
        return ready(m_fd, POLLOUT, m_writeSeconds, m_writeMicroseconds);
    }

    ssize_t read(char* ptr, size_t size) override {
        if (m_offset == m_buffer.size()) {
            m_buffer.clear();
            m_offset = 0;
            if (!ready(m_fd, POLLIN, m_readSeconds, m_readMicroseconds)) return -1;
            char chunk[16 * 1024];
            ssize_t got = 0;
            do
                got = ::recv(m_fd, chunk, sizeof chunk, 0);
            while (got < 0 && errno == EINTR);
            if (got <= 0) return got;
            m_buffer.assign(chunk, static_cast<std::size_t>(got));
        }
        const std::size_t n = std::min(size, m_buffer.size() - m_offset);
        std::memcpy(ptr, m_buffer.data() + m_offset, n);
        m_offset += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        return ::send(m_fd, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = peerAddress(m_fd, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = localAddress(m_fd, port);
    }
    socket_t socket() const override { return m_fd; }

    // What was read from the socket beyond the request: the start of the next one.
    std::string leftover() const { return m_buffer.substr(m_offset); }

    // Whether the next request is in whole (as the waiting room takes one in) within `wait`.
    bool nextRequestWithin(std::chrono::milliseconds wait, std::size_t bodyKept) {
        m_buffer.erase(0, m_offset);
        m_offset = 0;
        const auto end = std::chrono::steady_clock::now() + wait;
        while (!WaitingRoom::whole(m_buffer, bodyKept)) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ready(m_fd, POLLIN, 0, left.count())) return false;
            char chunk[16 * 1024];
            const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got <= 0) return false;
            m_buffer.append(chunk, static_cast<std::size_t>(got));
        }
        return true;
    }

private:
    int m_fd;
    std::string m_buffer;
    std::size_t m_offset = 0;
    time_t m_readSeconds;
    time_t m_readMicroseconds;
    time_t m_writeSeconds;
    time_t m_writeMicroseconds;
};

}  // namespace

RoomServer::RoomServer(WaitingRoom::Limits limits, std::size_t threads)
    : m_bodyKept(limits.bodyKept),
      m_pool(std::make_unique<httplib::ThreadPool>(std::max<std::size_t>(1, threads))),
      m_room(limits, [this](int fd, std::string received, std::size_t served) {
          m_pool->enqueue([this, fd, received = std::move(received), served]() mutable {
              serve(fd, std::move(received), served);
          });
      }) {
    new_task_queue = [] { return new AtOnce; };
}

RoomServer::~RoomServer() {
    m_room.stop();
    m_pool->shutdown();
}

void RoomServer::widenBacklog() {
    ::listen(svr_sock_, SOMAXCONN);
}

bool RoomServer::process_and_close_socket(socket_t sock) {
    m_room.admit(sock);
    return true;
}

void RoomServer::serve(int fd, std::string received, std::size_t served) {
    RoomStream stream(fd, std::move(received), read_timeout_sec_, read_timeout_usec_,
                      write_timeout_sec_, write_timeout_usec_);
    for (;;) {
        const bool last = served + 1 >= keep_alive_max_count_;
        bool closed = false;
        const bool answered = process_request(stream, last, closed, nullptr);
        if (!answered || closed || last || !is_running()) {
            m_room.close(fd);
            return;
        }
        ++served;
        // A busy client sends its next request right after reading the answer; serving it
        // here spares two hand-overs through the room. Any other goes back to wait there.
        if (!stream.nextRequestWithin(lingering, m_bodyKept)) {
            m_room.wait(fd, stream.leftover(), served);
            return;
        }
    }
}

}  // namespace service
