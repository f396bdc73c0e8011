// The serial line on the host: no line, a serial device or pseudo-terminal,
// or the caller on standard input and output.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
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
    int16_t watch = 0;
    unsigned char rx[kReceiveBuffer];
    size_t rx_head = 0, rx_len = 0;
};

Line line;
std::string selected;

// What a signal handler may use: the line's fd and its old settings.
volatile sig_atomic_t signal_fd = -1;
termios signal_saved{};

extern "C" void on_stdio_end_signal(int) {
    // The caller on standard input hung up, or the BBS ends the door.
    com_signal_restore();
    ::_exit(0);
}
std::string last_error;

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
    signal_saved = line.saved;
    signal_fd = fd;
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
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) mark_lost();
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
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN)) mark_lost();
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

void com_select(std::string_view device) { selected = device; }

bool COMOPEN(int16_t port, int16_t& irq, int16_t data_bits, int16_t parity, int16_t stop_bits, int32_t speed,
             int16_t flow, int16_t fossil) {
    (void)data_bits, (void)parity, (void)stop_bits;  // always 8N1
    COMCLOSE();
    line = Line{};
    line.watch = 2;
    last_error.clear();
    // Port 0 is no line: sends do nothing, the carrier is present. A device
    // named for the node is the line whatever its port number says.
    if (port == 0 && selected.empty()) return true;

    std::string upper_sel = selected;
    for (char& c : upper_sel) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper_sel == "STDIO") {
        ::signal(SIGPIPE, SIG_IGN);
        line.backend = Backend::kStdio;
        line.in_fd = 0;
        line.out_fd = 1;
        line.name = "standard input and output";
        line.saved_in_flags = ::fcntl(0, F_GETFL);
        if (::isatty(0)) set_raw(0, 0, 0, false);
        // No console in this run: the line's own handlers end it cleanly.
        struct sigaction sa {};
        sa.sa_handler = on_stdio_end_signal;
        sigemptyset(&sa.sa_mask);
        for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) ::sigaction(sig, &sa, nullptr);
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
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        last_error = path + ": not a serial device or terminal";
        return false;
    }
    ::signal(SIGPIPE, SIG_IGN);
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
    signal_fd = -1;
    if (line.have_termios) ::tcsetattr(line.in_fd, TCSANOW, &line.saved);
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

int com_wait_fd() { return line.open && !line.lost && line.rx_len == 0 ? line.in_fd : -1; }

bool com_on_stdio() {
    std::string s = selected;
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s == "STDIO";
}

}  // namespace platform
