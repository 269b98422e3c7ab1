// The numeric address and port of either end of a connected socket, in the form the HTTP
// library reports for a request ("127.0.0.1", "::1").
#pragma once

#include <string>

#include <netdb.h>
#include <sys/socket.h>

namespace service {

inline std::string numericAddress(const sockaddr_storage& address, socklen_t size, int& port) {
    char host[NI_MAXHOST];
    char number[NI_MAXSERV];
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), size, host, sizeof host, number,
                    sizeof number, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return {};
    port = std::atoi(number);
    return host;
}

// Empty when the socket is not connected.
inline std::string peerAddress(int fd, int& port) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return {};
    return numericAddress(address, size, port);
}

inline std::string localAddress(int fd, int& port) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return {};
    return numericAddress(address, size, port);
}

}  // namespace service
