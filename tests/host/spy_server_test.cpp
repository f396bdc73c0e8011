// The door's side of the sysop's spy against real sockets: its directory
// and socket, the frames and keys, and a spy that is slow or goes away.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/host_console.h"
#include "platform/host_spy.h"
#include "platform/screen.h"
#include "platform/spy.h"
#include "platform/spy_protocol.h"

using namespace platform;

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

// A spy at the far end: reads what the door sends while the door serves.
struct Watcher {
    int fd = -1;
    SpyReader in{true};
    bool bad = false;
    bool closed = false;
    std::vector<std::pair<char, std::string>> got;

    explicit Watcher(const std::string& path) : fd(connect_to(path)) {}
    ~Watcher() {
        if (fd >= 0) ::close(fd);
    }
    // Reads what has come; the door serves in between.
    void pump(int rounds = 20) {
        for (int i = 0; i < rounds && !closed; ++i) {
            serve(5);
            char buf[65536];
            ssize_t n;
            while ((n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) in.feed(std::string_view(buf, size_t(n)));
            if (n == 0) closed = true;
            char type = 0;
            std::string payload;
            SpyReader::Result r;
            while ((r = in.next(type, payload)) == SpyReader::Result::kMessage) got.emplace_back(type, payload);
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
