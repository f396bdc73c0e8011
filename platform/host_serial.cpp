// The serial line on the host: no line, a serial device or pseudo-terminal,
// or the caller on standard input and output.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/host_serial.h"
#include "platform/serial.h"

namespace platform {

namespace {

enum class Backend { kNone, kDevice, kStdio };

// Bytes taken from the line but not yet read by the door.
constexpr size_t kReceiveBuffer = 4096;
// How often a wait looks at a serial port's DCD.
constexpr int64_t kDcdSliceMs = 50;

struct Line {
    Backend backend = Backend::kNone;
    bool open = false;
    int in_fd = -1;
    int out_fd = -1;
    std::string name;
    bool have_termios = false;
    termios saved{};
    bool have_modem = false;  // the device reports modem lines (DCD)
    int saved_modem = 0;
    int saved_in_flags = -1;
    bool lost = false;
    bool lost_told = false;  // the idle wait was woken for the loss once
    int16_t watch = 0;
    unsigned char rx[kReceiveBuffer];
    size_t rx_head = 0, rx_len = 0;
};

Line line;
std::string selected;
// The caller was put on standard input and output once: the run has no
// sysop's console from then on, whatever is selected later.
bool stdio_named = false;

// What a signal handler may use: the line's fd and its old settings.
volatile sig_atomic_t signal_fd = -1;
termios signal_saved{};

std::string last_error;

bool names_stdio(std::string_view device) {
    constexpr std::string_view kStdio = "STDIO";
    if (device.size() != kStdio.size()) return false;
    for (size_t i = 0; i < device.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(device[i])) != kStdio[i]) return false;
    return true;
}

// A hang-up, an error or a closed descriptor, as poll() reports them
// whatever was asked for.
constexpr short kHangUp = POLLHUP | POLLERR | POLLNVAL;

speed_t speed_code(int32_t bps) {
    switch (bps) {
        case 300: return B300;
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        case 460800: return B460800;
        case 921600: return B921600;
        default: return B0;
    }
}

// The host device behind a COM port number or a UART base address.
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

void set_raw(int fd, int32_t speed, int16_t flow, bool device) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return;
    line.saved = t;
    line.have_termios = true;
    const tcflag_t format = CSIZE | PARENB | PARODD | CSTOPB;
    const tcflag_t old_format = t.c_cflag & format;
    // The handlers know the settings to put back before they change.
    signal_saved = line.saved;
    signal_fd = fd;
    ::cfmakeraw(&t);
    if (device) {
        // 8N1 at a speed the door sets; with speed 0 the speed and the data
        // format stay as the BBS left them. The door watches the carrier.
        t.c_cflag &= ~static_cast<tcflag_t>(format | CRTSCTS);
        t.c_cflag |= (speed != 0 ? CS8 : old_format) | CREAD | CLOCAL;
        if (flow & 2) t.c_cflag |= CRTSCTS;
    }
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (flow & 1) t.c_iflag |= IXON | IXOFF;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (speed != 0 && speed_code(speed) != B0) {
        ::cfsetispeed(&t, speed_code(speed));
        ::cfsetospeed(&t, speed_code(speed));
    }
    ::tcsetattr(fd, TCSANOW, &t);
}

void mark_lost() { line.lost = true; }

// Takes what the line has, without waiting.
void fill() {
    if (!line.open || line.lost || line.in_fd < 0) return;
    if (line.rx_len == kReceiveBuffer) return;
    pollfd p{line.in_fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return;
    if (p.revents & POLLIN) {
        size_t tail = (line.rx_head + line.rx_len) % kReceiveBuffer;
        size_t room = std::min(kReceiveBuffer - line.rx_len, kReceiveBuffer - tail);
        ssize_t n = ::read(line.in_fd, line.rx + tail, room);
        if (n > 0) {
            line.rx_len += static_cast<size_t>(n);
            return;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) mark_lost();  // end of file, EIO
        return;
    }
    if (p.revents & kHangUp) mark_lost();
}

bool carrier_lost() {
    if (!line.open) return false;
    if (line.lost) return true;
    if (line.have_modem) {
        int status = 0;
        if (::ioctl(line.in_fd, TIOCMGET, &status) == 0 && !(status & TIOCM_CD)) mark_lost();
        return line.lost;
    }
    pollfd p{line.in_fd, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & kHangUp) && !(p.revents & POLLIN)) mark_lost();
    return line.lost;
}

// Sends bytes; waits for flow control, and gives up when the carrier is
// lost while carrier-watch is on. Returns the count sent.
size_t send(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(line.out_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            if (line.watch != 0 && carrier_lost()) break;
            pollfd p{line.out_fd, POLLOUT, 0};
            ::poll(&p, 1, 1000);
            continue;
        }
        mark_lost();  // EPIPE, ECONNRESET, EIO: the caller is gone
        break;
    }
    return done;
}

}  // namespace

void com_signal_restore() {
    int fd = signal_fd;
    if (fd >= 0) ::tcsetattr(fd, TCSANOW, &signal_saved);
}

void com_select(std::string_view device, bool telnet) {
    (void)telnet;  // no socket line yet
    selected = device;
    if (names_stdio(device)) stdio_named = true;
}

bool COMOPEN(int16_t port, int16_t& irq, int16_t data_bits, int16_t parity, int16_t stop_bits, int32_t speed,
             int16_t flow, int16_t fossil) {
    (void)data_bits, (void)parity, (void)stop_bits;  // always 8N1
    COMCLOSE();
    line = Line{};
    line.watch = 2;
    last_error.clear();
    // A device named for the node is the line whatever its port number
    // says. Port 0 without one has no line to open: a door that went on
    // would have no caller.
    if (port == 0 && selected.empty()) {
        last_error =
            "port 0 has no serial device (no address in the port table of KESTREL.INI, no DEVICE= for the node)";
        return false;
    }

    if (names_stdio(selected)) {
        line.backend = Backend::kStdio;
        line.in_fd = 0;
        line.out_fd = 1;
        line.name = "standard input and output";
        line.saved_in_flags = ::fcntl(0, F_GETFL);
        if (::isatty(0)) set_raw(0, 0, 0, false);
        line.open = true;
        return true;
    }

    std::string path = selected.empty() ? device_for(port, fossil) : selected;
    if (path.empty()) {
        last_error = "no serial device for port " + std::to_string(port);
        return false;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        last_error = path + ": " + std::strerror(errno);
        return false;
    }
    // A serial port or a pseudo-terminal; /dev/null and its kind would
    // swallow the game and never hang up.
    if (!::isatty(fd)) {
        ::close(fd);
        last_error = path + ": not a terminal (a serial port or a pseudo-terminal)";
        return false;
    }
    line.backend = Backend::kDevice;
    line.in_fd = line.out_fd = fd;
    line.name = path;
    set_raw(fd, speed, flow, true);
    int status = 0;
    if (::ioctl(fd, TIOCMGET, &status) == 0) {
        line.have_modem = true;
        line.saved_modem = status;
        int raise = TIOCM_DTR | TIOCM_RTS;
        ::ioctl(fd, TIOCMBIS, &raise);
    }
    if (fossil != 0) irq = 0x1954;  // what a FOSSIL answers to its initialisation
    line.open = true;
    return true;
}

void COMCLOSE() {
    if (!line.open) return;
    if (line.have_termios) ::tcsetattr(line.in_fd, TCSANOW, &line.saved);
    signal_fd = -1;
    if (line.backend == Backend::kDevice) {
        if (line.have_modem) {
            int lower = (TIOCM_DTR | TIOCM_RTS) & ~line.saved_modem;
            if (lower != 0) ::ioctl(line.in_fd, TIOCMBIC, &lower);
        }
        ::close(line.in_fd);
    } else if (line.saved_in_flags >= 0) {
        ::fcntl(0, F_SETFL, line.saved_in_flags);
    }
    line.open = false;
    line.in_fd = line.out_fd = -1;
}

void COMPURGE() {
    if (!line.open) return;
    line.rx_head = line.rx_len = 0;
    for (int i = 0; i < 64 && !line.lost; ++i) {
        fill();
        if (line.rx_len == 0) break;
        line.rx_head = line.rx_len = 0;
    }
}

int16_t COMREADY() {
    if (!line.open) return 0;
    if (line.rx_len == 0) fill();
    if (line.watch == 2 && carrier_lost() && line.rx_len == 0) return 0;
    return line.rx_len > 0 ? 1 : 0;
}

int16_t COMGETC() {
    if (COMREADY() == 0) return 0;
    unsigned char b = line.rx[line.rx_head];
    line.rx_head = (line.rx_head + 1) % kReceiveBuffer;
    --line.rx_len;
    return b;
}

int16_t COMPUTC(unsigned char byte) {
    if (!line.open) return 1;
    if (line.lost && line.watch != 0) return 0;
    char c = static_cast<char>(byte);
    return send(std::string_view(&c, 1)) == 1 ? 1 : 0;
}

void COMPUTS(std::string_view text) {
    if (!line.open || text.empty()) return;
    if (line.watch == 2 && carrier_lost()) return;
    send(text);
}

int16_t COMWATCH(int16_t mode) {
    line.watch = mode;
    return mode;
}

int16_t COMLOST() { return carrier_lost() ? 1 : 0; }

Cp437 COMIDENT() {
    switch (line.backend) {
        case Backend::kNone: return "Kestrel serial line: no line (local)";
        case Backend::kDevice: return "Kestrel serial line: " + line.name;
        case Backend::kStdio: return "Kestrel serial line: standard input and output";
    }
    return {};
}

Cp437 COMERROR() { return last_error; }

LineWatch com_wait_watch() {
    LineWatch w;
    if (!line.open) return w;
    if (line.lost) {
        // Woken once for the loss; a door that waits on all the same is not
        // woken again, so it never spins.
        w.lost = !line.lost_told;
        line.lost_told = true;
        return w;
    }
    w.fd = line.in_fd;
    if (line.out_fd != line.in_fd) w.out_fd = line.out_fd;
    w.input = line.rx_len == 0;
    w.modem = line.have_modem;
    return w;
}

void com_wait_woke(int in_events, int out_events) {
    if (!line.open) return;
    // Bytes still to read come first; their end shows the loss.
    if (((in_events & kHangUp) != 0 && (in_events & POLLIN) == 0) || (out_events & kHangUp) != 0) mark_lost();
}

bool com_wait_hangup(int64_t ms) {
    if (!line.open) {
        if (ms > 0) {
            timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000};
            while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
            }
        }
        return false;
    }
    if (line.lost) return true;
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        // A serial port's DCD shows in no poll(): it is looked at every
        // slice of the wait.
        if (line.have_modem && carrier_lost()) return true;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        int64_t left = ms - ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000);
        if (left <= 0) return false;
        if (line.have_modem && left > kDcdSliceMs) left = kDcdSliceMs;
        // Events 0: only a hang-up wakes it, not what the caller types.
        pollfd fds[2] = {{line.in_fd, 0, 0}, {line.out_fd, 0, 0}};
        nfds_t count = line.out_fd != line.in_fd ? 2 : 1;
        if (::poll(fds, count, static_cast<int>(left)) <= 0) continue;
        pollfd pending{line.in_fd, POLLIN, 0};
        bool unread = (fds[0].revents & kHangUp) != 0 && ::poll(&pending, 1, 0) > 0 && (pending.revents & POLLIN);
        com_wait_woke(unread ? POLLIN | fds[0].revents : fds[0].revents, count == 2 ? fds[1].revents : 0);
        return true;
    }
}

bool com_on_stdio() { return stdio_named; }

}  // namespace platform
