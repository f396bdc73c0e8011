// The sysop's console on the host: the controlling terminal, in raw mode
// and on its alternate screen while the door runs. With no terminal, or
// with the caller on standard input and output, the run is headless: the
// local screen lives in memory only and no local key is read.
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/host_console.h"
#include "platform/host_serial.h"
#include "platform/host_spy.h"
#include "platform/host_terminals.h"
#include "platform/serial.h"
#include "terminal/keydecode.h"
#include "terminal/render.h"
#include "terminal/screen.h"

namespace platform {

namespace {

// How long the rest of a sequence may take after its ESC before the ESC
// counts as the ESC key. Terminals send a key's sequence in one write, so
// even a slow link delivers it together.
constexpr int64_t kEscWaitMs = 100;

// The alternate screen (DECSET 1049), no autowrap (DECAWM off, so a
// narrower terminal cuts lines instead of scrolling them), cleared.
constexpr std::string_view kTake = "\x1b[?1049h\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
// Default colours, a visible cursor, autowrap on, the normal screen.
constexpr char kGiveBack[] = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";

struct Console {
    bool tried = false;  // the terminal was looked for once; never again
    int fd = -1;
    termios saved{};     // the settings as found
    bool taken = false;  // raw mode and the alternate screen in force
    terminal::DrawnScreen drawn;
    terminal::KeyDecoder decoder;
    terminal::KeyQueue keys;
    int64_t last_byte_ms = 0;  // when the last byte was read
    std::string exit_note;     // shown on the normal screen as the run ends
};

Console con;

// The code point of each byte from 0x80 up in a single-byte set the C
// library can convert; 0 where it has none, or is no single-byte set (a
// lead byte alone is no character), and everywhere for a set it does not
// know: the terminal then gets plain ASCII.
terminal::HighHalf high_half_of(const std::string& codeset) {
    terminal::HighHalf set{};
    iconv_t cd = ::iconv_open("UTF-32LE", codeset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return set;
    for (int b = 0x80; b < 0x100; ++b) {
        char in = static_cast<char>(b);
        unsigned char out[8];
        char* in_p = &in;
        size_t in_left = 1;
        char* out_p = reinterpret_cast<char*>(out);
        size_t out_left = sizeof out;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a stateful set starts afresh
        if (::iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<size_t>(-1) || in_left != 0 ||
            sizeof out - out_left != 4)
            continue;
        set[b - 0x80] =
            static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24);
    }
    ::iconv_close(cd);
    return set;
}

// The locale's name as the environment gives it, for when the C library
// has no such locale: the first of LC_ALL, LC_CTYPE and LANG that is set.
std::string environment_locale() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return "";
}

// The terminal's character set, as its locale names it; looked at once.
const terminal::ConsoleCharset& console_charset() {
    static const terminal::ConsoleCharset charset = [] {
        // Only the codeset is wanted: the door's text is code page 437 bytes,
        // and the C library's letters (toupper and the like) stay those of
        // the locale the door had.
        const std::string before = ::setlocale(LC_CTYPE, nullptr);
        const char* chosen = ::setlocale(LC_CTYPE, "");
        const std::string name = chosen != nullptr ? chosen : environment_locale();
        const std::string codeset = chosen != nullptr ? ::nl_langinfo(CODESET) : "";
        ::setlocale(LC_CTYPE, before.c_str());
        const terminal::LocaleSet set = terminal::console_set_of(name, codeset);
        switch (set.set) {
            case terminal::ConsoleSet::kUtf8: return terminal::utf8_console();
            case terminal::ConsoleSet::kCp437: return terminal::single_byte_console(terminal::cp437_high_half());
            case terminal::ConsoleSet::kOther: return terminal::single_byte_console(high_half_of(set.codeset));
        }
        return terminal::utf8_console();
    }();
    return charset;
}

// A decoder for the terminal's keys, in its character set.
terminal::KeyDecoder fresh_decoder(terminal::TermFamily family) {
    terminal::KeyDecoder d;
    d.family = family;
    d.single_byte = !console_charset().utf8;
    d.high_keys = console_charset().keys;
    return d;
}

// What the signal handlers see of it.
volatile sig_atomic_t sig_fd = -1;
volatile sig_atomic_t sig_taken = 0;
volatile sig_atomic_t sig_foreground = 0;  // the group to give the foreground back to; 0 none
termios sig_saved{};
volatile sig_atomic_t resized = 0;

// A process in the background may set the foreground only with SIGTTOU
// ignored; otherwise the terminal stops it.
void set_foreground(int fd, pid_t pgrp) {
    struct sigaction ignore {};
    struct sigaction old {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGTTOU, &ignore, &old);
    ::tcsetpgrp(fd, pgrp);
    ::sigaction(SIGTTOU, &old, nullptr);
}

// The terminal went away (hung up, closed): the run goes on headless.
void lose_console() {
    sig_fd = -1;
    sig_taken = 0;
    if (con.fd >= 0) ::close(con.fd);
    con.fd = -1;
    con.taken = false;
}

bool write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(con.fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            lose_console();
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void set_termios(const termios& t) {
    while (::tcsetattr(con.fd, TCSANOW, &t) != 0 && errno == EINTR) {
    }
}

// Raw mode: no echo, no line editing, no signals from the keyboard (the
// break keys do nothing), no CR-to-NL, no flow control, 8-bit input;
// reads return at once with what has come.
void take_console() {
    termios t = con.saved;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    sig_taken = 1;  // before the change, so a signal meanwhile puts it back
    set_termios(t);
    con.taken = true;
    con.drawn = terminal::DrawnScreen{};
    write_all(kTake);
}

void give_back() {
    if (con.fd < 0 || !con.taken) return;
    con.taken = false;
    if (!write_all(std::string_view(kGiveBack, sizeof kGiveBack - 1))) return;
    set_termios(con.saved);
    sig_taken = 0;  // after the change, so a signal meanwhile puts it back
}

// The console, opened on first use. A terminal that is the caller's (his
// line, or standard input and output with the caller on them) is not the
// sysop's: it is given back and the run is headless from then on.
bool console_open() {
    if (con.fd >= 0 && (com_on_stdio() || callers_terminal(con.fd))) {
        // Nothing more reaches that terminal, a note neither.
        con.exit_note.clear();
        console_restore();
        return false;
    }
    if (con.tried || console_deferred()) return con.fd >= 0;
    con.tried = true;
    if (com_on_stdio()) return false;
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;  // no controlling terminal
    termios t{};
    if (::tcgetattr(fd, &t) != 0 || callers_terminal(fd)) {
        ::close(fd);
        return false;
    }
    con.fd = fd;
    con.saved = t;
    sig_saved = t;
    sig_fd = fd;
    const char* term = std::getenv("TERM");
    con.decoder = fresh_decoder(terminal::term_family(term != nullptr ? term : ""));
    take_console();
    return con.fd >= 0;
}

// Reads what the terminal sent into the decoder, while the key queue has
// room for all it can make; the rest waits in the terminal's own buffer.
void read_keys() {
    spy_read_keys();
    if (!console_open() || !con.taken) return;
    constexpr int kChunk = 16;
    const int64_t now = monotonic_ms();
    while (terminal::kKeyQueueMax - con.keys.count >= kChunk * terminal::kKeysPerByte) {
        unsigned char buf[kChunk];
        ssize_t n = ::read(con.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            lose_console();
            return;
        }
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) terminal::key_feed(con.decoder, buf[i], con.keys);
        con.last_byte_ms = now;
        spy_local_typed();
        if (n < kChunk) break;
    }
    if (terminal::key_pending(con.decoder) && now - con.last_byte_ms >= kEscWaitMs)
        terminal::key_wait_over(con.decoder, con.keys);
}

}  // namespace

LocalKey local_key() {
    read_keys();
    return terminal::key_take(con.keys);
}

LocalKey local_key_peek() {
    read_keys();
    return terminal::key_front(con.keys);
}

namespace {

void draw_console() {
    if (!console_open() || !con.taken) return;
    if (resized != 0) {
        resized = 0;
        con.drawn.valid = false;  // the terminal reflowed or cleared: all again
    }
    std::string bytes = terminal::render_screen(terminal::screen(), con.drawn, console_charset());
    if (!bytes.empty()) write_all(bytes);
}

// How long a wait of max_ms (-1 without end) may last: a half-read
// sequence wakes it when its ESC has waited long enough.
int64_t key_wait_bound(int64_t max_ms) {
    if (!terminal::key_pending(con.decoder)) return max_ms;
    int64_t left = con.last_byte_ms + kEscWaitMs - monotonic_ms();
    if (left < 0) left = 0;
    return max_ms < 0 || left < max_ms ? left : max_ms;
}

// A terminal that hung up would wake every poll: let it go.
void check_hung_up(short revents) {
    if ((revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (revents & POLLIN) == 0) lose_console();
}

}  // namespace

void console_flush() {
    // The caller's bytes leave first, as far as his line takes them now
    // (a wait of no time for the hang-up sends them); the sysop's console
    // and the spies only watch, and are drawn after.
    com_wait_hangup(0);
    draw_console();
    spy_flush();
}

void idle_wait(int64_t max_ms) {
    // What was gathered for the caller leaves now, whatever wakes the wait,
    // and before the sysop's console is drawn. The line wakes the wait for
    // the caller's bytes and for a hang-up; a line found lost ends it at
    // once.
    LineWatch line = com_wait_watch();
    draw_console();
    if (max_ms <= 0 || line.lost) {
        spy_flush_busy();
        return;
    }
    read_keys();
    if (con.keys.count > 0) {
        spy_flush_busy();
        return;
    }
    const bool local = console_open() && con.taken;
    int64_t wait = local ? key_wait_bound(max_ms) : max_ms;
    // A serial port's carrier wakes no poll(): the door looks at it again
    // each second, so a hang-up there is still found within one.
    if (line.modem && wait > 1000) wait = 1000;
    // A line that takes nothing of what waits for it is lost at its limit.
    if (line.lost_in_ms >= 0 && wait > line.lost_in_ms) wait = line.lost_in_ms;
    pollfd fds[3 + 1 + kSpyMax];
    nfds_t count = 0;
    if (local) fds[count++] = pollfd{con.fd, POLLIN, 0};
    const nfds_t first_line = count;
    if (line.fd >= 0) fds[count++] = pollfd{line.fd, line.events, 0};
    if (line.out_fd >= 0) fds[count++] = pollfd{line.out_fd, line.out_events, 0};
    const nfds_t first_spy = count;
    int spies = spy_poll_fill(fds + first_spy);
    int timeout = wait > INT_MAX ? INT_MAX : static_cast<int>(wait);
    int ready = 0;
    if (spies <= 1) {
        // No spy watches (the node's listening socket at most): one wait.
        const nfds_t all = count + static_cast<nfds_t>(spies);
        ready = ::poll(all > 0 ? fds : nullptr, all, timeout);
    } else {
        // The spies see the screen once the door has nothing more to do:
        // while input waits, the caller's burst goes on first.
        ready = ::poll(fds, count + static_cast<nfds_t>(spies), 0);
        if (ready == 0) {
            spy_flush();
            spies = spy_poll_fill(fds + first_spy);
            ready = ::poll(fds, count + static_cast<nfds_t>(spies), timeout);
        } else {
            spy_flush_busy();
        }
    }
    count += static_cast<nfds_t>(spies);
    if (ready <= 0) return;
    spy_poll_done(fds + first_spy, spies);
    if (local) check_hung_up(fds[0].revents);
    if (line.fd >= 0) com_wait_woke(fds[first_line].revents, line.out_fd >= 0 ? fds[first_line + 1].revents : 0);
}

void console_push_key(LocalKey key) { terminal::key_put(con.keys, key); }

short console_wait(int fd, short events, int64_t max_ms) {
    console_flush();
    read_keys();
    if (con.keys.count > 0) return 0;
    const bool local = console_open() && con.taken;
    const int64_t wait = local ? key_wait_bound(max_ms) : max_ms;
    pollfd fds[2];
    nfds_t count = 0;
    fds[count++] = pollfd{fd, events, 0};
    if (local) fds[count++] = pollfd{con.fd, POLLIN, 0};
    int timeout = wait < 0 ? -1 : wait > INT_MAX ? INT_MAX : static_cast<int>(wait);
    int ready = ::poll(fds, count, timeout);
    if (ready <= 0) return 0;
    if (local) check_hung_up(fds[1].revents);
    return fds[0].revents;
}

void beep() {
    if (console_open() && con.taken) write_all("\a");
}

bool console_present() { return console_open(); }

void console_suspend() {
    if (!console_open() || !con.taken) return;
    give_back();
    // A sequence half typed before the shell is not finished after it.
    con.decoder = fresh_decoder(con.decoder.family);
}

void console_resume() {
    if (con.fd < 0 || con.taken) return;
    take_console();  // and the next drawing is whole
}

void console_exit_note(std::string_view text) {
    // Every byte as its glyph, as the local screen shows it: text from the
    // configuration or a drop file cannot drive the sysop's terminal.
    for (char c : text) con.exit_note += console_charset().glyphs[static_cast<unsigned char>(c)];
    con.exit_note += "\r\n";
}

void console_foreground(int pgrp) {
    if (con.fd < 0) return;
    if (pgrp != 0) {
        if (sig_foreground == 0) {
            pid_t had = ::tcgetpgrp(con.fd);
            sig_foreground = had > 0 ? had : ::getpgrp();
        }
        set_foreground(con.fd, pgrp);
    } else if (sig_foreground != 0) {
        set_foreground(con.fd, sig_foreground);
        sig_foreground = 0;
    }
}

void console_signal_restore() {
    int fd = sig_fd;
    if (fd < 0) return;
    const bool shell = sig_foreground != 0;
    if (shell) {
        // The shell's group is gone by now; the door's takes the terminal.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGTTOU, &ignore, nullptr);
        ::tcsetpgrp(fd, sig_foreground);
    }
    // The shell may have left a program's screen behind too.
    if (sig_taken != 0 || shell) {
        ssize_t ignored = ::write(fd, kGiveBack, sizeof kGiveBack - 1);
        (void)ignored;
    }
    ::tcsetattr(fd, TCSANOW, &sig_saved);
}

void console_signal_resized() { resized = 1; }

void console_restore() {
    con.tried = true;
    if (con.fd < 0) return;
    bool shown = con.taken;
    give_back();
    if (shown && !con.exit_note.empty()) write_all(con.exit_note);
    con.exit_note.clear();
    lose_console();
}

}  // namespace platform
