// A serial device or pseudo-terminal line: opened by its path or left open
// by the board, raw for the run, its carrier DCD where it has modem lines.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host_line.h"

namespace platform {

namespace {

class DeviceLine final : public LineKind {
public:
    DeviceLine(int fd, bool inherited, std::string name, int32_t speed, int16_t flow)
        : inherited_(inherited), name_(std::move(name)) {
        in_ = out_ = fd;
        if (inherited) flags_make_nonblocking(fd);
        terminal_make_raw(fd, speed, flow, true);
        int status = 0;
        if (::ioctl(fd, TIOCMGET, &status) == 0) {
            have_modem_ = true;
            saved_modem_ = status;
            int raise = TIOCM_DTR | TIOCM_RTS;
            ::ioctl(fd, TIOCMBIS, &raise);
        }
    }

    std::string ident() const override { return name_; }

    bool carrier_gone() const override {
        if (!have_modem_) return LineKind::carrier_gone();
        int status = 0;
        return ::ioctl(in_, TIOCMGET, &status) == 0 && !(status & TIOCM_CD);
    }

    bool modem() const override { return have_modem_; }

    void close() override {
        terminal_put_back();
        if (have_modem_) {
            int lower = (TIOCM_DTR | TIOCM_RTS) & ~saved_modem_;
            if (lower != 0) ::ioctl(in_, TIOCMBIC, &lower);
        }
        flags_put_back();
        // A descriptor the board opened stays open for the board: the door's
        // copy goes when it ends. A close is not retried: on Linux the
        // descriptor is gone even when close() fails.
        if (!inherited_) ::close(in_);
        in_ = out_ = -1;
    }

private:
    bool inherited_;  // the board opened it and keeps it: never closed here
    std::string name_;
    bool have_modem_ = false;  // the device reports modem lines (DCD)
    int saved_modem_ = 0;
};

}  // namespace

std::string device_for(int16_t port, int16_t fossil) {
    if (fossil != 0) return "/dev/ttyS" + std::to_string(port > 0 ? port - 1 : 0);
    switch (port) {
        case 1:
        case 0x3F8: return "/dev/ttyS0";
        case 2:
        case 0x2F8: return "/dev/ttyS1";
        case 3:
        case 0x3E8: return "/dev/ttyS2";
        case 4:
        case 0x2E8: return "/dev/ttyS3";
        default: return {};
    }
}

std::unique_ptr<LineKind> open_device(const std::string& path, int32_t speed, int16_t flow, std::string& why) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        why = path + ": " + std::strerror(errno);
        return nullptr;
    }
    // A serial port or a pseudo-terminal; /dev/null and its kind would
    // swallow the game and never hang up.
    if (!::isatty(fd)) {
        ::close(fd);
        why = path + ": not a terminal (a serial port or a pseudo-terminal)";
        return nullptr;
    }
    // A pseudo-terminal's master side (/dev/ptmx opens a new one each time)
    // is a terminal that no caller holds: the door would play to nobody.
    unsigned int pty_number = 0;
    if (::ioctl(fd, TIOCGPTN, &pty_number) == 0) {
        ::close(fd);
        why = path + ": a new pseudo-terminal that no caller holds (name the caller's side, /dev/pts/N)";
        return nullptr;
    }
    return std::make_unique<DeviceLine>(fd, false, path, speed, flow);
}

std::unique_ptr<LineKind> open_inherited_device(int fd, int32_t speed, int16_t flow) {
    return std::make_unique<DeviceLine>(fd, true, "descriptor " + std::to_string(fd), speed, flow);
}

}  // namespace platform
