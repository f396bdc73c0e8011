// Which terminal is whose: the sysop's console is the controlling terminal
// only when it is not the caller's line, told by the terminals' identities.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/host_serial.h"
#include "platform/host_terminals.h"
#include "platform/serial.h"
#include "terminal/cp437.h"

namespace platform {

namespace {

// Whose the terminal is cannot be known yet (console_defer).
bool deferred = false;

// A terminal by its device number, anything else (a pipe, a socket, a
// file) by its file system's device and inode: never by a name, which a
// board can spell in many ways (/dev/tty, /dev/pts/3, /dev/stdin, FD:0).
struct Identity {
    bool terminal = false;
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const Identity&) const = default;
};

// The terminal behind /dev/tty, the controlling terminal, is named by
// TIOCGDEV; for any other terminal it is the same as its own number.
std::optional<Identity> identity_of(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
    if (S_ISCHR(st.st_mode) && ::isatty(fd)) {
        unsigned int real = 0;
        if (::ioctl(fd, TIOCGDEV, &real) == 0) return Identity{true, static_cast<dev_t>(real), 0};
        return Identity{true, st.st_rdev, 0};
    }
    return Identity{false, st.st_dev, st.st_ino};
}

// The terminal a line not yet open will be: a descriptor the board left
// open, or a device by path (looked at, not opened: opening a serial port
// would raise its modem lines). /dev/tty is the controlling terminal.
std::optional<Identity> selected_identity(const std::string& device, const Identity& console) {
    std::string kind = device.substr(0, 3);
    for (char& c : kind) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (kind == "FD:") {
        int fd = -1;
        const char* digits = device.c_str() + 3;
        auto [end, ec] = std::from_chars(digits, device.c_str() + device.size(), fd);
        if (ec != std::errc{} || *end != '\0') return std::nullopt;
        return identity_of(fd);
    }
    if (device.empty() || device.front() != '/') return std::nullopt;  // a socket, a port by number
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return std::nullopt;
    if (st.st_rdev == ::makedev(5, 0)) return console;
    return Identity{true, st.st_rdev, 0};
}

}  // namespace

// Worked out again only when the line changes, since every key read asks.
bool callers_terminal(int fd) {
    static unsigned last_version = ~0u;
    static int last_fd = -2;
    static bool last_answer = false;
    if (com_line_version() == last_version && fd == last_fd) return last_answer;
    last_version = com_line_version();
    last_fd = fd;
    last_answer = false;
    int in = -1, out = -1;
    com_line_fds(in, out);
    const std::string& selected = com_selected();
    const std::optional<Identity> console = identity_of(fd);
    if (!console) return last_answer;
    if (in >= 0 || out >= 0) {
        for (int line_fd : {in, out})
            if (identity_of(line_fd) == console) last_answer = true;
    } else if (selected_identity(selected, *console) == console) {
        last_answer = true;
    }
    return last_answer;
}

ConsoleOutlook console_outlook(const std::string& line) {
    std::string word = line;
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (word == "STDIO") return {ConsoleOutlook::kStdio, ""};
    // What the console opens, looked at and closed again: its settings are
    // not touched.
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {ConsoleOutlook::kNoTerminal, ""};
    ConsoleOutlook outlook{ConsoleOutlook::kNoTerminal, ""};
    termios t{};
    const std::optional<Identity> console = identity_of(fd);
    if (::tcgetattr(fd, &t) == 0 && console) {
        if (selected_identity(line, *console) == console) {
            outlook.kind = ConsoleOutlook::kCallersTerminal;
        } else {
            outlook.kind = ConsoleOutlook::kTerminal;
            // The name the terminal has for the sysop: where standard
            // input is that same terminal, its own name, else /dev/tty.
            const char* name = identity_of(0) == console ? ::ttyname(0) : nullptr;
            outlook.name = name != nullptr ? name : "/dev/tty";
        }
    }
    ::close(fd);
    return outlook;
}

void console_defer() { deferred = true; }

void console_decide() { deferred = false; }

bool console_deferred() { return deferred; }

void stderr_note(std::string_view text) {
    const std::optional<Identity> err = identity_of(2);
    // A terminal on standard error is the caller's or the sysop's console,
    // which the door draws on: the line is for a board that logs a pipe.
    if (!err || err->terminal) return;
    // Standard output may be the caller's (before the configuration is
    // read, or on his standard input and output): the same pipe is his too.
    if ((deferred || com_on_stdio()) && (identity_of(1) == err || identity_of(0) == err)) return;
    // Every byte as its glyph, as on the sysop's terminal: a text from a
    // drop file or the command line cannot drive the board's log viewer.
    const std::string line = "plumhall: " + terminal::cp437_glyphs(text) + "\n";
    std::string_view rest = line;
    while (!rest.empty()) {
        ssize_t n = ::write(2, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        rest.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace platform
