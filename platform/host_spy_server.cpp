// The door's side of the sysop's spy on the host: a listening Unix-domain
// socket for the node, the spies that attached to it, their frames and
// their keys. The door never
// waits for a spy: each one has at most one frame on its way, a spy in step
// is sent what changed, and a spy that is behind gets the newest whole
// screen when that frame has gone.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/host_console.h"
#include "platform/host_signal_set.h"
#include "platform/host_spy.h"
#include "platform/host_spy_server.h"
#include "platform/serial.h"
#include "platform/spy.h"
#include "terminal/screen.h"
#include "terminal/spy_protocol.h"

namespace platform {

namespace {

// How long a spy has to take the news of the call's end.
constexpr int64_t kEndSendMs = 200;

// How often a door that is busy between waits reads its spies.
constexpr int64_t kSpyBusyReadMs = 10;

// A stopped spy holds no more than this in the kernel on its way to it.
constexpr int kSendBuffer = 32 * 1024;

// For the signal handlers: the socket's name, and each spy's descriptor
// (-1 none) and whether its stream stands between two messages, where the
// news of the end may go in.
char sig_path[sizeof(sockaddr_un::sun_path)] = {};
volatile sig_atomic_t sig_fd[kSpyMax] = {-1, -1, -1, -1, -1, -1, -1, -1};
volatile sig_atomic_t sig_between[kSpyMax] = {};

void mark_between(const Spy& spy) {
    if (spy.slot >= 0) sig_between[spy.slot] = spy.greeted && spy.sent == 0 ? 1 : 0;
}

void log(const std::string& message) {
    if (server.hooks.log != nullptr) server.hooks.log(message);
}

terminal::SpyStatus status_now() {
    terminal::SpyStatus s;
    if (server.hooks.status != nullptr) s = server.hooks.status();
    s.node = server.node;
    return s;
}

bool same_screen(const terminal::TextScreen& a, const terminal::TextScreen& b) {
    return a.row == b.row && a.col == b.col && a.cursor_visible == b.cursor_visible &&
           std::memcmp(a.cells.data(), b.cells.data(), sizeof a.cells) == 0;
}

// Closes a spy's descriptor; the handlers let go of it first, before the
// number may be another's.
void release(const Spy& spy) {
    if (spy.slot >= 0) sig_fd[spy.slot] = -1;
    ::close(spy.fd);
}

}  // namespace

Server server;

void drop(size_t i) {
    release(server.spies[i]);
    server.spies.erase(server.spies.begin() + static_cast<std::ptrdiff_t>(i));
    if (server.typist == static_cast<int>(i))
        server.typist = -1;
    else if (server.typist > static_cast<int>(i))
        --server.typist;
}

namespace {

// Sends what it can of the spy's message without waiting; false when the
// spy is gone.
bool push(Spy& spy) {
    while (spy.sent < spy.out.size()) {
        ssize_t n = ::send(spy.fd, spy.out.data() + spy.sent, spy.out.size() - spy.sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) return false;
        spy.sent += static_cast<size_t>(n);
    }
    if (spy.sent == spy.out.size()) {
        spy.out.clear();
        spy.sent = 0;
        spy.greeted = true;
    }
    mark_between(spy);
    return true;
}

}  // namespace

bool send_within(Spy& spy, int64_t ms) {
    const int64_t until = monotonic_ms() + ms;
    while (push(spy) && !spy.out.empty()) {
        const int64_t left = until - monotonic_ms();
        pollfd p{spy.fd, POLLOUT, 0};
        if (left <= 0 || (::poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR)) return false;
    }
    return spy.out.empty();
}

namespace {

std::string frame_message() {
    return terminal::spy_message(terminal::kSpyFrame,
                                 terminal::spy_frame_payload(server.sent_screen, server.sent_status));
}

// Sends what it can of the spy's message; a spy that is behind and has
// nothing more on its way gets the screen as it was last taken, whole
// (frame, made once for every spy that needs it). False when the spy is
// gone.
bool serve(Spy& spy, std::string& frame) {
    if (!push(spy)) return false;
    if (!spy.out.empty() || !spy.behind) return true;
    if (frame.empty()) frame = frame_message();
    spy.out = frame;
    spy.behind = false;
    return push(spy);
}

void send_frames() {
    std::string frame;
    for (size_t i = 0; i < server.spies.size();) {
        if (!serve(server.spies[i], frame)) {
            drop(i);
            continue;
        }
        ++i;
    }
}

void take_screen() {
    server.sent_screen = terminal::screen();
    server.sent_status = status_now();
    server.sent_any = true;
    server.sent_ms = monotonic_ms();
}

// The screen is taken again when it changed. A spy in step that reads
// changes is given what changed; any other spy, and one whose last frame
// is still on its way (it would block, or it is stopped), is behind and
// gets the whole screen once nothing more is on its way to it.
void take_changes() {
    if (server.sent_any && same_screen(terminal::screen(), server.sent_screen)) return;
    const terminal::TextScreen before = server.sent_screen;
    const bool had = server.sent_any;
    take_screen();
    std::string update;  // made once for every spy in step
    for (Spy& spy : server.spies) {
        if (!had || !spy.changes || spy.behind || !spy.out.empty()) {
            spy.behind = true;
            continue;
        }
        if (update.empty()) {
            std::optional<std::string> changes =
                terminal::spy_changes_payload(before, server.sent_screen, server.sent_status);
            update = changes ? terminal::spy_message(terminal::kSpyChanges, *changes) : frame_message();
        }
        spy.out = update;
    }
}

void accept_spies() {
    for (;;) {
        int fd = ::accept4(server.listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        ucred peer{};
        socklen_t len = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || len != sizeof peer) {
            log("A spy was refused: its user could not be learned (" + std::string(std::strerror(errno)) + ").");
            ::close(fd);
            continue;
        }
        if (peer.uid != ::geteuid() && peer.uid != 0) {
            log("A spy was refused: user id " + std::to_string(peer.uid) + " (process " + std::to_string(peer.pid) +
                ") is neither the door's user nor root.");
            ::close(fd);
            continue;
        }
        if (static_cast<int>(server.spies.size()) >= kSpyMax) {
            log("A spy was refused: " + std::to_string(kSpyMax) + " spies already watch this node.");
            ::close(fd);
            continue;
        }
        int buffer = kSendBuffer;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        Spy spy;
        spy.fd = fd;
        for (int slot = 0; slot < kSpyMax && spy.slot < 0; ++slot)
            if (sig_fd[slot] < 0) spy.slot = slot;
        sig_between[spy.slot] = 0;
        sig_fd[spy.slot] = fd;
        // The greeting and the whole screen as it stands, with the call's
        // state as it is now; the spies already there are brought to the
        // same screen.
        take_changes();
        spy.out =
            terminal::spy_greeting() +
            terminal::spy_message(terminal::kSpyFrame, terminal::spy_frame_payload(server.sent_screen, status_now()));
        server.spies.push_back(std::move(spy));
        if (!push(server.spies.back())) drop(server.spies.size() - 1);
    }
}

// Reads one spy's messages; false when it is gone or spoke nonsense.
bool read_spy(size_t i) {
    Spy& spy = server.spies[i];
    char buf[512];
    for (;;) {
        ssize_t n = ::recv(spy.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) return false;
        spy.in.feed(std::string_view(buf, static_cast<size_t>(n)));
        char type = 0;
        std::string payload;
        for (;;) {
            terminal::SpyReader::Result r = spy.in.next(type, payload);
            if (r == terminal::SpyReader::Result::kNone) break;
            if (r == terminal::SpyReader::Result::kBad) return false;
            if (type == terminal::kSpyChanges) spy.changes = true;
            if (type != terminal::kSpyKey) continue;  // a shell's end out of turn, or newer
            std::optional<LocalKey> key = terminal::spy_read_key(payload);
            if (!key) return false;
            console_push_key(*key);
            server.typist = static_cast<int>(i);
        }
        if (static_cast<size_t>(n) < sizeof buf) break;
    }
    return true;
}

void unlink_socket() {
    if (!server.path.empty()) ::unlink(server.path.c_str());
    sig_path[0] = '\0';
}

// The directory must be the door's own and closed to everyone else: a
// socket in another's directory could be swapped for theirs.
std::string check_dir(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return "the spy directory " + dir + " cannot be made: " + std::strerror(errno);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return "the spy directory " + dir + ": " + std::strerror(errno);
    return spy_dir_unfit(dir);
}

}  // namespace

std::string spy_dir_unfit(const std::string& dir) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0)
        return errno == ENOENT ? "" : "the spy directory " + dir + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "the spy directory " + dir + " is not a directory";
    if (st.st_uid != ::geteuid()) return "the spy directory " + dir + " belongs to another user";
    if ((st.st_mode & 077) != 0) return "the spy directory " + dir + " is open to other users (it must be mode 0700)";
    return "";
}

std::string spy_socket_path(const std::string& dir, int node) { return dir + "/node" + std::to_string(node) + ".sock"; }

std::string spy_listen(const std::string& dir, int node, SpyHooks hooks) {
    if (server.listen_fd >= 0) return "";
    std::string why = check_dir(dir);
    if (!why.empty()) return why;
    std::string path = spy_socket_path(dir, node);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return "the spy socket's path " + path + " is too long";
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::string("no spy socket: ") + std::strerror(errno);
    // A socket left by a door that is gone is taken over; one a running
    // door answers on is its own.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            ::close(fd);
            return path + " is there and is no socket";
        }
        int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bool live = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (probe >= 0) ::close(probe);
        if (live) {
            ::close(fd);
            return "another door already offers node " + std::to_string(node) + " at " + path;
        }
        ::unlink(path.c_str());
    }
    // Only the door's user may connect, before the socket is even there.
    mode_t old = ::umask(0177);
    int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    int err = errno;
    ::umask(old);
    if (bound != 0 || ::listen(fd, kSpyMax) != 0) {
        if (bound == 0) err = errno;
        ::close(fd);
        return "the spy socket " + path + " cannot be offered: " + std::strerror(err);
    }
    server.listen_fd = fd;
    server.path = path;
    server.node = node;
    server.hooks = hooks;
    std::memcpy(sig_path, path.c_str(), path.size() + 1);
    return "";
}

void spy_farewell(std::string_view why) { server.farewell = std::string(why); }

int spy_poll_fill(pollfd* fds) {
    if (server.listen_fd < 0) return 0;
    int n = 0;
    fds[n++] = pollfd{server.listen_fd, POLLIN, 0};
    for (const Spy& spy : server.spies)
        fds[n++] = pollfd{spy.fd, static_cast<short>(POLLIN | (spy.out.empty() ? 0 : POLLOUT)), 0};
    return n;
}

void spy_poll_done(const pollfd* fds, int count) {
    if (count <= 0 || server.listen_fd < 0) return;
    // The spies as they stood when the wait began, newest first so that a
    // spy that goes leaves the others' places alone.
    for (int k = count - 1; k >= 1; --k) {
        size_t i = static_cast<size_t>(k - 1);
        if (i >= server.spies.size() || server.spies[i].fd != fds[k].fd) continue;
        const short ev = fds[k].revents;
        bool keep = true;
        if ((ev & (POLLIN | POLLHUP | POLLERR)) != 0) keep = read_spy(i);
        if (keep && (ev & POLLOUT) != 0) keep = push(server.spies[i]);
        if (!keep) drop(i);
    }
    if ((fds[0].revents & POLLIN) != 0) accept_spies();
    send_frames();
}

void spy_flush() {
    if (server.spies.empty()) return;
    // The call's state shows on the status bar: a frame goes when the
    // screen changed, and the state travels with it.
    take_changes();
    send_frames();  // and what was on its way goes on
}

void spy_flush_busy() {
    if (server.spies.empty() || monotonic_ms() - server.sent_ms < kSpyBusyMs) return;
    spy_flush();
}

void spy_read_keys() {
    // The wait reads a spy as soon as it sends; a door busy between waits
    // (an animation looking for a key) looks now and then, not at every
    // key it asks for.
    if (server.spies.empty()) return;
    const int64_t now = monotonic_ms();
    if (now - server.read_ms < kSpyBusyReadMs) return;
    server.read_ms = now;
    for (size_t i = server.spies.size(); i-- > 0;) {
        if (!read_spy(i)) drop(i);
    }
}

void spy_close() {
    if (server.listen_fd < 0) return;
    // Every spy hears how the call ended, as far as it can take it now.
    spy_flush();
    // The door does not wait on a spy: each gets a short while for what
    // is on its way and the news, together.
    const std::string end = terminal::spy_message(terminal::kSpyEnd, server.farewell);
    for (Spy& spy : server.spies) {
        spy.out += end;
        send_within(spy, kEndSendMs);
        release(spy);
    }
    server.spies.clear();
    ::close(server.listen_fd);
    server.listen_fd = -1;
    unlink_socket();
    server.path.clear();
}

void spy_signal_close(int sig) {
    if (sig_path[0] != '\0') ::unlink(sig_path);
    // Each spy between two messages hears how the call ended; one in the
    // middle of a frame sees the door close.
    char message[3 + 96];
    const int len = signal_end_text(sig, message + 3, sizeof message - 3);
    message[0] = terminal::kSpyEnd;
    message[1] = static_cast<char>(len);
    message[2] = 0;
    for (int slot = 0; slot < kSpyMax; ++slot) {
        const int fd = sig_fd[slot];
        if (fd < 0 || sig_between[slot] == 0) continue;
        ssize_t ignored = ::send(fd, message, static_cast<size_t>(3 + len), MSG_DONTWAIT | MSG_NOSIGNAL);
        (void)ignored;
    }
}

}  // namespace platform
