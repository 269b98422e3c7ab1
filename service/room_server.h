// The HTTP server of the service: cpp-httplib's request handling and routes, with every
// connection kept in a WaitingRoom while it has no whole request, so a thread of the pool is
// taken only by a request that has arrived (or, for a large body, whose headers have).
#pragma once

#include <memory>
#include <string>

#include <httplib.h>

#include "waiting_room.h"

namespace service {

class RoomServer : public httplib::Server {
public:
    RoomServer(WaitingRoom::Limits limits, std::size_t threads);
    ~RoomServer() override;

    // The library listens with a backlog of 5, so a burst of new connections would wait for
    // SYN retries; listening again on the bound socket widens the queue.
    void widenBacklog();

private:
    // Called by the library's accept loop for each new connection: the room takes it.
    bool process_and_close_socket(socket_t sock) override;
    void serve(int fd, std::string received, std::size_t served);

    std::size_t m_bodyKept;
    std::unique_ptr<httplib::ThreadPool> m_pool;
    WaitingRoom m_room;
};

}  // namespace service
