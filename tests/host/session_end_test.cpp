// The call's last line in the session log, against a signal that ends the
// door while it is being written.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "../fake/scratch_dir.h"
#include "door/config.h"
#include "door/door.h"
#include "door/session_log.h"
#include "platform/system.h"

namespace {

// Everything the reader gets until the writer closes or the time is up.
std::string read_until_closed(int fd, int timeout_ms) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char buf[512];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
        if (n == 0 && !got.empty()) break;
    }
    return got;
}

}  // namespace

// The caller hangs up and the board's SIGHUP comes while the door writes
// "The caller hung up.": the signal waits for the line and then leaves
// none of its own, so the log has the call's end once. The log here is a
// FIFO, so the write is held open until the test reads it.
TEST(SessionEnd, ASignalWhileTheLastLineIsWrittenLeavesItWhole) {
    fake::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string log = dir.path() + "/session.log";
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    pid_t door = ::fork();
    if (door == 0) {
        platform::install_signal_handlers();
        door::Config.Loaded = true;
        door::Config.SessionLog = log;
        door::Door.NodeNum = 1;
        door::Door.UserName = "ADA LOVELACE";
        door::call_ending(door::CallEnd::kHangUp);
        ::_exit(0);
    }
    // The door is now waiting in the log's open; the signal comes then.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(::kill(door, SIGHUP), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string lines = read_until_closed(reader, 2000);
    ::close(reader);
    int status = 0;
    for (int waited = 0; waited < 2000 && ::waitpid(door, &status, WNOHANG) == 0; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(door, SIGKILL);
    ::waitpid(door, nullptr, WNOHANG);
    EXPECT_TRUE(lines.ends_with(" node 1 Ada Lovelace: The caller hung up.\n")) << lines;
    EXPECT_EQ(lines.find('\n'), lines.size() - 1) << lines;
}
