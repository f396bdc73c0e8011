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

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "../fake/loopback.h"
#include "platform/serial.h"

using namespace platform;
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
