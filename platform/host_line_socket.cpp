// A socket line, inherited from the board or connected to it, telnet or
// raw: its end is the caller's close or a reset, after what he sent.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/host_line.h"

namespace platform {

namespace {

class SocketLine final : public LineKind {
public:
    SocketLine(int fd, bool inherited, std::string name, bool telnet)
        : inherited_(inherited), telnet_(telnet), name_(std::move(name)) {
        in_ = out_ = fd;
        if (inherited) flags_make_nonblocking(fd);
        // Gathered output leaves in whole screens; an echo must not then wait
        // for the caller's acknowledgement of the screen before it.
        int nodelay = 0;
        socklen_t size = sizeof nodelay;
        if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nodelay, &size) == 0) {
            saved_nodelay_ = nodelay;
            int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        }
    }

    ssize_t write(const char* data, size_t n) override { return ::send(out_, data, n, MSG_NOSIGNAL); }

    bool telnet() const override { return telnet_; }
    std::string ident() const override { return (telnet_ ? "telnet " : "raw ") + name_; }

    bool hung_up(short in_events, short /*out_events*/) const override { return gone(in_events); }
    bool hung_up_while_full(short revents) const override { return gone(revents); }

    // What a wait asks of a socket besides: its end, while nothing is left to
    // read (with bytes left, their end shows it, and the wait never spins).
    short end_events() const override { return unread_bytes() == 0 ? POLLRDHUP : 0; }

    bool carrier_gone() const override {
        pollfd p{in_, POLLIN | POLLRDHUP, 0};
        return ::poll(&p, 1, 0) > 0 && gone(p.revents);
    }

    // The caller closed with bytes left to read: they come first.
    bool ends_after_unread() const override { return true; }

    void close() override {
        if (saved_nodelay_ >= 0) ::setsockopt(in_, IPPROTO_TCP, TCP_NODELAY, &saved_nodelay_, sizeof saved_nodelay_);
        flags_put_back();
        // A descriptor the board opened stays open for the board: the door's
        // copy goes when it ends. A close is not retried: on Linux the
        // descriptor is gone even when close() fails.
        if (!inherited_) ::close(in_);
        in_ = out_ = -1;
    }

private:
    // Bytes the kernel holds for the door, not yet read.
    int unread_bytes() const {
        int n = 0;
        return ::ioctl(in_, FIONREAD, &n) == 0 ? n : 0;
    }

    // A socket that poll() found reset, or closed by the caller with nothing
    // of his left to read.
    bool gone(short revents) const {
        if ((revents & (POLLERR | POLLNVAL)) != 0) return true;
        return (revents & (POLLHUP | POLLRDHUP)) != 0 && unread_bytes() == 0;
    }

    bool inherited_;  // the board opened it and keeps it: never closed here
    bool telnet_;     // telnet is spoken on it
    std::string name_;
    int saved_nodelay_ = -1;  // TCP_NODELAY, put back; -1 not TCP
};

}  // namespace

std::unique_ptr<LineKind> open_socket(int fd, bool inherited, std::string name, bool telnet) {
    return std::make_unique<SocketLine>(fd, inherited, std::move(name), telnet);
}

}  // namespace platform
