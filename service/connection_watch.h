// Cuts connections that take too long to send a request, so a few clients that trickle their
// headers or body byte by byte cannot hold the service's threads. A request's own work (a sync
// waiting for the database, a long download) never counts.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace service {

class ConnectionWatch {
public:
    // Watches the accepted connections of the listening port: one that spends more than
    // `deadline` between its opening or last answer and its next whole request is shut. Bytes
    // that arrive earn time at `bytesPerSecond`, so a large body on a slow line passes while a
    // trickle does not; an answer the client takes in, however slowly, is progress too.
    ConnectionWatch(int port, std::chrono::milliseconds deadline, std::uint64_t bytesPerSecond);
    ~ConnectionWatch();
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    // The peer ("address:port") has sent its whole request: its handler runs with no deadline.
    void busy(const std::string& peer);
    // The handler is done, or a reply made progress: the clock starts again from now.
    void progress(const std::string& peer);

    // Ends the peer's connection at once, as when its request must not be read any further.
    void cut(const std::string& peer);

    static std::string peerOf(const std::string& address, int port) {
        return address + ":" + std::to_string(port);
    }

private:
    struct Entry {
        bool busy = false;
        std::chrono::steady_clock::time_point since;
        bool seen = false;
        bool counted = false;  // received and acked hold the last scan's counts
        std::uint64_t received = 0;
        std::uint64_t acked = 0;
    };
    void run();
    void scan();
    // Calls visit(fd, peer) for every accepted connection of the port that is open.
    template <typename F>
    void forEachConnection(F&& visit) const;

    int m_port;
    std::chrono::milliseconds m_deadline;
    std::uint64_t m_bytesPerSecond;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::map<std::string, Entry> m_peers;
    std::thread m_thread;
};

}  // namespace service
