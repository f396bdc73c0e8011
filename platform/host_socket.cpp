// The caller's socket on the host: a descriptor the board left open,
// checked for its kind, or a connection the door makes to the board.
#include "platform/host_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace platform {

namespace {

// How long a board may take to accept the door's connection.
constexpr int kConnectMs = 10000;

// Waits for a non-blocking connect; 0 when it is made, else its errno.
int finish_connect(int fd) {
    pollfd p{fd, POLLOUT, 0};
    int ready = 0;
    while ((ready = ::poll(&p, 1, kConnectMs)) < 0 && errno == EINTR) {
    }
    if (ready == 0) return ETIMEDOUT;
    int err = 0;
    socklen_t size = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size) != 0) return errno;
    return err;
}

}  // namespace

int inherited_descriptor(std::string_view number, bool socket, std::string& why) {
    int fd = -1;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), fd);
    if (ec != std::errc() || end != number.data() + number.size() || fd < 0) {
        why = "\"" + std::string(number) + "\" is not a descriptor number";
        return -1;
    }
    const std::string name = "descriptor " + std::to_string(fd);
    if (::fcntl(fd, F_GETFL) < 0) {
        why = name + " is not open";
        return -1;
    }
    if (!socket) {
        if (::isatty(fd)) return fd;
        why = name + " is not a terminal (a serial port or a pseudo-terminal)";
        return -1;
    }
    struct stat st {};
    int type = 0;
    socklen_t size = sizeof type;
    if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode) || ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 ||
        type != SOCK_STREAM) {
        why = name + " is not a connected stream socket";
        return -1;
    }
    return fd;
}

int connect_to(std::string_view host_port, std::string& why) {
    const size_t colon = host_port.rfind(':');
    std::string host(host_port.substr(0, colon == std::string_view::npos ? 0 : colon));
    std::string port(colon == std::string_view::npos ? std::string_view() : host_port.substr(colon + 1));
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string name = std::string(host_port);
    if (host.empty() || port.empty()) {
        why = name + ": not host:port";
        return -1;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (int err = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); err != 0) {
        why = name + ": " + ::gai_strerror(err);
        return -1;
    }
    int err = ECONNREFUSED;
    int fd = -1;
    for (addrinfo* at = found; at != nullptr && fd < 0; at = at->ai_next) {
        fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
        if (fd < 0) {
            err = errno;
            continue;
        }
        err = ::connect(fd, at->ai_addr, at->ai_addrlen) == 0 ? 0 : errno;
        if (err == EINPROGRESS) err = finish_connect(fd);
        if (err != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0) why = name + ": " + std::strerror(err);
    return fd;
}

}  // namespace platform
