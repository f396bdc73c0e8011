// An rlogin connection as the caller's line: a raw socket whose client's
// window-size messages never reach the door as keys.
#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/host_rlogin.h"

namespace platform {

namespace {

// A window-size message: two 0xFF bytes and "ss", then rows, columns and
// the two pixel sizes, two bytes each. The door's screen is 80 x 25
// whatever the client's window is, so the message is dropped.
constexpr unsigned char kCookie[4] = {0xFF, 0xFF, 's', 's'};
constexpr int kMessage = 12;

class RloginLine final : public LineKind {
public:
    explicit RloginLine(int fd) : socket_(open_socket(fd, true, "rlogin", false)) {
        in_ = socket_->in_fd();
        out_ = socket_->out_fd();
    }

    ssize_t write(const char* data, size_t n) override { return socket_->write(data, n); }

    // What the client sent, without his window-size messages. A start of
    // one that turns out to be none is given back as the caller's bytes;
    // held_ is at most three bytes, so what comes out never passes n.
    ssize_t read(unsigned char* data, size_t n) override {
        if (n <= held_.size()) {
            errno = EAGAIN;
            return -1;
        }
        unsigned char raw[4096];
        const size_t room = std::min(sizeof raw, n - held_.size());
        const ssize_t got = socket_->read(raw, room);
        if (got <= 0) return got;
        size_t out = 0;
        for (ssize_t i = 0; i < got; ++i) {
            const unsigned char b = raw[i];
            if (state_ >= 4) {
                if (++state_ == kMessage) state_ = 0;
                continue;
            }
            if (b == kCookie[state_]) {
                held_ += static_cast<char>(b);
                if (++state_ == 4) held_.clear();
                continue;
            }
            // Three 0xFF in a row: the last two may still begin a message.
            if (state_ == 2 && b == 0xFF) {
                data[out++] = 0xFF;
                continue;
            }
            for (char c : held_) data[out++] = static_cast<unsigned char>(c);
            held_.clear();
            state_ = 0;
            if (b == kCookie[0]) {
                held_ += static_cast<char>(b);
                state_ = 1;
                continue;
            }
            data[out++] = b;
        }
        if (out == 0) {
            // Nothing of the caller's in it: nothing to read yet, not his end.
            errno = EAGAIN;
            return -1;
        }
        return static_cast<ssize_t>(out);
    }

    std::string ident() const override { return "rlogin socket"; }
    bool hung_up(short in_events, short out_events) const override { return socket_->hung_up(in_events, out_events); }
    bool hung_up_while_full(short revents) const override { return socket_->hung_up_while_full(revents); }
    short end_events() const override { return socket_->end_events(); }
    bool carrier_gone() const override { return socket_->carrier_gone(); }
    bool ends_after_unread() const override { return true; }
    void close() override {
        socket_->close();
        in_ = out_ = -1;
    }

private:
    std::unique_ptr<LineKind> socket_;
    std::string held_;  // the start of what may be a window-size message
    int state_ = 0;     // bytes of that message seen: 0 to 3 its cookie, 4 to 11 its sizes
};

}  // namespace

std::unique_ptr<LineKind> open_rlogin(int fd) { return std::make_unique<RloginLine>(fd); }

}  // namespace platform
