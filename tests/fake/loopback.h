// A board's listening socket on loopback, for the tests of a door that
// connects out to it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fake {

// Listens on 127.0.0.1 at a port the system picks; the socket, and the port
// in port, or -1 when it could not be set up.
inline int loopback_listener(int& port, int flags = 0) {
    int fd = ::socket(AF_INET, SOCK_STREAM | flags, 0);
    if (fd < 0) return -1;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, 1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(at.sin_port);
    return fd;
}

}  // namespace fake
