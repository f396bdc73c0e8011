// The spy's side on the host: the list of running nodes, and one node's
// local screen on the sysop's terminal, drawn by the console's renderer,
// with the sysop's keys going back to the door as its local keyboard's.
#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/host_console.h"
#include "platform/run_error.h"
#include "platform/spy.h"
#include "platform/system.h"
#include "terminal/cp437.h"
#include "terminal/screen.h"
#include "terminal/spy_protocol.h"

namespace platform {

namespace {

// How long a door has to greet a spy and show its screen.
constexpr int64_t kGreetMs = 2000;

struct Link {
    int fd = -1;
    terminal::SpyReader in{true};
    ~Link() {
        if (fd >= 0) ::close(fd);
    }
};

std::string utf8_of(std::string_view cp437) {
    std::string out;
    for (char c : cp437) {
        unsigned char b = static_cast<unsigned char>(c);
        // A name's control bytes are shown as nothing, not sent.
        if (b < 32 || b == 127) continue;
        terminal::append_utf8(out, terminal::cp437_to_unicode(b));
    }
    return out;
}

// Whom the spy trusts: its own user, and the user that owns the directory
// of the door's KESTREL.INI, the board's user. Another local user who can
// write in that directory may make a spy directory or a socket there first
// and pose as a door; nothing of theirs is trusted.
struct Trust {
    uid_t self = 0;
    uid_t board = 0;
    std::string ini_dir;
    bool has(uid_t uid) const { return uid == self || uid == board; }
    // Why something of owner's is refused.
    std::string refused(uid_t owner) const {
        return "belongs to " + user_text(owner) + ", neither to you nor to the owner of " + ini_dir;
    }
};

Trust trust_of(const std::string& ini_path) {
    Trust t;
    t.self = t.board = ::geteuid();
    const size_t cut = ini_path.rfind('/');
    t.ini_dir = cut == std::string::npos ? "." : cut == 0 ? "/" : ini_path.substr(0, cut);
    struct stat st {};
    if (::stat(t.ini_dir.c_str(), &st) == 0) t.board = st.st_uid;
    return t;
}

std::string mode_text(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The spy directory as a door makes it: a directory, not a link, of a
// trusted user, closed to everyone else. Empty when it may be used;
// missing is set when there is none.
std::string check_dir(const std::string& dir, const Trust& trust, bool& missing) {
    missing = false;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        missing = errno == ENOENT;
        return "the spy directory " + dir + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) return "the spy directory " + dir + " is not a directory";
    if (!trust.has(st.st_uid)) return "the spy directory " + dir + " " + trust.refused(st.st_uid);
    if ((st.st_mode & 077) != 0)
        return "the spy directory " + dir + " is open to other users (mode " + mode_text(st.st_mode) +
               "; a door makes it 0700)";
    return "";
}

enum class Reached { kDoor, kGone, kRefused };

// Connects to a node's socket. The socket must be a trusted user's and
// closed to others, and so must the door that listens on it (the peer's
// user id, as the kernel gives it): the socket's name could have been
// swapped since it was looked at, the listener cannot.
Reached connect_node(const std::string& path, const Trust& trust, Link& link, std::string& why) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        why = errno == ENOENT ? "no door is running there" : std::strerror(errno);
        return errno == ENOENT ? Reached::kGone : Reached::kRefused;
    }
    if (!S_ISSOCK(st.st_mode)) {
        why = "it is no socket";
        return Reached::kRefused;
    }
    if (!trust.has(st.st_uid)) {
        why = "the socket " + trust.refused(st.st_uid);
        return Reached::kRefused;
    }
    if ((st.st_mode & 022) != 0) {
        why = "the socket is open to other users (mode " + mode_text(st.st_mode) + "; a door makes it 0600)";
        return Reached::kRefused;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        why = "the path " + path + " is too long for a socket";
        return Reached::kRefused;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    link.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (link.fd < 0 || ::connect(link.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const bool gone = errno == ECONNREFUSED || errno == ENOENT;
        why = gone ? "no door is running there" : std::strerror(errno);
        return gone ? Reached::kGone : Reached::kRefused;
    }
    ucred peer{};
    socklen_t len = sizeof peer;
    if (::getsockopt(link.fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || len != sizeof peer) {
        why = std::string("its owner cannot be learned: ") + std::strerror(errno);
        return Reached::kRefused;
    }
    if (!trust.has(peer.uid)) {
        why = "the door listening there (process " + std::to_string(peer.pid) + ") " + trust.refused(peer.uid);
        return Reached::kRefused;
    }
    return Reached::kDoor;
}

// Waits for the next whole message; false with why when none comes.
bool next_message(Link& link, char& type, std::string& payload, int64_t timeout_ms, std::string& why) {
    const int64_t until = monotonic_ms() + timeout_ms;
    for (;;) {
        terminal::SpyReader::Result r = link.in.next(type, payload);
        if (r == terminal::SpyReader::Result::kMessage) return true;
        if (r == terminal::SpyReader::Result::kBad) {
            std::optional<int> v = link.in.version();
            if (v && *v >= 0 && *v != terminal::kSpyVersion)
                why = "its door speaks spy protocol version " + std::to_string(*v) + ", this spy speaks version " +
                      std::to_string(terminal::kSpyVersion) + "; use the plumhall program the door runs";
            else
                why = "it does not speak the spy protocol";
            return false;
        }
        int64_t left = until - monotonic_ms();
        if (left <= 0) {
            why = "its door did not answer";
            return false;
        }
        pollfd p{link.fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) {
            why = std::strerror(errno);
            return false;
        }
        char buf[8192];
        ssize_t n = ::recv(link.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            why = "its door closed the connection at once (a door accepts only its own user and root)";
            return false;
        }
        link.in.feed(std::string_view(buf, static_cast<size_t>(n)));
    }
}

// The first frame, which every door sends as a spy attaches.
std::optional<terminal::SpyFrame> first_frame(Link& link, std::string& why) {
    char type = 0;
    std::string payload;
    while (next_message(link, type, payload, kGreetMs, why)) {
        if (type != terminal::kSpyFrame) continue;
        std::optional<terminal::SpyFrame> f = terminal::spy_read_frame(payload);
        if (!f) why = "its door sent a frame this spy cannot read";
        return f;
    }
    return std::nullopt;
}

bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string idle_text(int64_t secs) {
    char text[32];
    if (secs >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(secs / 3600),
                      static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(secs / 60),
                      static_cast<long long>(secs % 60));
    return text;
}

// The nodes that have a socket in dir, by number.
std::vector<int> socket_nodes(const std::string& dir, int& err) {
    std::vector<int> nodes;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
        err = errno;
        return nodes;
    }
    while (dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        if (name.size() < 10 || name.substr(0, 4) != "node" || name.substr(name.size() - 5) != ".sock") continue;
        std::string_view digits = name.substr(4, name.size() - 9);
        if (digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        nodes.push_back(std::stoi(std::string(digits)));
    }
    ::closedir(d);
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

}  // namespace

int spy_list(const std::string& dir, const std::string& ini_path) {
    const Trust trust = trust_of(ini_path);
    bool missing = false;
    std::string refused = check_dir(dir, trust, missing);
    if (missing) {
        std::printf("No node is running.\n");
        return 0;
    }
    if (!refused.empty()) {
        std::fprintf(stderr, "plumhall spy: %s.\n", refused.c_str());
        return 1;
    }
    int err = 0;
    std::vector<int> nodes = socket_nodes(dir, err);
    if (err != 0 && err != ENOENT) {
        std::fprintf(stderr, "plumhall spy: %s: %s\n", dir.c_str(), std::strerror(err));
        return 1;
    }
    std::vector<std::string> rows;
    for (int node : nodes) {
        Link link;
        std::string why;
        Reached reached = connect_node(spy_socket_path(dir, node), trust, link, why);
        if (reached == Reached::kGone) continue;
        std::optional<terminal::SpyFrame> f;
        if (reached == Reached::kDoor) f = first_frame(link, why);
        if (!f) {
            rows.push_back(std::to_string(node) + ": " + why);
            continue;
        }
        std::string name = utf8_of(f->status.name);
        if (name.empty()) name = "(no caller)";
        char row[256];
        std::snprintf(row, sizeof row, "%4d  %-30s %5d  %6s%s", node, name.c_str(), f->status.minutes_left,
                      idle_text(f->status.idle_secs).c_str(), f->status.chat ? "  chatting" : "");
        rows.push_back(row);
    }
    if (rows.empty()) {
        std::printf("No node is running.\n");
        return 0;
    }
    std::printf("Node  %-30s %5s  %6s\n", "Caller", "Left", "Idle");
    for (const std::string& row : rows) std::printf("%s\n", row.c_str());
    return 0;
}

namespace {

// A frame from the door on the spy's own screen.
void show(const terminal::SpyFrame& frame) {
    terminal::TextScreen& s = terminal::screen();
    s.cells = frame.screen.cells;
    s.row = frame.screen.row;
    s.col = frame.screen.col;
    s.cursor_visible = frame.screen.cursor_visible;
}

// The sysop's keys go to the door as they come; Ctrl-] is the spy's own
// and detaches it: true then.
bool send_keys(Link& link) {
    for (LocalKey key = local_key(); key.kind != LocalKey::kNone; key = local_key()) {
        if (key.kind == LocalKey::kChar && key.ch == kSpyDetachKey) return true;
        if (!send_all(link.fd, terminal::spy_message(terminal::kSpyKey, terminal::spy_key_payload(key)))) break;
    }
    return false;
}

// The door's request for the sysop's shell, on the spy's terminal; the
// door's screen as it stands is shown first.
void run_shell_for(Link& link, const terminal::SpyFrame& door) {
    show(door);
    console_flush();
    try {
        run_shell();
    } catch (const RunError& failure) {
        console_exit_note(std::string("The shell could not start: ") + failure.what());
    }
    // A door that went meanwhile has left its news to be read.
    send_all(link.fd, terminal::spy_message(terminal::kSpyShellDone, ""));
}

// The messages that came, made into the door's screen: a whole frame
// replaces it, changes are made to it, and it is drawn once they are all
// read. Returns the spy's ending when the call or the link has ended.
std::string take_messages(Link& link, int node, terminal::SpyFrame& door) {
    char type = 0;
    std::string payload;
    bool changed = false;
    std::string ending;
    terminal::SpyReader::Result r;
    while (ending.empty() && (r = link.in.next(type, payload)) == terminal::SpyReader::Result::kMessage) {
        if (type == terminal::kSpyFrame) {
            if (std::optional<terminal::SpyFrame> g = terminal::spy_read_frame(payload)) {
                door = std::move(*g);
                changed = true;
            }
        } else if (type == terminal::kSpyChanges) {
            // Changes that cannot be made leave every later one on a
            // screen the door does not have.
            std::optional<terminal::SpyFrame> g = terminal::spy_read_changes(payload, door);
            if (!g) return "Node " + std::to_string(node) + ": the door sent what this spy cannot read.";
            door = std::move(*g);
            changed = true;
        } else if (type == terminal::kSpyShell) {
            run_shell_for(link, door);
            changed = false;
        } else if (type == terminal::kSpyEnd) {
            ending = "Node " + std::to_string(node) + ": " + utf8_of(payload);
        }
    }
    if (changed) show(door);
    if (ending.empty() && r == terminal::SpyReader::Result::kBad)
        ending = "Node " + std::to_string(node) + ": the door sent what this spy cannot read.";
    return ending;
}

// Watches the node, whose screen the first frame showed, until the sysop
// detaches or the door goes; returns why.
std::string watch(Link& link, int node, terminal::SpyFrame door) {
    for (;;) {
        if (send_keys(link)) return "Detached from node " + std::to_string(node) + "; the call goes on.";
        short ev = console_wait(link.fd, POLLIN, -1);
        if ((ev & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        char buf[16384];
        ssize_t n = ::recv(link.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return "Node " + std::to_string(node) + ": the door closed the connection.";
        link.in.feed(std::string_view(buf, static_cast<size_t>(n)));
        std::string ending = take_messages(link, node, door);
        if (!ending.empty()) return ending;
    }
}

}  // namespace

int spy_attach(const std::string& dir, int node, const std::string& ini_path) {
    const Trust trust = trust_of(ini_path);
    Link link;
    bool missing = false;
    std::string why = check_dir(dir, trust, missing);
    if (missing) why = "no door is running there";
    const std::string path = spy_socket_path(dir, node);
    std::optional<terminal::SpyFrame> f;
    if (why.empty() && connect_node(path, trust, link, why) == Reached::kDoor) {
        // This spy reads changes: after the first frame the door may send
        // what changed instead of every cell (a door that knows no changes
        // skips the message). A door that closed at once says so below.
        send_all(link.fd, terminal::spy_message(terminal::kSpyChanges, ""));
        f = first_frame(link, why);
    }
    if (!f) {
        std::fprintf(stderr, "plumhall spy: node %d (%s): %s.\n", node, path.c_str(), why.c_str());
        return 1;
    }
    if (!console_present()) {
        std::fprintf(stderr, "plumhall spy: the spy needs a terminal.\n");
        return 1;
    }
    show(*f);
    const std::string ending = watch(link, node, *f);
    console_flush();
    console_restore();
    std::printf("%s\n", ending.c_str());
    return 0;
}

}  // namespace platform
