// Holds the service's connections while they have no whole request to serve: newly opened ones,
// ones that send slowly, and kept-alive ones between requests. One thread takes in what arrives
// on all of them, so a connection costs a thread only while its request is served; many clients
// that trickle their bytes cannot take the threads from the others.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace service {

class WaitingRoom {
public:
    struct Limits {
        // A request must have come whole this long after the connection opened or had its last
        // answer, plus the time its bytes earn at bytesPerSecond; slower connections are closed.
        std::chrono::milliseconds deadline{10000};
        std::uint64_t bytesPerSecond = 16 * 1024;
        // A connection that sends nothing of a next request for this long is closed.
        std::chrono::milliseconds idle{5000};
        // Connections open at once from one client address; 0 for no limit (behind a proxy,
        // where every connection comes from the proxy).
        std::size_t perAddress = 0;
        // A body up to this size is taken in here too; a larger one (or one sent in chunks) is
        // read by the request's own handler, which first checks the headers.
        std::size_t bodyKept = 64 * 1024;
    };
    // Called on the room's thread with a connection whose request is in: its socket, the bytes
    // taken in so far, and how many requests it has had answered. Must not block; the
    // connection is the callee's until it hands it back with wait() or close().
    using Ready = std::function<void(int fd, std::string received, std::size_t served)>;

    WaitingRoom(Limits limits, Ready ready);
    // Closes every connection still waiting.
    ~WaitingRoom();
    WaitingRoom(const WaitingRoom&) = delete;
    WaitingRoom& operator=(const WaitingRoom&) = delete;

    // A newly accepted connection. One from an address that has too many open already gets a
    // 503 answer and is closed.
    void admit(int fd);
    // A connection back after its answer, with the bytes of its next request taken in already.
    void wait(int fd, std::string received, std::size_t served);
    // Ends a connection that was handed out.
    void close(int fd);
    // Closes every waiting connection and every one handed back from now on.
    void stop();

    // Whether `received` holds a whole request as far as the room takes it in: the headers and
    // a body of up to `bodyKept` bytes, or only the headers before a larger or chunked body or
    // an "Expect: 100-continue". A block of headers too large to be sound counts as whole, so
    // that the HTTP library refuses it.
    static bool whole(const std::string& received, std::size_t bodyKept);

private:
    struct Waiting {
        std::string address;
        std::string received;
        std::size_t served = 0;
        std::chrono::steady_clock::time_point since;
    };
    void run();
    void takeIn(int fd);
    void expire();
    void drop(int fd);                    // m_mutex held
    void enter(int fd, Waiting waiting);  // m_mutex held

    Limits m_limits;
    Ready m_ready;
    int m_epoll = -1;
    std::mutex m_mutex;
    bool m_stopping = false;
    std::map<int, Waiting> m_waiting;
    std::map<int, std::string> m_addressOf;     // every open connection, waiting or handed out
    std::map<std::string, std::size_t> m_open;  // open connections per address
    std::thread m_thread;
};

}  // namespace service
