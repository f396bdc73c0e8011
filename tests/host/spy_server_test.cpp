// The sysop's spy against real sockets: the door's directory and socket,
// the frames and keys, a spy that is slow or goes away, and whom the spy
// itself trusts.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/host_console.h"
#include "platform/host_spy.h"
#include "platform/serial.h"
#include "platform/spy.h"
#include "terminal/screen.h"
#include "terminal/spy_protocol.h"

using namespace platform;
using namespace terminal;

namespace {

// The descriptors the door sent to, in order, while a test records them:
// the caller's socket line and the spies' sockets are both sent to with
// send(), which this program defines in place of the C library's.
bool recording = false;
std::vector<int> sent_to;

}  // namespace

extern "C" ssize_t send(int fd, const void* buf, size_t n, int flags) {
    if (recording) sent_to.push_back(fd);
    return ::syscall(SYS_sendto, fd, buf, n, flags, nullptr, 0);
}

namespace {

SpyStatus the_status;
std::vector<std::string> logged;

SpyHooks hooks() {
    return SpyHooks{[] { return the_status; }, [](std::string_view m) { logged.emplace_back(m); }};
}

// One pass of the door's wait, as far as the spies go.
void serve(int timeout_ms = 0) {
    pollfd fds[1 + kSpyMax];
    int n = spy_poll_fill(fds);
    if (n == 0) return;
    ::poll(fds, static_cast<nfds_t>(n), timeout_ms);
    spy_poll_done(fds, n);
}

int connect_to(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A spy at the far end: reads what the door sends while the door serves,
// and makes the door's screen of its frames and changes as a spy does.
struct Watcher {
    int fd = -1;
    SpyReader in{true};
    bool bad = false;
    bool closed = false;
    std::vector<std::pair<char, std::string>> got;
    SpyFrame shown;
    int wholes = 0, changes = 0;  // frames and changes made into shown

    // A spy that reads changes says so first.
    explicit Watcher(const std::string& path, bool reads_changes = false) : fd(connect_to(path)) {
        const std::string ask = spy_message(kSpyChanges, "");
        if (reads_changes && fd >= 0) {
            EXPECT_EQ(::send(fd, ask.data(), ask.size(), 0), ssize_t(ask.size()));
        }
    }
    ~Watcher() {
        if (fd >= 0) ::close(fd);
    }
    // Reads what has come; the door serves in between, waiting up to
    // wait_ms for its spies each time.
    void pump(int rounds = 20, int wait_ms = 5) {
        for (int i = 0; i < rounds && !closed; ++i) {
            serve(wait_ms);
            char buf[65536];
            ssize_t n;
            while ((n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) in.feed(std::string_view(buf, size_t(n)));
            if (n == 0) closed = true;
            char type = 0;
            std::string payload;
            SpyReader::Result r;
            while ((r = in.next(type, payload)) == SpyReader::Result::kMessage) {
                got.emplace_back(type, payload);
                std::optional<SpyFrame> f = type == kSpyFrame     ? spy_read_frame(payload)
                                            : type == kSpyChanges ? spy_read_changes(payload, shown)
                                                                  : std::nullopt;
                if (type == kSpyChanges && (!f || wholes == 0)) bad = true;
                if (!f) continue;
                shown = std::move(*f);
                ++(type == kSpyFrame ? wholes : changes);
            }
            if (r == SpyReader::Result::kBad) bad = true;
        }
    }
    std::optional<SpyFrame> last_frame() const {
        for (auto it = got.rbegin(); it != got.rend(); ++it)
            if (it->first == kSpyFrame) return spy_read_frame(it->second);
        return std::nullopt;
    }
    int frames() const {
        int n = 0;
        for (const auto& m : got) n += m.first == kSpyFrame;
        return n;
    }
    void send(std::string_view bytes) const {
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    }
};

class SpyServer : public ::testing::Test {
protected:
    void SetUp() override {
        console_restore();  // no sysop's terminal is ever taken by these tests
        char name[] = "/tmp/plumhall-spy-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        base = name;
        dir = base + "/spy";
        scr_reset();
        logged.clear();
        the_status = SpyStatus{.node = 0, .name = Cp437("ANNA LEE"), .minutes_left = 42, .idle_secs = 3, .chat = false};
    }
    void TearDown() override {
        spy_close();
        std::system(("rm -rf " + base).c_str());
    }
    std::string base, dir;
};

TEST_F(SpyServer, DirectoryMustBeTheDoorsOwnAndClosed) {
    struct Case {
        const char* what;
        std::string setup;  // sh commands on $D, the directory
        const char* refusal;
    };
    const std::vector<Case> cases = {
        {"open to others", "mkdir -m 0755 \"$D\"", "is open to other users"},
        {"a plain file", "touch \"$D\"", "is not a directory"},
        {"a link to a closed directory", "mkdir -m 0700 \"$D.real\" && ln -s \"$D.real\" \"$D\"", "is not a directory"},
        {"under a file", "touch \"$D.file\"", "cannot be made"},
    };
    for (const Case& c : cases) {
        std::string d = base + "/" + std::to_string(&c - cases.data());
        std::string target = std::string(c.what) == "under a file" ? d + ".file/spy" : d;
        ASSERT_EQ(std::system(("D='" + d + "'; " + c.setup).c_str()), 0) << c.what;
        std::string why = spy_listen(target, 1, hooks());
        EXPECT_NE(why.find(c.refusal), std::string::npos) << c.what << ": " << why;
    }
    // A directory that is not there is made closed to everyone else, and
    // the socket is the door's user's alone.
    ASSERT_EQ(spy_listen(dir, 1, hooks()), "");
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(spy_socket_path(dir, 1).c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A socket left by a door that is gone is taken over; one that a running
// door answers on is not.
TEST_F(SpyServer, StaleSocketIsTakenOverALiveOneIsNot) {
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    auto bound = [&](int node) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        spy_socket_path(dir, node).copy(addr.sun_path, sizeof addr.sun_path - 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        return fd;
    };
    int live = bound(2);
    ASSERT_EQ(::listen(live, 1), 0);
    EXPECT_NE(spy_listen(dir, 2, hooks()).find("another door already offers node 2"), std::string::npos);
    ::close(live);
    ::close(bound(1));  // bound, never listened, closed: what a killed door leaves
    EXPECT_EQ(spy_listen(dir, 1, hooks()), "");
    Watcher w(spy_socket_path(dir, 1));
    ASSERT_GE(w.fd, 0);
    w.pump();
    EXPECT_EQ(w.frames(), 1);
}

// A spy is greeted with the whole screen and the call's state; a change
// goes out as a frame, no change as nothing.
TEST_F(SpyServer, SpyGetsTheScreenAndEachChange) {
    scr_write("You are in the Front Room.");
    ASSERT_EQ(spy_listen(dir, 3, hooks()), "");
    Watcher w(spy_socket_path(dir, 3));
    w.pump();
    ASSERT_FALSE(w.bad);
    EXPECT_EQ(w.in.version(), kSpyVersion);
    std::optional<SpyFrame> f = w.last_frame();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->screen.cells, screen().cells);
    EXPECT_EQ(f->screen.col, 27);
    EXPECT_EQ(f->status.node, 3);
    EXPECT_EQ(f->status.name, Cp437("ANNA LEE"));
    EXPECT_EQ(f->status.minutes_left, 42);

    spy_flush();
    w.pump();
    EXPECT_EQ(w.frames(), 1);  // nothing changed
    scr_locate(24, 1);
    scr_write("[47 mins]");
    spy_flush();
    w.pump();
    ASSERT_EQ(w.frames(), 2);
    EXPECT_EQ(w.last_frame()->screen.cells, screen().cells);
    // The call's state travels with the next frame.
    the_status.minutes_left = 41;
    scr_write("!");
    spy_flush();
    w.pump();
    ASSERT_EQ(w.frames(), 3);
    EXPECT_EQ(w.last_frame()->status.minutes_left, 41);
}

// The spy's keys are the local keyboard's, in order, and the spy that
// typed last is the one a shell would go to.
TEST_F(SpyServer, SpyKeysAreLocalKeys) {
    ASSERT_EQ(spy_listen(dir, 1, hooks()), "");
    Watcher w(spy_socket_path(dir, 1));
    w.pump();
    EXPECT_FALSE(spy_shell_wanted());
    w.send(spy_message(kSpyKey, spy_key_payload(LocalKey{LocalKey::kExtended, 0, 72})) +
           spy_message(kSpyKey, spy_key_payload(LocalKey{LocalKey::kChar, 'h', 0})));
    serve(100);
    LocalKey up = local_key();
    LocalKey h = local_key();
    EXPECT_EQ(up.kind, LocalKey::kExtended);
    EXPECT_EQ(up.scan, 72);
    EXPECT_EQ(h.kind, LocalKey::kChar);
    EXPECT_EQ(h.ch, 'h');
    EXPECT_EQ(local_key().kind, LocalKey::kNone);
    EXPECT_TRUE(spy_shell_wanted());
    // A spy that speaks nonsense is let go; the door goes on.
    w.send(std::string("K\x05\x00garbage", 10));
    w.pump();
    EXPECT_TRUE(w.closed);
    EXPECT_FALSE(spy_shell_wanted());
}

// A spy that reads nothing never holds the door up; once it reads, every
// frame it gets is whole and the last one is the screen as it is.
TEST_F(SpyServer, SlowSpyGetsTheNewestWholeScreen) {
    ASSERT_EQ(spy_listen(dir, 1, hooks()), "");
    Watcher w(spy_socket_path(dir, 1));
    serve(50);  // accepted; the spy reads nothing yet
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3000; ++i) {
        scr_locate(1, 1);
        scr_write("change " + std::to_string(i));
        spy_flush();
        serve(0);
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(ms.count(), 2000);
    w.pump(200);
    ASSERT_FALSE(w.bad);
    EXPECT_LT(w.frames(), 3000);  // frames were dropped, not queued
    ASSERT_TRUE(w.last_frame());
    EXPECT_EQ(w.last_frame()->screen.cells, screen().cells);
}

// A spy that reads every frame is sent only what changed; one that stops
// reading falls behind and is sent the whole screen once it reads again.
// Both end with the door's screen, cell for cell and colour for colour,
// and its cursor; a spy that never asked for changes gets whole frames.
TEST_F(SpyServer, SpiesInStepAndBehindEndWithTheDoorsScreen) {
    scr_write("You are in the Front Room.");
    ASSERT_EQ(spy_listen(dir, 1, hooks()), "");
    const std::string path = spy_socket_path(dir, 1);
    Watcher reading(path, true), stopped(path, true), plain(path);
    for (Watcher* w : {&reading, &stopped, &plain}) w->pump();
    for (int i = 0; i < 300; ++i) {
        // Most of the screen changes, in colours, but never all of it.
        for (int row = 2; row <= 21; ++row) {
            scr_color((i + row) % 16, (i / 3 + row) % 8);
            scr_locate(row, 1 + (i + row) % 9);
            scr_write(std::string(60, static_cast<char>('A' + (i + row) % 26)));
        }
        scr_cursor(i % 3 != 0);
        scr_locate(1 + i % 23, 1 + i % 80);
        spy_flush();
        reading.pump(1, 0);
        plain.pump(1, 0);
    }
    stopped.pump(100, 5);
    for (Watcher* w : {&reading, &stopped, &plain}) {
        SCOPED_TRACE(w == &reading ? "reading" : w == &stopped ? "stopped" : "plain");
        w->pump(5, 5);
        ASSERT_FALSE(w->bad);
        EXPECT_TRUE(w->shown.screen.cells == screen().cells);  // cell for cell, colour for colour
        EXPECT_EQ(w->shown.screen.row, screen().row);
        EXPECT_EQ(w->shown.screen.col, screen().col);
        EXPECT_EQ(w->shown.screen.cursor_visible, screen().cursor_visible);
    }
    EXPECT_EQ(reading.wholes, 1);  // the first screen, then changes alone
    EXPECT_EQ(reading.changes, 300);
    EXPECT_GT(stopped.wholes, 1);  // behind, then the whole screen
    EXPECT_LT(stopped.changes, 300);
    EXPECT_EQ(plain.changes, 0);
    EXPECT_EQ(plain.wholes, 301);
}

// A spy that attaches while the screen has changed since the others were
// last served is shown the screen as it stands, and so are they.
TEST_F(SpyServer, ASpyThatAttachesBringsTheOthersToTheSameScreen) {
    ASSERT_EQ(spy_listen(dir, 1, hooks()), "");
    const std::string path = spy_socket_path(dir, 1);
    Watcher first(path, true);
    first.pump();
    scr_write("a change no wait has shown yet");
    Watcher second(path, true);
    second.pump();
    first.pump();
    for (Watcher* w : {&first, &second}) {
        ASSERT_FALSE(w->bad);
        EXPECT_TRUE(w->shown.screen.cells == screen().cells);  // cell for cell, colour for colour
        EXPECT_EQ(w->shown.screen.col, screen().col);
    }
}

// The caller's bytes are on his line before the spies are sent what he
// sees: they watch, he plays. A timed wait shows the screen first.
TEST_F(SpyServer, TheCallersBytesGoBeforeTheSpysFrame) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    com_select("socket:" + std::to_string(pair[0]), false);
    int16_t irq = 0;
    ASSERT_TRUE(COMOPEN(1, irq, 8, 0, 1, 38400, 0, 0)) << COMERROR();
    ASSERT_EQ(spy_listen(dir, 1, hooks()), "");
    Watcher w(spy_socket_path(dir, 1), true);
    w.pump();
    COMPUTS("You are in the Front Room.\r\n");
    scr_write("You are in the Front Room.");
    sent_to.clear();
    recording = true;
    console_flush();
    recording = false;
    // One send to each: the caller's line first.
    ASSERT_EQ(sent_to.size(), 2u);
    EXPECT_EQ(sent_to.front(), pair[0]) << "the spy's frame went first";
    w.pump();
    EXPECT_EQ(w.changes, 1);
    EXPECT_TRUE(w.shown.screen.cells == screen().cells);
    char buf[64] = {};
    EXPECT_EQ(::recv(pair[1], buf, sizeof buf, MSG_DONTWAIT), 28);
    COMCLOSE();
    ::close(pair[1]);
    com_select("");
}

// A spy that goes in the middle of a frame changes nothing: the next spy
// is served as the first was.
TEST_F(SpyServer, SpyThatGoesChangesNothing) {
    ASSERT_EQ(spy_listen(dir, 1, hooks()), "");
    {
        Watcher w(spy_socket_path(dir, 1));
        serve(50);
        char half[100];
        ASSERT_GT(::recv(w.fd, half, sizeof half, 0), 0);
    }
    for (int i = 0; i < 5; ++i) {
        scr_write("x");
        spy_flush();
        serve(5);
    }
    Watcher next(spy_socket_path(dir, 1));
    next.pump();
    ASSERT_TRUE(next.last_frame());
    EXPECT_EQ(next.last_frame()->screen.cells, screen().cells);
    EXPECT_TRUE(logged.empty());
}

// As the door ends every spy hears how, and the socket is gone.
TEST_F(SpyServer, EndTellsEverySpyHowTheCallEnded) {
    ASSERT_EQ(spy_listen(dir, 1, hooks()), "");
    Watcher a(spy_socket_path(dir, 1)), b(spy_socket_path(dir, 1));
    a.pump();
    b.pump();
    spy_farewell("The caller quit.");
    spy_close();
    for (Watcher* w : {&a, &b}) {
        w->pump();
        ASSERT_FALSE(w->got.empty());
        EXPECT_EQ(w->got.back(), std::make_pair(kSpyEnd, std::string("The caller quit.")));
        EXPECT_TRUE(w->closed);
    }
    struct stat st {};
    EXPECT_NE(::lstat(spy_socket_path(dir, 1).c_str(), &st), 0);
}

// Only the door's own user may reach its directory: a directory its group
// can enter, list or write is as open as one everybody can, and the door
// offers no spy there.
TEST_F(SpyServer, ADirectoryOpenToItsGroupIsRefused) {
    struct {
        mode_t mode;
        bool offered;
    } cases[] = {{0700, true},  {0710, false}, {0740, false}, {0750, false}, {0770, false},
                 {0720, false}, {0701, false}, {0705, false}, {0707, false}};
    for (auto [mode, offered] : cases) {
        SCOPED_TRACE(std::to_string(mode >> 6) + std::to_string((mode >> 3) & 7) + std::to_string(mode & 7));
        const std::string d = base + "/mode" + std::to_string(mode);
        ASSERT_EQ(::mkdir(d.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(d.c_str(), mode), 0);  // past the umask
        const std::string why = spy_listen(d, 1, hooks());
        if (offered) {
            EXPECT_EQ(why, "");
        } else {
            EXPECT_NE(why.find("is open to other users"), std::string::npos) << why;
        }
        spy_close();
    }
}

}  // namespace

namespace {

constexpr uid_t kBoard = 65534;  // the user the board runs its doors as
constexpr uid_t kOther = 65533;  // another local user of the machine

bool become(uid_t uid) { return ::setgid(uid) == 0 && ::setuid(uid) == 0; }

// A door as user peer would offer it, bound where that user may, then put
// in place by root: it greets one spy after another with a screen. Its
// process id, once the socket is listening.
pid_t fake_door(uid_t peer, const std::string& bind_dir) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        if (!become(peer)) ::_exit(1);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        (bind_dir + "/node1.sock").copy(addr.sun_path, sizeof addr.sun_path - 1);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) ::_exit(1);
        (void)!::write(ready[1], "x", 1);
        TextScreen shown;
        const std::string hello =
            spy_greeting() + spy_message(kSpyFrame, spy_frame_payload(shown, SpyStatus{.node = 1, .name = "ANNA LEE"}));
        for (;;) {
            int spy = ::accept(fd, nullptr, nullptr);
            if (spy >= 0) (void)!::send(spy, hello.data(), hello.size(), MSG_NOSIGNAL);
        }
    }
    ::close(ready[1]);
    char byte = 0;
    bool up = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    return up ? pid : -1;
}

// What `plumhall spy` run as user spy prints, both streams.
std::string spy_list_as(uid_t spy, const std::string& dir, const std::string& ini, const std::string& out) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        if (!become(spy)) ::_exit(3);
        int rc = spy_list(dir, ini);
        std::fflush(nullptr);
        ::_exit(rc);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str() + "rc=" + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

}  // namespace

// The spy trusts what its own user made and what the user that owns the
// directory of KESTREL.INI made (the board's, whose doors root watches):
// the spy directory, the socket in it and the door that listens there.
// Anything of another user, or open to others, is refused by name.
TEST(SpyTrust, OnlyTheSpysOwnUserAndTheBoardsUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to play the board's user and another";
    struct Case {
        const char* what;
        uid_t spy, ini;       // who runs the spy; who owns KESTREL.INI's directory
        uid_t dir;            // the spy directory's owner
        mode_t dir_mode;      //   and its mode
        uid_t socket;         // the socket's owner
        mode_t socket_mode;   //   and its mode
        uid_t peer;           // who listens on it
        std::string refusal;  // empty when the spy watches the node
    };
    const std::string other = user_text(kOther), board = user_text(kBoard);
    const Case cases[] = {
        {"the board's user watches its door", kBoard, kBoard, kBoard, 0700, kBoard, 0600, kBoard, ""},
        {"root watches the board's door", 0, kBoard, kBoard, 0700, kBoard, 0600, kBoard, ""},
        {"another user made the directory first", 0, kBoard, kOther, 0700, kOther, 0600, kOther,
         "the spy directory DIR belongs to " + other + ", neither to you nor to the owner of INI"},
        {"a directory open to its group", 0, kBoard, kBoard, 0750, kBoard, 0600, kBoard,
         "the spy directory DIR is open to other users (mode 0750"},
        {"a directory its group may write", 0, kBoard, kBoard, 0770, kBoard, 0600, kBoard,
         "the spy directory DIR is open to other users (mode 0770"},
        {"another user's socket", 0, kBoard, kBoard, 0700, kOther, 0600, kOther,
         "1: the socket belongs to " + other + ", neither to you nor to the owner of INI"},
        {"a socket others may write", 0, kBoard, kBoard, 0700, kBoard, 0666, kBoard,
         "1: the socket is open to other users (mode 0666"},
        {"another user listens on the board's socket", 0, kBoard, kBoard, 0700, kBoard, 0600, kOther,
         "1: the door listening there (process "},
        {"an ordinary user's spy meets another user's socket", kOther, kOther, kOther, 0700, kBoard, 0600, kBoard,
         "1: the socket belongs to " + board + ", neither to you nor to the owner of INI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char name[] = "/tmp/plumhall-trust-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        const std::string base = name, ini = base + "/board", dir = ini + "/PLUMHALL-SPY", bind_dir = base + "/bind";
        ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(ini.c_str(), 0755), 0);
        ASSERT_EQ(::chown(ini.c_str(), c.ini, c.ini), 0);
        ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(dir.c_str(), c.dir_mode), 0);
        ASSERT_EQ(::chown(dir.c_str(), c.dir, c.dir), 0);
        ASSERT_EQ(::mkdir(bind_dir.c_str(), 0700), 0);
        ASSERT_EQ(::chown(bind_dir.c_str(), c.peer, c.peer), 0);
        pid_t door = fake_door(c.peer, bind_dir);
        ASSERT_GT(door, 0);
        const std::string socket = dir + "/node1.sock";
        EXPECT_EQ(::rename((bind_dir + "/node1.sock").c_str(), socket.c_str()), 0);
        EXPECT_EQ(::lchown(socket.c_str(), c.socket, c.socket), 0);
        EXPECT_EQ(::chmod(socket.c_str(), c.socket_mode), 0);

        const std::string out = spy_list_as(c.spy, dir, ini + "/KESTREL.INI", base + "/out");
        if (c.refusal.empty()) {
            EXPECT_NE(out.find("\n   1  ANNA LEE "), std::string::npos) << out;
        } else {
            std::string refusal = c.refusal;
            for (const auto& [word, path] : {std::pair{"DIR", dir}, std::pair{"INI", ini}}) {
                if (size_t at = refusal.find(word); at != std::string::npos) refusal.replace(at, 3, path);
            }
            EXPECT_NE(out.find(refusal), std::string::npos) << out;
            // The listener is named by its user, whatever the socket's name says.
            if (c.peer != c.socket) {
                EXPECT_NE(out.find("belongs to " + other), std::string::npos) << out;
            }
            EXPECT_EQ(out.find("ANNA LEE"), std::string::npos) << out;
        }
        ::kill(door, SIGKILL);
        ::waitpid(door, nullptr, 0);
        std::system(("rm -rf " + base).c_str());
    }
}
