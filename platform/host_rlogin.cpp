// The rlogin connection on the host: found where the service engine put
// it, its handshake read to the last NUL and not a byte further.
#include "platform/host_rlogin.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/host_socket.h"

namespace platform {

namespace {

// Waits for events on fd until the deadline (monotonic_ms); false when the
// time ran out.
bool wait_for(int fd, short events, int64_t deadline) {
    for (;;) {
        const int64_t left = deadline - monotonic_ms();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 60000)));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return true;  // the read or write that follows says why
    }
}

bool same_file(int a, int b) {
    struct stat sa {
    }, sb{};
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

int rlogin_connection(std::string& why) {
    const char* pid = std::getenv("LISTEN_PID");
    const char* fds = std::getenv("LISTEN_FDS");
    const bool systemd = pid != nullptr && fds != nullptr && std::to_string(::getpid()) == pid;
    const std::string count = fds != nullptr ? fds : "";
    // The sysop's shell and its jobs must never take the connection for
    // one handed to them.
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    int fd = -1;
    if (systemd) {
        if (count != "1") {
            why = "systemd handed over " + count + " sockets, not one connection (set Accept=yes in the socket unit)";
            return -1;
        }
        fd = inherited_descriptor("3", true, why);
    } else {
        std::string not_stdin;
        fd = inherited_descriptor("0", true, not_stdin);
        if (fd < 0)
            why =
                "no connection was handed over: neither systemd's (descriptor 3 with LISTEN_FDS=1 and LISTEN_PID "
                "of this process) nor inetd's (a socket on standard input)";
    }
    if (fd < 0) return -1;
    // A socket unit without Accept=yes hands over its listening socket: the
    // door takes no connections of its own.
    int listening = 0;
    socklen_t size = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening != 0) {
        why = "descriptor " + std::to_string(fd) +
              " is a listening socket, not a connection: set Accept=yes in the socket unit (inetd: nowait)";
        return -1;
    }
    // The connection is this run's alone: no program the door starts
    // inherits it.
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // inetd puts the connection on standard error too: the sysop's notes
    // must never reach the caller, so they go nowhere there.
    if (fd == 0 && same_file(0, 2)) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, 2);
            ::close(null);
        }
    }
    return fd;
}

std::string peer_address(int fd) {
    sockaddr_storage at{};
    socklen_t size = sizeof at;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0) return "an unknown peer";
    char text[INET6_ADDRSTRLEN] = "";
    if (at.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&at);
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(v4->sin_port));
    }
    if (at.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&at);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6->sin6_port));
    }
    return "a local socket";
}

HandshakeRead read_handshake(int fd, size_t max, int64_t ms, std::string& bytes) {
    const int64_t deadline = monotonic_ms() + ms;
    bytes.clear();
    int nuls = 0;
    char buf[512];
    for (;;) {
        if (!wait_for(fd, POLLIN, deadline)) return HandshakeRead::kTimedOut;
        // Looked at first, then taken only up to the handshake's end: the
        // client's first keys may come in the same packet, and are the
        // line's.
        const size_t want = std::min(sizeof buf, max - bytes.size());
        ssize_t n = ::recv(fd, buf, want, MSG_PEEK | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return HandshakeRead::kClosed;
        if (bytes.empty() && buf[0] != '\0') return HandshakeRead::kNotRlogin;
        size_t take = static_cast<size_t>(n);
        bool done = false;
        for (size_t i = 0; i < take && !done; ++i) {
            if (buf[i] == '\0' && ++nuls == 4) {
                take = i + 1;
                done = true;
            }
        }
        n = ::recv(fd, buf, take, MSG_DONTWAIT);
        if (n <= 0) return HandshakeRead::kClosed;
        bytes.append(buf, static_cast<size_t>(n));
        if (done && static_cast<size_t>(n) == take) return HandshakeRead::kComplete;
        if (bytes.size() >= max) return HandshakeRead::kTooLong;
    }
}

bool rlogin_send(int fd, std::string_view bytes, int64_t ms) {
    const int64_t deadline = monotonic_ms() + ms;
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        if (!wait_for(fd, POLLOUT, deadline)) return false;
    }
    return true;
}

}  // namespace platform
