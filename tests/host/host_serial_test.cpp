// The host's serial line itself, without the fake: what needs no device.
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "../fake/loopback.h"
#include "platform/console.h"
#include "platform/serial.h"

using namespace platform;
using namespace terminal;

// Once the caller is named on standard input and output, the terminal may
// be his: no later choice of line gives the run a sysop's console again.
TEST(HostSerial, StandardInputAndOutputStayHeadlessForGood) {
    EXPECT_FALSE(com_on_stdio());
    com_select("stdio");
    EXPECT_TRUE(com_on_stdio());
    com_select("/dev/ttyS0");
    com_select("");
    EXPECT_TRUE(com_on_stdio());
    EXPECT_FALSE(console_present());
}

TEST(HostSerial, Port0WithoutADeviceHasNoLine) {
    com_select("");
    int16_t irq = 0;
    EXPECT_FALSE(COMOPEN(0, irq, 8, 0, 1, 0, 0, 0));
    EXPECT_EQ(COMERROR().find("port 0 has no serial device"), 0u) << COMERROR();
}

// A UTF-8 caller on a pseudo-terminal: the shades leave as their Unicode
// characters and his "e" with an acute comes back as code page 437's 0x82.
TEST(HostSerial, Utf8CallerOnATerminal) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    com_select("fd:" + std::to_string(slave));
    int16_t irq = 0;
    ASSERT_TRUE(COMOPEN(1, irq, 8, 0, 1, 0, 0, 0)) << COMERROR();
    com_charset(Charset::kUtf8);
    COMPUTS("\xB0\xB1\xB2\r\n");
    com_wait_hangup(0);
    const std::string shades = "\u2591\u2592\u2593\r\n";
    std::string got;
    char buf[64];
    pollfd p{master, POLLIN, 0};
    while (got.size() < shades.size() && ::poll(&p, 1, 2000) > 0) {
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, shades);
    ASSERT_EQ(::write(master, "\xC3\xA9", 2), 2);
    std::string typed;
    for (int i = 0; i < 100 && typed.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        while (COMREADY() != 0) typed += static_cast<char>(COMGETC());
    }
    EXPECT_EQ(typed, "\x82");
    COMCLOSE();
    ::close(slave);
    ::close(master);
}

// Lines that would carry the game to nobody are refused by name: a
// pseudo-terminal's master (a new one each time /dev/ptmx is opened) and
// what is no terminal at all.
TEST(HostSerial, LinesThatNoCallerHoldsAreRefused) {
    struct {
        const char* device;
        const char* why;
    } cases[] = {
        {"/dev/ptmx", "/dev/ptmx: a new pseudo-terminal that no caller holds"},
        {"/dev/null", "/dev/null: not a terminal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        com_select(c.device);
        int16_t irq = 0;
        EXPECT_FALSE(COMOPEN(1, irq, 8, 0, 1, 0, 0, 0));
        EXPECT_EQ(COMERROR().find(c.why), 0u) << COMERROR();
    }
    com_select("");
}

// A terminal whose far end reads nothing: the door's sends wait for it a
// second, not for ever, and it is a lost carrier once it has taken nothing
// for the stall limit.
TEST(HostSerial, TerminalThatTakesNothing) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    com_select("fd:" + std::to_string(slave));
    int16_t irq = 0;
    ASSERT_TRUE(COMOPEN(1, irq, 8, 0, 1, 0, 0, 0)) << COMERROR();
    com_stall_limit(1500);
    // Whatever happens, nothing waits past ten seconds for him.
    std::atomic<bool> done = false, hung_up = false;
    std::thread watchdog([&] {
        for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) hung_up = ::close(master) == 0;
    });
    const auto start = std::chrono::steady_clock::now();
    auto elapsed_ms = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    std::string row(78, 'x');
    row += "\r\n";
    for (int i = 0; i < 10'000; ++i) COMPUTS(row);
    const int64_t took = elapsed_ms();
    EXPECT_GE(took, 900);
    EXPECT_LT(took, 2500);
    EXPECT_EQ(COMLOST(), 0);
    EXPECT_TRUE(com_wait_hangup(5000));
    EXPECT_LT(elapsed_ms(), 3000);
    EXPECT_EQ(COMLOST(), 1);
    done = true;
    watchdog.join();
    com_stall_limit(5 * 60 * 1000);
    COMCLOSE();
    ::close(slave);
    if (!hung_up) ::close(master);
}

// The caller hangs up in the middle of a long screen, on a terminal and on
// sockets: the door finds it as the first gathering after the hang-up (16
// KiB at most) goes, while the screen is still going out, and sends
// nothing more. A TCP socket takes that first write without an error. The
// dead line wakes the door's wait once, then never again, so the door
// cannot spin on it.
TEST(HostSerial, HangUpInTheMiddleOfALongScreen) {
    enum Kind { kTerminal, kUnixSocket, kTcpSocket };
    struct Case {
        const char* name;
        Kind kind;
    } cases[] = {{"pseudo-terminal", kTerminal}, {"unix socket", kUnixSocket}, {"tcp socket", kTcpSocket}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int door = -1, far = -1;
        if (c.kind == kTerminal) {
            ASSERT_EQ(::openpty(&far, &door, nullptr, nullptr, nullptr), 0);
        } else if (c.kind == kUnixSocket) {
            int fds[2];
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
            door = fds[0];
            far = fds[1];
        } else {
            int port = 0;
            int board = fake::loopback_listener(port);
            ASSERT_GE(board, 0);
            door = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            at.sin_port = htons(static_cast<uint16_t>(port));
            ASSERT_EQ(::connect(door, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
            far = ::accept(board, nullptr, nullptr);
            ::close(board);
            ASSERT_GE(far, 0);
        }
        com_select((c.kind == kTerminal ? "fd:" : "socket:") + std::to_string(door), false);
        int16_t irq = 0;
        ASSERT_TRUE(COMOPEN(1, irq, 8, 0, 1, 0, 0, 0)) << COMERROR();
        std::string row(78, 'x');
        row += "\r\n";
        // The first rows reach the caller, who reads them and hangs up.
        for (int i = 0; i < 100; ++i) COMPUTS(row);
        std::string got;
        char buf[4096];
        for (int i = 0; i < 200 && got.size() < 100 * row.size(); ++i) {
            com_wait_hangup(0);
            pollfd p{far, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            ssize_t n = ::read(far, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        ASSERT_EQ(got.size(), 100 * row.size());
        ::close(far);
        // The rest of the screen, a megabyte, as the door's output routine
        // sends it: each row only while the carrier is there.
        size_t sent_after = 0;
        while (sent_after < 1'000'000 && COMLOST() == 0) {
            COMPUTS(row);
            sent_after += row.size();
        }
        EXPECT_EQ(COMLOST(), 1);
        EXPECT_LE(sent_after, 16u * 1024 + row.size()) << "found only after " << sent_after << " bytes";
        EXPECT_EQ(COMPUTC('x'), 0);
        EXPECT_TRUE(com_wait_watch().lost);
        LineWatch again = com_wait_watch();
        EXPECT_FALSE(again.lost);
        EXPECT_EQ(again.fd, -1);
        EXPECT_EQ(again.out_fd, -1);
        COMCLOSE();
        ::close(door);
    }
    com_select("");
}
