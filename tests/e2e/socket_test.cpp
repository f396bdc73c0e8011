// A telnet caller end to end: the real door on a socket whose far end the
// test holds, as a board hands a door its caller's connection (an
// inherited descriptor) or lets the door connect to it (TCP:host:port).
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "../fake/loopback.h"
#include "tmux.h"

namespace {

using namespace std::string_view_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kOffer = "Care For Instructions?";
constexpr std::string_view kPrompt = "What do you want to do?";

// Node 1 on the line named by device, the caller with minutes of time;
// his first name ends in a 0xFF, which a telnet line must double.
void set_up_node(const std::string& dir, const std::string& device, int minutes = 45, std::string_view more_ini = "") {
    std::ofstream(dir + "/KESTREL.INI", std::ios::binary)
        << "BBS NAME=Socket BBS\r\nBBS TYPE=WILDCAT\r\nNODES=1\r\ndetect rip/ansi=OFF\r\n"
        << "NODE1=" << dir << "/DOOR.SYS\r\nNODE1 DEVICE=" << device << "\r\n"
        << more_ini;
    std::ofstream(dir + "/DOOR.SYS", std::ios::binary)
        << "COM1:\r\n38400\r\n8\r\n1\r\nN\r\nY\r\nN\r\nN\r\nN\r\nADA\xff LOVELACE\r\nLondon\r\n555-1212\r\n"
        << "555-3434\r\nSECRET\r\n50\r\n7\r\n05/04/96\r\n"
        << minutes * 60 << "\r\n"
        << minutes << "\r\nGR\r\n24\r\n";
    std::ofstream(dir + "/tmux.conf", std::ios::app) << "set -g alternate-screen off\n";
}

// The caller's end of the connection: what he sends and all he received.
class Caller {
public:
    explicit Caller(int fd) : fd_(fd) {}
    ~Caller() { hang_up(); }
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;

    void send(std::string_view bytes) { EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // Reads until what arrived holds text; false after the time.
    bool wait_for(std::string_view text, int timeout_ms = 10000) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (got_.find(text, seen_) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            pollfd p{fd_, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
            char buf[65536];
            ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) return false;
            got_.append(buf, static_cast<size_t>(n));
        }
        seen_ = got_.find(text, seen_) + text.size();
        return true;
    }
    const std::string& received() const { return got_; }
    void hang_up() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
    std::string got_;
    size_t seen_ = 0;  // what wait_for has already found
};

// Starts the door as a socket-handing board does: no controlling terminal,
// the caller's connection on an inherited descriptor (door_fd, which the
// test then lets go of). pid and rc in the directory, as Tmux records them.
void start_on_descriptor(e2e::Tmux& t, int door_fd) {
    ::fcntl(door_fd, F_SETFD, 0);  // inherited by the door
    e2e::sh("cd " + e2e::quote(t.dir()) + " && (KESTREL=" + e2e::quote(t.dir() + "/KESTREL.INI") +
            " sh -c 'echo $$ > pid; exec setsid \"$0\"' " + e2e::quote(PLUMHALL_BINARY) +
            " < /dev/null > out 2>&1; echo $? > rc) > /dev/null 2>&1 &");
    ::close(door_fd);
}

// A connected pair: [0] the door's end, [1] the caller's; neither is
// inherited unless asked.
std::array<int, 2> socket_pair() {
    int fds[2] = {-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    return {fds[0], fds[1]};
}

// A figure of the door's memory in kB, from /proc: "VmRSS" now, "VmHWM" its
// peak; 0 when it cannot be read.
long memory_kb(int pid, std::string_view field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::atol(line.c_str() + field.size() + 1);
    return 0;
}

// How many times part occurs in text, apart.
size_t count(const std::string& text, std::string_view part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace

// The caller's client answers the board's negotiation late, inside the
// door's session, and types with CR NUL and CR LF; the door answers his
// requests, doubles its 0xFF and takes both Enters.
TEST(Socket, TelnetCallerOnAnInheritedSocket) {
    e2e::Tmux t;  // only for its directory
    auto [door_fd, caller_fd] = socket_pair();
    set_up_node(t.dir(), "SOCKET:" + std::to_string(door_fd));
    start_on_descriptor(t, door_fd);
    Caller caller(caller_fd);
    // DO ECHO and DO SGA agree with the board; WILL NAWS and its size, and
    // WILL TTYPE, are what the door has no use for.
    caller.send("\xff\xfd\x01\xff\xfd\x03\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0\xff\xfb\x18"sv);
    ASSERT_TRUE(caller.wait_for(kOffer)) << caller.received();
    ASSERT_TRUE(caller.wait_for("\xff\xfe\x1f")) << caller.received();         // DONT NAWS
    EXPECT_TRUE(caller.received().find("\xff\xfe\x18") != std::string::npos);  // DONT TTYPE
    EXPECT_TRUE(caller.received().find("\xff\xfb\x01") != std::string::npos);  // WILL ECHO
    EXPECT_TRUE(caller.received().find("Welcome to Vevode Voru's") != std::string::npos);

    caller.send("n\r"sv);
    caller.send("\0"sv);
    ASSERT_TRUE(caller.wait_for(kPrompt)) << caller.received();
    EXPECT_TRUE(caller.received().find("You are in the Front Room.") != std::string::npos);
    // An IAC in the middle of a word, a NOP, is not typed.
    caller.send("go wa\xff\xf1tch\r\n"sv);
    ASSERT_TRUE(caller.wait_for("GO WATCH")) << caller.received();
    ASSERT_TRUE(caller.wait_for("... You can't go there.")) << caller.received();
    EXPECT_NE(caller.received().find("Sorry Ada\xff\xff..."), std::string::npos) << caller.received();
    ASSERT_TRUE(caller.wait_for(kPrompt)) << caller.received();
    // Every 0xFF the door sent was doubled: none stands alone before a
    // byte that is no telnet command.
    const std::string& got = caller.received();
    size_t lone = 0;
    for (size_t i = 0; i + 1 < got.size(); ++i) {
        if (static_cast<unsigned char>(got[i]) != 0xFF) continue;
        if (static_cast<unsigned char>(got[i + 1]) < 0xF0) ++lone;
        ++i;
    }
    EXPECT_EQ(lone, 0u);
    EXPECT_EQ(count(got, "\xff\xff"), 1u);

    caller.hang_up();
    EXPECT_EQ(t.exit_code(), 0);
}

// The caller hangs up while a long screen is still on its way to him (he
// reads nothing of it): the door ends within a second, exit code 0.
TEST(Socket, HangUpDuringALongScreenEndsTheRunAtOnce) {
    e2e::Tmux t;
    auto [door_fd, caller_fd] = socket_pair();
    int small = 4096;
    ASSERT_EQ(::setsockopt(door_fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    set_up_node(t.dir(), "SOCKET:" + std::to_string(door_fd));
    start_on_descriptor(t, door_fd);
    Caller caller(caller_fd);
    ASSERT_TRUE(caller.wait_for("Welcome to Vevode Voru's")) << caller.received();
    // The door is blocked: the picture and its question wait for the caller.
    ASSERT_TRUE(t.pid());
    EXPECT_FALSE(t.file("rc"));
    caller.send("y\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto hung_up = Clock::now();
    caller.hang_up();
    auto rc = t.exit_code(3000);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - hung_up).count();
    ASSERT_TRUE(rc);
    EXPECT_EQ(*rc, 0);
    EXPECT_LT(took, 1000);
}

// TCP:host:port: the door connects to the board's temporary socket; the
// sysop's console shows the same game, and a hang-up ends it.
TEST(Socket, DoorConnectsToTheBoard) {
    int port = 0;
    int board = fake::loopback_listener(port, SOCK_CLOEXEC);
    ASSERT_GE(board, 0);
    e2e::Tmux t;
    set_up_node(t.dir(), "TCP:127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(t.start({.env = {{"KESTREL", t.dir() + "/KESTREL.INI"}}, .args = ""}));
    pollfd p{board, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1) << t.screen();
    Caller caller(::accept4(board, nullptr, nullptr, SOCK_CLOEXEC));
    ::close(board);

    ASSERT_TRUE(caller.wait_for(kOffer)) << caller.received();
    ASSERT_TRUE(t.wait_for(kOffer)) << t.screen();
    caller.send("n\r\n"sv);
    ASSERT_TRUE(caller.wait_for(kPrompt)) << caller.received();
    ASSERT_TRUE(t.wait_for("You are in the Front Room.")) << t.screen();
    caller.send("look watch\r\0"sv);
    ASSERT_TRUE(caller.wait_for("You don't have it...")) << caller.received();
    ASSERT_TRUE(t.wait_for("What do you want to do? LOOK WATCH")) << t.screen();

    caller.hang_up();
    EXPECT_EQ(t.exit_code(3000), 0);
    EXPECT_TRUE(t.wait_for("Loss of Carrier Detected")) << t.screen();
}

// A board that writes DOOR32.SYS hands the caller's socket over by its
// handle on line 2; the node names no DEVICE= at all.
TEST(Socket, Door32SysHandsTheSocketOver) {
    e2e::Tmux t;  // only for its directory
    auto [door_fd, caller_fd] = socket_pair();
    const std::string dir = t.dir();
    std::ofstream(dir + "/KESTREL.INI", std::ios::binary)
        << "BBS NAME=Socket BBS\r\nBBS TYPE=MYSTIC\r\nNODES=1\r\ndetect rip/ansi=OFF\r\n"
        << "NODE1=" << dir << "/door32.sys\r\n";
    std::ofstream(dir + "/door32.sys", std::ios::binary)
        << "2\r\n"
        << door_fd << "\r\n38400\r\nSocket BBS 1.0\r\n7\r\nADA\xff LOVELACE\r\nAda\r\n50\r\n45\r\n1\r\n1\r\n";
    start_on_descriptor(t, door_fd);
    Caller caller(caller_fd);
    ASSERT_TRUE(caller.wait_for(kOffer)) << caller.received();
    caller.send("n\r\n"sv);
    ASSERT_TRUE(caller.wait_for(kPrompt)) << caller.received();
    caller.send("go watch\r\0"sv);
    ASSERT_TRUE(caller.wait_for("... You can't go there.")) << caller.received();
    EXPECT_NE(caller.received().find("Sorry Ada\xff\xff..."), std::string::npos) << caller.received();
    caller.hang_up();
    EXPECT_EQ(t.exit_code(), 0);
}

// A caller who floods the door with option changes (DO ECHO, DONT ECHO, on
// and on) and reads nothing: the door stops reading him once his answers
// wait, so its memory stays small, and his time limit (a minute, which
// sends him back after half of it) still ends the call.
TEST(Socket, FloodingCallerWhoReadsNothingIsSentBackOnTime) {
    e2e::Tmux t;  // only for its directory
    auto [door_fd, caller_fd] = socket_pair();
    set_up_node(t.dir(), "SOCKET:" + std::to_string(door_fd), 1, "INACTIVITY=1\r\n");
    const auto started = Clock::now();
    start_on_descriptor(t, door_fd);
    Caller caller(caller_fd);
    ASSERT_TRUE(caller.wait_for(kOffer)) << caller.received();
    const auto pid = t.pid();
    ASSERT_TRUE(pid);
    const long before = memory_kb(*pid, "VmRSS");
    ASSERT_GT(before, 0);

    std::string requests;
    for (int i = 0; i < 4096; ++i) requests += "\xff\xfd\x01\xff\xfe\x01";
    size_t sent = 0;
    const auto flood_end = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < flood_end) {
        const size_t at = sent % requests.size();
        ssize_t n = ::send(caller_fd, requests.data() + at, requests.size() - at, MSG_DONTWAIT);
        if (n > 0)
            sent += static_cast<size_t>(n);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const long peak = memory_kb(*pid, "VmHWM");
    EXPECT_LT(peak - before, 32 * 1024) << "sent " << sent << " bytes";
    EXPECT_LT(sent, 16'000'000u);

    auto rc = t.exit_code(45000);
    ASSERT_TRUE(rc) << "still there after "
                    << std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started).count() << " s";
    EXPECT_EQ(*rc, 0);
}

// A caller who types now and then but reads nothing: the line stalls, and
// the sysop's F8, from a spy, still sends him back at once.
TEST(Socket, SpysF8SendsBackACallerWhoReadsNothing) {
    e2e::Tmux board;  // only for its directory
    auto [door_fd, caller_fd] = socket_pair();
    int small = 4096;
    ASSERT_EQ(::setsockopt(door_fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    set_up_node(board.dir(), "SOCKET:" + std::to_string(door_fd), 45, "INACTIVITY=1\r\n");
    start_on_descriptor(board, door_fd);
    Caller caller(caller_fd);
    ASSERT_TRUE(caller.wait_for(kOffer)) << caller.received();
    caller.send("n\r"sv);
    ASSERT_TRUE(caller.wait_for(kPrompt)) << caller.received();
    for (int i = 0; i < 100; ++i) {
        caller.send("look\r"sv);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    e2e::Tmux spy;
    ASSERT_TRUE(spy.start({.env = {{"KESTREL", board.dir() + "/KESTREL.INI"}}, .args = "spy 1"}));
    ASSERT_TRUE(spy.wait_for(kPrompt)) << spy.screen();
    const auto pressed = Clock::now();
    spy.send_keys({"F8"});
    auto rc = board.exit_code(10000);
    ASSERT_TRUE(rc) << spy.screen();
    EXPECT_EQ(*rc, 0);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed).count(), 5000);
}
