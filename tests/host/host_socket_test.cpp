// The caller's line on a socket and on an inherited descriptor, the host's
// own code against the far end of a real socket pair or a loopback
// connection.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "../fake/loopback.h"
#include "platform/serial.h"

using namespace platform;
using namespace terminal;
using namespace std::string_view_literals;

namespace {

int64_t elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// The caller's end of the door's socket.
class FarEnd {
public:
    FarEnd() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        door_ = fds[0];
        far_ = fds[1];
    }
    ~FarEnd() {
        COMCLOSE();
        ::close(door_);
        hang_up();
    }
    FarEnd(const FarEnd&) = delete;
    FarEnd& operator=(const FarEnd&) = delete;

    bool open_line(bool telnet = true) {
        com_select("socket:" + std::to_string(door_), telnet);
        int16_t irq = 0;
        return COMOPEN(1, irq, 8, 0, 1, 38400, 0, 0);
    }
    int door_fd() const { return door_; }
    void send(std::string_view bytes) { ASSERT_EQ(::write(far_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // Sends what the socket takes now: how many bytes, 0 when it is full.
    size_t offer(std::string_view bytes) {
        ssize_t n = ::send(far_, bytes.data(), bytes.size(), MSG_DONTWAIT);
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
    // What has arrived, without waiting.
    std::string received() {
        std::string out;
        char buf[65536];
        ssize_t n;
        while ((n = ::recv(far_, buf, sizeof buf, MSG_DONTWAIT)) > 0) out.append(buf, static_cast<size_t>(n));
        return out;
    }
    // Everything the door's line takes from the door, as the caller reads.
    std::string read_all(size_t count) {
        std::string out;
        while (out.size() < count) {
            pollfd p{far_, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) break;
            out += received();
        }
        return out;
    }
    // Up to most bytes, as a slow caller reads them: what has come, after
    // a wait for some.
    std::string take(size_t most) {
        pollfd p{far_, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) return {};
        std::string out(most, '\0');
        ssize_t n = ::recv(far_, out.data(), most, 0);
        out.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return out;
    }
    // What the door reads of the line until nothing more waits.
    static std::string typed() {
        std::string out;
        while (COMREADY() != 0) out += static_cast<char>(COMGETC());
        return out;
    }
    void hang_up() {
        if (far_ >= 0) ::close(far_);
        far_ = -1;
    }

private:
    int door_ = -1, far_ = -1;
};

// Sends rows until the caller's socket is full and some wait in the door:
// what was sent.
std::string fill_line() {
    std::string sent;
    for (int i = 0; sent.size() < 8'000'000; ++i) {
        std::string row = "row " + std::to_string(i) + " of a long screen\r\n";
        sent += row;
        COMPUTS(row);
        if (i % 50 == 0 && (com_wait_watch().events & POLLOUT) != 0) break;
    }
    return sent;
}

// The line's stall limit for one test; the default after it.
struct StallLimit {
    explicit StallLimit(int64_t ms) { com_stall_limit(ms); }
    ~StallLimit() { com_stall_limit(5 * 60 * 1000); }
    StallLimit(const StallLimit&) = delete;
    StallLimit& operator=(const StallLimit&) = delete;
};

}  // namespace

// Output is gathered until the door waits, 0xFF leaving as IAC IAC; the
// caller's commands never reach the door, his requests are answered at the
// next wait, and his Enter is one CR.
TEST(HostSocket, TelnetBothWays) {
    FarEnd caller;
    ASSERT_TRUE(caller.open_line()) << COMERROR();
    EXPECT_EQ(COMIDENT(), "Kestrel serial line: telnet socket " + std::to_string(caller.door_fd()));
    for (int i = 0; i < 66; ++i) COMPUTS("\x1b[1;31m");
    COMPUTS(
        "a\xff"
        "z");
    EXPECT_EQ(caller.received(), "");
    com_wait_hangup(0);
    std::string screen = caller.read_all(66 * 7 + 4);
    EXPECT_EQ(screen.size(), 66u * 7 + 4);
    EXPECT_TRUE(
        screen.ends_with("\x1b[1;31ma\xff\xff"
                         "z"))
        << screen;

    caller.send(
        "\xff\xfd\x1f"
        "n\r\0y\r\n\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"
        "q\xff\xff"sv);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(FarEnd::typed(), "n\ry\rq\xff");
    EXPECT_EQ(caller.received(), "");
    LineWatch watch = com_wait_watch();
    EXPECT_EQ(watch.fd, caller.door_fd());
    EXPECT_EQ(caller.read_all(3), "\xff\xfc\x1f");
    EXPECT_EQ(COMLOST(), 0);
}

// TELNET=OFF: the bytes go both ways as they are.
TEST(HostSocket, RawSocketPassesEveryByte) {
    FarEnd caller;
    ASSERT_TRUE(caller.open_line(false)) << COMERROR();
    EXPECT_EQ(COMIDENT(), "Kestrel serial line: raw socket " + std::to_string(caller.door_fd()));
    COMPUTS(
        "a\xff"
        "z");
    com_wait_watch();
    EXPECT_EQ(caller.read_all(3),
              "a\xff"
              "z");
    caller.send(
        "\xff\xfd\x1f"
        "n\r\0"sv);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(FarEnd::typed(),
              "\xff\xfd\x1f"
              "n\r\0"sv);
}

// The board's descriptor stays open at the close, blocking again as the
// board left it; what was gathered has gone out first.
TEST(HostSocket, CloseSendsTheRestAndLeavesTheBoardsDescriptor) {
    FarEnd caller;
    const int flags = ::fcntl(caller.door_fd(), F_GETFL);
    ASSERT_TRUE(caller.open_line()) << COMERROR();
    EXPECT_NE(::fcntl(caller.door_fd(), F_GETFL) & O_NONBLOCK, 0);
    COMPUTS("Come back and see me sometime...");
    COMCLOSE();
    EXPECT_EQ(::fcntl(caller.door_fd(), F_GETFL), flags);
    EXPECT_EQ(caller.read_all(32), "Come back and see me sometime...");
}

// A caller who reads nothing never holds up a wait, and gets every byte
// once he reads again.
TEST(HostSocket, StalledCallerLosesNothing) {
    FarEnd caller;
    ASSERT_TRUE(caller.open_line()) << COMERROR();
    std::string sent;
    for (int i = 0; sent.size() < 4'000'000; ++i) {
        std::string row = "row " + std::to_string(i) + " of a long screen\r\n";
        sent += row;
        COMPUTS(row);
        auto start = std::chrono::steady_clock::now();
        if (i % 50 == 0) com_wait_hangup(0);
        EXPECT_LT(elapsed_ms(start), 100);
        LineWatch watch = com_wait_watch();
        if ((watch.events & POLLOUT) != 0) break;  // the socket is full
    }
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(com_wait_hangup(100));
    EXPECT_LT(elapsed_ms(start), 500);
    std::thread reader([&] { EXPECT_EQ(caller.read_all(sent.size()), sent); });
    while (com_wait_watch().events & POLLOUT) com_wait_hangup(10);
    reader.join();
}

// A caller who asks for option changes over and over and reads nothing is
// read only while the door has room for the answers: his flood stops in
// his own socket. Once he reads, every request he sent is answered, in
// order.
TEST(HostSocket, UnreadAnswersHoldTheFloodBack) {
    FarEnd caller;
    ASSERT_TRUE(caller.open_line()) << COMERROR();
    std::string requests;
    for (int i = 0; i < 1024; ++i) requests += "\xff\xfd\x01\xff\xfe\x01";  // DO ECHO, DONT ECHO
    size_t sent = 0;
    auto start = std::chrono::steady_clock::now();
    for (int refused = 0; refused < 200 && sent < 64'000'000 && elapsed_ms(start) < 5000;) {
        const size_t at = sent % requests.size();
        const size_t n = caller.offer(std::string_view(requests).substr(at));
        sent += n;
        refused = n == 0 ? refused + 1 : 0;
        COMREADY();
        com_wait_watch();
    }
    ASSERT_LT(sent, 4'000'000u);

    std::string answers;
    for (int i = 0; i < 1000 && answers.size() < sent / 3 * 3; ++i) {
        answers += caller.read_all(1);
        COMREADY();
        com_wait_watch();
    }
    ASSERT_EQ(answers.size(), sent / 3 * 3);
    for (size_t i = 0; i < answers.size(); i += 3) {
        SCOPED_TRACE(i);
        ASSERT_EQ(answers.substr(i, 3), i % 6 == 0 ? "\xff\xfb\x01" : "\xff\xfc\x01");  // WILL ECHO, WONT ECHO
    }
    EXPECT_EQ(COMLOST(), 0);
}

// A caller who reads nothing holds the door's sends up for a second, not
// for ever: after that a little more is kept for him and the rest dropped,
// so what he gets when he reads again is what was sent, cut short. Once he
// takes bytes again the sends wait for him and nothing more is lost.
TEST(HostSocket, NonReadingCallerStallsTheLineNotTheDoor) {
    FarEnd caller;
    ASSERT_TRUE(caller.open_line()) << COMERROR();
    // Whatever happens, nothing waits past ten seconds for him.
    std::atomic<bool> done = false;
    std::thread watchdog([&] {
        for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) caller.hang_up();
    });
    std::string sent;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; sent.size() < 2'000'000; ++i) {
        std::string row = "row " + std::to_string(i) + " of a long screen\r\n";
        sent += row;
        COMPUTS(row);
    }
    const int64_t took = elapsed_ms(start);
    done = true;
    watchdog.join();
    EXPECT_GE(took, 900);
    EXPECT_LT(took, 2500);
    EXPECT_EQ(COMLOST(), 0);

    std::string got;
    for (int i = 0; i < 100; ++i) {
        com_wait_hangup(10);
        std::string more = caller.received();
        if (more.empty() && (com_wait_watch().events & POLLOUT) == 0) break;
        got += more;
    }
    EXPECT_LT(got.size(), 1'000'000u);
    EXPECT_TRUE(sent.starts_with(got)) << got.size();

    std::string after;
    for (int i = 0; after.size() < 1'000'000; ++i) after += "row " + std::to_string(i) + " after the stall\r\n";
    std::thread reader([&] { EXPECT_TRUE(caller.read_all(after.size()) == after); });
    COMPUTS(after);
    while (com_wait_watch().events & POLLOUT) com_wait_hangup(10);
    reader.join();
}

// A slow caller (a modem's speed, a far-away client) who takes a little
// at a time is waited for: every byte reaches him, in order.
TEST(HostSocket, SlowCallerIsWaitedFor) {
    FarEnd caller;
    int small = 4096;
    ASSERT_EQ(::setsockopt(caller.door_fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    ASSERT_TRUE(caller.open_line()) << COMERROR();
    std::string sent;
    for (int i = 0; sent.size() < 40'000; ++i) sent += "row " + std::to_string(i) + " of a long screen\r\n";
    std::string got;
    std::thread reader([&] {
        for (int i = 0; i < 1000 && got.size() < sent.size(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            got += caller.take(1024);
        }
    });
    for (size_t at = 0; at < sent.size(); at += 80) COMPUTS(std::string_view(sent).substr(at, 80));
    while (com_wait_watch().events & POLLOUT) com_wait_hangup(10);
    reader.join();
    EXPECT_TRUE(got == sent) << got.size() << " of " << sent.size();
}

// A line that takes no byte of what waits for as long as the stall limit
// is a lost carrier, whatever the door waits in; a line with nothing to
// take is never lost for its silence.
TEST(HostSocket, LineThatTakesNothingIsLostAtTheLimit) {
    StallLimit limit(400);
    FarEnd caller;
    ASSERT_TRUE(caller.open_line()) << COMERROR();
    EXPECT_FALSE(com_wait_hangup(600));
    EXPECT_EQ(COMLOST(), 0);
    EXPECT_EQ(com_wait_watch().lost_in_ms, -1);

    fill_line();
    const int64_t left = com_wait_watch().lost_in_ms;
    EXPECT_GT(left, 0);
    EXPECT_LE(left, 400);
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(com_wait_hangup(5000));
    EXPECT_LT(elapsed_ms(start), 1000);
    EXPECT_EQ(COMLOST(), 1);
}

// The close of a line that has stalled lets it go at once: there is no
// point in waiting for a caller who takes nothing.
TEST(HostSocket, CloseOfAStalledLineLetsGoAtOnce) {
    FarEnd caller;
    ASSERT_TRUE(caller.open_line()) << COMERROR();
    fill_line();
    EXPECT_FALSE(com_wait_hangup(1100));
    auto start = std::chrono::steady_clock::now();
    COMCLOSE();
    EXPECT_LT(elapsed_ms(start), 500);
}

// A caller who hangs up is a lost carrier at once: at a wait, and while the
// door waits for a full socket to drain in the middle of a screen.
TEST(HostSocket, HangUpIsALostCarrierAtOnce) {
    {
        FarEnd caller;
        ASSERT_TRUE(caller.open_line()) << COMERROR();
        // Joined before the caller goes: the wait may end while the thread
        // is still inside hang_up().
        std::thread hang_up([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            caller.hang_up();
        });
        auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(com_wait_hangup(5000));
        EXPECT_LT(elapsed_ms(start), 1000);
        EXPECT_EQ(COMLOST(), 1);
        hang_up.join();
    }
    FarEnd caller;
    ASSERT_TRUE(caller.open_line()) << COMERROR();
    std::thread hang_up([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        caller.hang_up();
    });
    auto start = std::chrono::steady_clock::now();
    const std::string row(80, 'x');
    for (int i = 0; i < 100'000 && COMLOST() == 0; ++i) COMPUTS(row);
    EXPECT_LT(elapsed_ms(start), 1200);
    EXPECT_EQ(COMLOST(), 1);
    hang_up.join();
    EXPECT_EQ(COMPUTC('x'), 0);
}

// The caller hangs up while the door reads nothing of his, keys he typed
// left unread: the loss is found at once all the same, whichever wait the
// door is in.
TEST(HostSocket, HangUpOfAStalledCallerIsALostCarrierAtOnce) {
    for (bool idle : {false, true}) {
        SCOPED_TRACE(idle ? "idle wait" : "timed wait");
        FarEnd caller;
        ASSERT_TRUE(caller.open_line()) << COMERROR();
        const std::string row(80, 'x');
        for (int i = 0; i < 30'000; ++i) COMPUTS(row);
        caller.send("look\r");
        caller.hang_up();
        auto start = std::chrono::steady_clock::now();
        if (idle) {
            for (int i = 0; i < 50 && COMLOST() == 0; ++i) {
                LineWatch w = com_wait_watch();
                pollfd p{w.fd, w.events, 0};
                if (::poll(&p, 1, 100) > 0) com_wait_woke(p.revents, 0);
            }
        } else {
            EXPECT_TRUE(com_wait_hangup(3000));
        }
        EXPECT_LT(elapsed_ms(start), 500);
        EXPECT_EQ(COMLOST(), 1);
    }
}

TEST(HostSocket, DescriptorsThatAreNotTheLineAreRefused) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    FarEnd socket;
    struct {
        std::string device, error;
    } cases[] = {
        {"SOCKET:999", "descriptor 999 is not open"},
        {"SOCKET:five", "\"five\" is not a descriptor number"},
        {"SOCKET:", "\"\" is not a descriptor number"},
        {"SOCKET:" + std::to_string(pipe_fds[0]),
         "descriptor " + std::to_string(pipe_fds[0]) + " is not a connected stream socket"},
        {"FD:" + std::to_string(socket.door_fd()),
         "descriptor " + std::to_string(socket.door_fd()) + " is not a terminal (a serial port or a pseudo-terminal)"},
        {"FD:999", "descriptor 999 is not open"},
        {"TCP:localhost", "localhost: not host:port"},
        {"TCP:127.0.0.1:1", "127.0.0.1:1: Connection refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        com_select(c.device);
        int16_t irq = 0;
        EXPECT_FALSE(COMOPEN(1, irq, 8, 0, 1, 0, 0, 0));
        EXPECT_EQ(COMERROR(), c.error);
    }
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
}

// TCP:host:port: the door connects to a board listening on loopback and
// closes what it opened.
TEST(HostSocket, ConnectsToTheBoard) {
    int port = 0;
    int board = fake::loopback_listener(port);
    ASSERT_GE(board, 0);
    com_select("tcp:127.0.0.1:" + std::to_string(port));
    int16_t irq = 0;
    ASSERT_TRUE(COMOPEN(0, irq, 8, 0, 1, 0, 0, 0)) << COMERROR();
    int peer = ::accept(board, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    COMPUTS("hello\xff");
    COMCLOSE();
    char buf[16];
    std::string got;
    ssize_t n;
    while ((n = ::read(peer, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(got, "hello\xff\xff");  // and then the end: the door closed it
    ::close(peer);
    ::close(board);
}

// FD:n: a terminal the board opened is put in raw mode for the run and
// given back as it was, still open.
TEST(HostSocket, InheritedTerminalIsGivenBack) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
    com_select("fd:" + std::to_string(slave));
    int16_t irq = 0;
    ASSERT_TRUE(COMOPEN(1, irq, 8, 0, 1, 0, 0, 0)) << COMERROR();
    termios during{};
    ASSERT_EQ(::tcgetattr(slave, &during), 0);
    EXPECT_EQ(during.c_lflag & ICANON, 0u);
    COMPUTS("ok");
    COMCLOSE();
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    char buf[8];
    EXPECT_EQ(::read(master, buf, sizeof buf), 2);
    ::close(slave);
    ::close(master);
}

// A UTF-8 caller on telnet: code page 437 leaves as UTF-8, which has no
// 0xFF to double, and his characters come back as code page 437 once
// telnet's commands are out, even when a command or a read cuts one in two.
TEST(HostSocket, Utf8CallerOnTelnet) {
    FarEnd caller;
    ASSERT_TRUE(caller.open_line()) << COMERROR();
    com_charset(Charset::kUtf8);
    COMPUTS("\xC9\xCD\xBB \xDB\xFF!");
    COMPUTC(0xB0);
    com_wait_hangup(0);
    const std::string frame = "\u2554\u2550\u2557 \u2588\u00A0!\u2591";
    EXPECT_EQ(caller.read_all(frame.size()), frame);

    caller.send(
        "\xC3\xff\xfb\x01\xA4"  // a with two dots, WILL ECHO inside it
        "\xff\xff"              // 0xFF as data: no UTF-8
        "\xE2\x82\xAC"          // the euro sign, which code page 437 lacks
        "\xE2\x96"sv);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(FarEnd::typed(), "\x84");
    caller.send("\x88q"sv);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(FarEnd::typed(), "\xDBq");
    com_wait_watch();
    EXPECT_EQ(caller.read_all(3), "\xff\xfe\x01");  // DONT ECHO: the door echoes

    // Back to code page 437: the bytes go as they are, 0xFF doubled.
    com_charset(Charset::kCp437);
    COMPUTS("\xDB\xFF");
    com_wait_hangup(0);
    EXPECT_EQ(caller.read_all(3), "\xDB\xFF\xFF");
}
