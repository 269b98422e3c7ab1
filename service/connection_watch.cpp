// The connections are found in the process's own descriptor table, since the HTTP library keeps
// its accepted sockets to itself; shutting one down wakes the thread that waits on it, which then
// closes it as it would any connection the client ended.
#include "connection_watch.h"

#include <algorithm>
#include <filesystem>

#include <arpa/inet.h>
#include <linux/tcp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include "socket_address.h"

namespace service {

ConnectionWatch::ConnectionWatch(int port, std::chrono::milliseconds deadline,
                                 std::uint64_t bytesPerSecond)
    : m_port(port),
      m_deadline(deadline),
      m_bytesPerSecond(std::max<std::uint64_t>(1, bytesPerSecond)),
      m_thread([this] { run(); }) {}

ConnectionWatch::~ConnectionWatch() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void ConnectionWatch::busy(const std::string& peer) {
    std::lock_guard lock(m_mutex);
    m_peers[peer].busy = true;
}

void ConnectionWatch::progress(const std::string& peer) {
    std::lock_guard lock(m_mutex);
    auto& entry = m_peers[peer];
    entry.busy = false;
    entry.since = std::chrono::steady_clock::now();
}

void ConnectionWatch::run() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        lock.unlock();
        scan();
        lock.lock();
        m_wake.wait_for(lock, std::chrono::milliseconds(250), [this] { return m_stopping; });
    }
}

template <typename F>
void ConnectionWatch::forEachConnection(F&& visit) const {
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const int fd = std::atoi(file.path().filename().c_str());
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
        int localPort = 0;
        int remotePort = 0;
        if (localAddress(fd, localPort).empty() || localPort != m_port) continue;
        const std::string address = peerAddress(fd, remotePort);
        if (!address.empty()) visit(fd, peerOf(address, remotePort));
    }
}

void ConnectionWatch::cut(const std::string& peer) {
    forEachConnection([&](int fd, const std::string& found) {
        if (found == peer) shutdown(fd, SHUT_RDWR);
    });
}

void ConnectionWatch::scan() {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(m_mutex);
    for (auto& [peer, entry] : m_peers)
        entry.seen = false;
    forEachConnection([&](int fd, const std::string& peer) {
        auto& entry = m_peers.try_emplace(peer, Entry{.since = now}).first->second;
        entry.seen = true;
        // Bytes the service has not read yet wait on the service, not on the client: the
        // connection waits for a free thread.
        int waiting = 0;
        if (ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0) entry.since = now;
        tcp_info info{};
        socklen_t size = sizeof info;
        if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && size == sizeof info) {
            if (entry.counted && info.tcpi_bytes_acked > entry.acked) {
                entry.since = now;
            } else if (entry.counted && info.tcpi_bytes_received > entry.received) {
                const auto earned = std::chrono::microseconds(
                    (info.tcpi_bytes_received - entry.received) * 1000000 / m_bytesPerSecond);
                entry.since = std::min(now, entry.since + earned);
            }
            entry.counted = true;
            entry.received = info.tcpi_bytes_received;
            entry.acked = info.tcpi_bytes_acked;
        }
        if (!entry.busy && now - entry.since > m_deadline) shutdown(fd, SHUT_RDWR);
    });
    // Closed connections are forgotten, so the table holds only the open ones.
    std::erase_if(m_peers, [](const auto& entry) { return !entry.second.seen; });
}

}  // namespace service
