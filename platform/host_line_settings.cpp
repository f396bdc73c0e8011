// What the door changes on the line's descriptors (a terminal's settings,
// an inherited descriptor's file flags), put back at the close and by the
// signal handlers.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>

#include "platform/host_line.h"
#include "platform/host_serial.h"

namespace platform {

namespace {

// The settings a terminal had before the door made it raw.
bool have_termios = false;
int termios_fd = -1;
termios saved{};
// An inherited descriptor's file flags before the run.
int saved_flags = -1;
int kept_flags_fd = -1;

// What a signal handler may use: the line's fd and its old settings.
volatile sig_atomic_t signal_fd = -1;
termios signal_saved{};
// An inherited descriptor's file flags, to put back.
volatile sig_atomic_t signal_flags_fd = -1;
volatile sig_atomic_t signal_flags = 0;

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

}  // namespace

void terminal_make_raw(int fd, int32_t speed, int16_t flow, bool device) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return;
    saved = t;
    have_termios = true;
    termios_fd = fd;
    const tcflag_t format = CSIZE | PARENB | PARODD | CSTOPB;
    const tcflag_t old_format = t.c_cflag & format;
    // The handlers know the settings to put back before they change.
    signal_saved = saved;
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

void terminal_put_back() {
    if (have_termios) ::tcsetattr(termios_fd, TCSANOW, &saved);
    have_termios = false;
    signal_fd = -1;
}

// An inherited descriptor is made non-blocking for the run; its flags are
// shared with the board's own copy, so they go back at the close.
void flags_make_nonblocking(int fd) {
    saved_flags = ::fcntl(fd, F_GETFL);
    kept_flags_fd = fd;
    if (saved_flags < 0) return;
    signal_flags = saved_flags;
    signal_flags_fd = fd;
    ::fcntl(fd, F_SETFL, saved_flags | O_NONBLOCK);
}

void flags_put_back() {
    if (saved_flags >= 0) ::fcntl(kept_flags_fd, F_SETFL, saved_flags);
    saved_flags = -1;
    signal_flags_fd = -1;
}

void com_signal_restore() {
    int fd = signal_fd;
    if (fd >= 0) ::tcsetattr(fd, TCSANOW, &signal_saved);
    int flags_fd = signal_flags_fd;
    if (flags_fd >= 0) ::fcntl(flags_fd, F_SETFL, static_cast<int>(signal_flags));
}

}  // namespace platform
