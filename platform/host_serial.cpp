// The caller's line, whatever its kind: what is gathered for the caller
// and when it goes, what he sent and not yet read, the carrier, telnet and
// his character set.
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/host_line.h"
#include "platform/host_serial.h"
#include "platform/serial.h"
#include "terminal/charset.h"
#include "terminal/telnet.h"

namespace platform {

namespace {

// Bytes taken from the line but not yet read by the door.
constexpr size_t kReceiveBuffer = 4096;
// Bytes gathered for the caller before they go out: sent when the door
// waits, or at once when this many wait (a screen is a few kilobytes).
// While this many wait, nothing more is read from the caller either: the
// answers to his telnet requests wait here too, so a caller who reads
// nothing cannot make the door hold more by asking.
constexpr size_t kSendQueue = 16384;
// A line that has taken nothing for this long while bytes wait is
// stalled: a full gathering no longer waits for it, so the door's clocks
// and keys go on.
constexpr int64_t kStallMs = 1000;
// How far a stalled line's gathering may grow past kSendQueue. What comes
// past it is dropped: the caller has taken nothing for a second and more,
// and a screen is a few kilobytes.
constexpr size_t kStalledRoom = 65536;
// How often a wait looks at a serial port's DCD.
constexpr int64_t kDcdSliceMs = 50;
// How long a line that takes nothing at all is waited for when it closes.
constexpr int64_t kCloseStallMs = 10000;
// How often a wait for a full line tries it again and looks at the
// carrier: a 300 bps line takes some bytes in each.
constexpr int64_t kDrainSliceMs = 250;

struct Line {
    std::unique_ptr<LineKind> kind = no_line();  // kept after the close for COMIDENT
    bool open = false;
    // A wait's poll() said the caller's bytes, or his end, wait to be read:
    // the next read needs no poll() first. Nothing else reads them.
    bool input_waiting = false;
    terminal::TelnetState telnet_state;
    Charset charset = Charset::kCp437;
    terminal::Utf8Decoder utf8;  // the caller's UTF-8 on its way to code page 437
    bool lost = false;
    bool lost_told = false;  // the idle wait was woken for the loss once
    int16_t watch = 0;
    unsigned char rx[kReceiveBuffer];
    size_t rx_head = 0, rx_len = 0;
    std::string tx;       // gathered for the caller, not yet written
    int64_t took_ms = 0;  // when the line last took a byte, or when tx began to fill
};

Line line;
std::string last_error;

// A line that takes no byte for this long while bytes wait is a lost
// carrier: the node's inactivity limit, as com_stall_limit gave it.
int64_t lost_after_ms = 5 * 60 * 1000;

// Bytes join the gathering: when none waited, the clock of what the line
// takes starts now.
void gathering_starts() {
    if (line.tx.empty()) line.took_ms = monotonic_ms();
}

// How long bytes have waited with the line taking none of them.
int64_t waited_ms() { return line.tx.empty() ? 0 : monotonic_ms() - line.took_ms; }

bool stalled() { return waited_ms() >= kStallMs; }

// The caller is not read while this much waits for him.
bool gathering_full() { return line.tx.size() >= kSendQueue; }

void mark_lost() {
    line.lost = true;
    line.tx.clear();  // nothing reaches the caller any more
}

// Writes what the line takes now; false when it takes no more for now.
bool write_some() {
    while (!line.tx.empty()) {
        ssize_t n = line.kind->write(line.tx.data(), line.tx.size());
        if (n > 0) {
            line.tx.erase(0, static_cast<size_t>(n));
            line.took_ms = monotonic_ms();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        mark_lost();  // EPIPE, ECONNRESET, EIO: the caller is gone
        return false;
    }
    return true;
}

// A line that has taken no byte for the stall limit while bytes waited:
// the caller is as good as gone. It is tried once more first.
bool stall_over() {
    if (lost_after_ms <= 0 || waited_ms() < lost_after_ms) return false;
    write_some();
    return !line.tx.empty() && waited_ms() >= lost_after_ms;
}

// How long the line may still take nothing before it is lost; -1 while
// nothing waits.
int64_t stall_left_ms() { return line.tx.empty() || lost_after_ms <= 0 ? -1 : lost_after_ms - waited_ms(); }

bool carrier_lost();

// Writes all that was gathered, waiting while the line is full (flow
// control, a slow caller) and watching for the hang-up all the while;
// gives up once the line has taken nothing for stall_ms. False when not
// all went out.
bool drain(int64_t stall_ms) {
    while (!line.lost && !line.tx.empty()) {
        if (write_some()) break;
        if (line.lost) break;
        if (line.watch != 0 && carrier_lost()) break;
        const int64_t left = stall_ms - waited_ms();
        if (left <= 0) break;
        // A reset or a caller's close ends the wait at once.
        pollfd p{line.kind->out_fd(), static_cast<short>(POLLOUT | line.kind->end_events()), 0};
        if (::poll(&p, 1, static_cast<int>(std::min(left, kDrainSliceMs))) > 0 &&
            line.kind->hung_up_while_full(p.revents))
            mark_lost();
    }
    return line.tx.empty();
}

// Gathers bytes for the caller; when the gathering is full it goes out
// first, waiting for the line to take it while the line takes any. A
// stalled line is not waited for: its gathering grows by kStalledRoom at
// most, and the rest is dropped.
void queue(std::string_view bytes) {
    size_t at = 0;
    while (at < bytes.size() && !line.lost) {
        if (gathering_full()) {
            // A long screen leaves in the middle: the line is looked at before
            // each full gathering goes, since a socket takes its first write
            // after the caller's close without an error.
            if (line.kind->carrier_gone()) mark_lost();
            if (!line.lost) drain(kStallMs);
        }
        if (line.lost) return;
        const size_t bound = stalled() ? kSendQueue + kStalledRoom : kSendQueue;
        if (line.tx.size() >= bound) return;
        size_t room = bound - line.tx.size();
        // A character of code page 437 is at most three bytes of UTF-8.
        if (line.charset == Charset::kUtf8) room /= 3;
        size_t take = std::min(bytes.size() - at, room);
        if (take == 0) take = 1;
        std::string_view part = bytes.substr(at, take);
        std::string turned;
        if (line.charset == Charset::kUtf8) part = turned = terminal::cp437_to_utf8(part);
        gathering_starts();
        if (line.kind->telnet())
            terminal::telnet_escape(part, line.tx);
        else
            line.tx.append(part);
        at += take;
    }
}

// Puts data into the receive buffer, which has room for it: a UTF-8
// caller's characters as code page 437, never more bytes than came in.
void receive(const unsigned char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        int byte = data[i];
        if (line.charset == Charset::kUtf8 && (byte = line.utf8.feed(data[i])) < 0) continue;
        line.rx[(line.rx_head + line.rx_len) % kReceiveBuffer] = static_cast<unsigned char>(byte);
        ++line.rx_len;
    }
}

// Takes what the line has, without waiting. On a telnet socket the
// commands come out here, and the answers to the caller's requests join
// what goes out at the next wait. A caller who takes nothing of what waits
// for him is not read until he does: his requests wait in the kernel.
// A line the last wait found readable is read at once; any other is asked
// with poll() first (standard input may block, so it is never read on a
// guess).
void fill() {
    if (!line.open || line.lost) return;
    if (line.rx_len == kReceiveBuffer || gathering_full()) return;
    short revents = POLLIN;
    if (!line.input_waiting) {
        pollfd p{line.kind->in_fd(), POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return;
        revents = p.revents;
    }
    line.input_waiting = false;
    if (revents & POLLIN) {
        // Telnet never makes more bytes of data than came in.
        unsigned char raw[kReceiveBuffer];
        const size_t room = kReceiveBuffer - line.rx_len;
        ssize_t n = line.kind->read(raw, room);
        if (n > 0) {
            if (!line.kind->telnet()) {
                receive(raw, static_cast<size_t>(n));
                return;
            }
            std::string data, answers;
            terminal::telnet_receive(line.telnet_state,
                                     std::string_view(reinterpret_cast<const char*>(raw), static_cast<size_t>(n)), data,
                                     answers);
            receive(reinterpret_cast<const unsigned char*>(data.data()), data.size());
            if (answers.empty()) return;
            gathering_starts();
            line.tx += answers;
            return;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) mark_lost();  // end of file, EIO, ECONNRESET
        return;
    }
    if (revents & kHangUp) mark_lost();
}

// The carrier's state as the line's waits and writes left it: a wait whose
// poll() reported the hang-up, a read at the caller's end and a write that
// failed (EPIPE, EIO, ECONNRESET) have marked it lost already, so looking
// costs no call. Only a serial port's DCD shows in none of them: it is
// looked at each time.
bool carrier_lost() {
    if (!line.open) return false;
    if (line.lost) return true;
    if (stall_over()) mark_lost();
    if (line.lost) return true;
    if (line.kind->modem() && line.kind->carrier_gone()) mark_lost();
    return line.lost;
}

// What poll() said of the line in a wait: the caller's bytes or his end
// wait to be read, more may go out, or it hung up.
void woke(short in_events, short out_events) {
    if ((in_events & (POLLIN | kHangUp)) != 0) line.input_waiting = true;
    if (((in_events | out_events) & POLLOUT) != 0) write_some();
    if (line.kind->hung_up(in_events, out_events)) mark_lost();
}

// What a wait for the hang-up makes of what poll() reported beyond room
// for output: true when the wait is over.
bool hangup_over(short in_events, short out_events) {
    if (line.kind->ends_after_unread()) {
        woke(in_events, out_events);
        return line.lost;  // the caller closed with bytes left to read: they come first
    }
    pollfd pending{line.kind->in_fd(), POLLIN, 0};
    bool unread = (in_events & kHangUp) != 0 && ::poll(&pending, 1, 0) > 0 && (pending.revents & POLLIN);
    woke(unread ? static_cast<short>(POLLIN | in_events) : in_events, out_events);
    return true;
}

// The wait for the hang-up with no line open: a plain sleep.
void plain_sleep(int64_t ms) {
    if (ms <= 0) return;
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

}  // namespace

bool COMOPEN(int16_t port, int16_t& irq, int16_t data_bits, int16_t parity, int16_t stop_bits, int32_t speed,
             int16_t flow, int16_t fossil) {
    (void)data_bits, (void)parity, (void)stop_bits;  // always 8N1
    COMCLOSE();
    line = Line{};
    line.watch = 2;
    last_error.clear();
    std::unique_ptr<LineKind> kind = open_selected(port, irq, speed, flow, fossil, last_error);
    if (!kind) return false;
    line.kind = std::move(kind);
    line.open = true;
    com_line_changed();
    return true;
}

void COMCLOSE() {
    if (!line.open) return;
    // What was gathered still goes, unless the caller takes nothing at all;
    // a line that has stalled already is not waited for.
    drain(stalled() ? 0 : kCloseStallMs);
    line.kind->close();
    line.open = false;
    line.tx.clear();
    com_line_changed();
}

void COMPURGE() {
    if (!line.open) return;
    line.rx_head = line.rx_len = 0;
    line.utf8.reset();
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
    queue(std::string_view(&c, 1));
    return line.lost && line.watch != 0 ? 0 : 1;
}

void COMPUTS(std::string_view text) {
    if (!line.open || text.empty()) return;
    if (line.watch == 2 && carrier_lost()) return;
    queue(text);
}

int16_t COMWATCH(int16_t mode) {
    line.watch = mode;
    return mode;
}

int16_t COMLOST() { return carrier_lost() ? 1 : 0; }

Cp437 COMIDENT() { return "Kestrel serial line: " + line.kind->ident(); }

Cp437 COMERROR() { return last_error; }

LineWatch com_wait_watch() {
    LineWatch w;
    if (!line.open) return w;
    // What was gathered goes out now, as far as the line takes it; the rest
    // as the line takes more.
    write_some();
    if (!line.lost && stall_over()) mark_lost();
    if (line.lost) {
        // Woken once for the loss; a door that waits on all the same is not
        // woken again, so it never spins.
        w.lost = !line.lost_told;
        line.lost_told = true;
        return w;
    }
    const short out = line.tx.empty() ? 0 : POLLOUT;
    const int in_fd = line.kind->in_fd(), out_fd = line.kind->out_fd();
    w.fd = in_fd;
    // The caller's bytes wake it while there is room for them and for the
    // answers they may need.
    const bool reading = line.rx_len == 0 && !gathering_full();
    w.events = static_cast<short>((reading ? POLLIN : 0) | line.kind->end_events());
    if (out_fd != in_fd) {
        w.out_fd = out_fd;
        w.out_events = out;
    } else {
        w.events = static_cast<short>(w.events | out);
    }
    w.modem = line.kind->modem();
    w.lost_in_ms = stall_left_ms();
    return w;
}

void com_wait_woke(int in_events, int out_events) {
    if (!line.open || line.lost) return;
    woke(static_cast<short>(in_events), static_cast<short>(out_events));
}

bool com_wait_hangup(int64_t ms) {
    if (!line.open) {
        plain_sleep(ms);
        return false;
    }
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    const bool modem = line.kind->modem();
    const int in_fd = line.kind->in_fd(), out_fd = line.kind->out_fd();
    for (;;) {
        write_some();
        if (!line.lost && stall_over()) mark_lost();
        if (line.lost) return true;
        // A serial port's DCD shows in no poll(): it is looked at every
        // slice of the wait.
        if (modem && carrier_lost()) return true;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        int64_t left = ms - ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000);
        if (left <= 0) return false;
        if (modem && left > kDcdSliceMs) left = kDcdSliceMs;
        // A line that takes nothing of what waits is lost at its limit.
        if (const int64_t stall = stall_left_ms(); stall >= 0 && left > stall) left = stall;
        // Only a hang-up wakes it, not what the caller types; and the line
        // taking more of what waits to go out.
        const short out = line.tx.empty() ? 0 : POLLOUT;
        const bool two = out_fd != in_fd;
        pollfd fds[2] = {{in_fd, static_cast<short>(line.kind->end_events() | (two ? 0 : out)), 0}, {out_fd, out, 0}};
        if (::poll(fds, two ? 2 : 1, static_cast<int>(left)) <= 0) continue;
        const short in_events = fds[0].revents;
        const short out_events = two ? fds[1].revents : 0;
        if (((in_events | out_events) & ~POLLOUT) == 0) {
            write_some();
            continue;
        }
        if (hangup_over(in_events, out_events)) return true;
    }
}

namespace {

unsigned line_version = 0;

}  // namespace

unsigned com_line_version() { return line_version; }

void com_line_changed() { ++line_version; }

void com_line_fds(int& in, int& out) {
    in = line.open ? line.kind->in_fd() : -1;
    out = line.open ? line.kind->out_fd() : -1;
}

void com_stall_limit(int64_t ms) { lost_after_ms = ms; }

void com_charset(Charset charset) {
    if (!line.open) return;
    line.charset = charset;
    line.utf8.reset();
}

}  // namespace platform
