// The sysop's session log: one whole line an event, its text harmless to a
// terminal, a log that fails never ending the call, and the first reason a
// call ends for being the one that counts.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "door/config.h"
#include "door/session_log.h"
#include "fake/door_fixture.h"
#include "fake/scratch_dir.h"
#include "game/errtrap.h"
#include "platform/run_error.h"

using namespace door;
namespace fs = std::filesystem;

namespace {

// A remote call of Ada Lovelace on node 3, the log in the scratch directory,
// which is also the current directory (for ERROR.LOG).
class SessionLog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.path().empty());
        home = fs::current_path();
        fs::current_path(scratch.path());
        fresh_call();
    }
    void TearDown() override { fs::current_path(home); }

    void fresh_call() {
        fake::timed_call(45);
        Door.NodeNum = 3;
        Door.UserName = "ADA LOVELACE";
        Config = {};
        Config.Loaded = true;
        Config.SessionLog = path();
        session_reset();
        fs::remove(path());
    }
    std::string path() const { return scratch.path() + "/session.log"; }
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(read(path()));
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    fake::ScratchDir scratch;
    fs::path home;
};

}  // namespace

TEST_F(SessionLog, OneLineAnEventWithTimeNodeAndName) {
    session_call_start();
    session_event("Game saved in area 2.");
    EXPECT_EQ(read(path()),
              "1996-05-05 10:00:00 node 3 Ada Lovelace: The call starts: 45 minutes, serial port COM1.\n"
              "1996-05-05 10:00:00 node 3 Ada Lovelace: Game saved in area 2.\n");
}

// Nothing is written, nor a file made, without SESSION LOG= or before the
// configuration has been read.
TEST_F(SessionLog, OffUnlessConfigured) {
    Config.SessionLog.clear();
    session_event("x");
    Config.SessionLog = path();
    Config.Loaded = false;
    session_event("x");
    EXPECT_FALSE(fs::exists(path()));
}

// A relative SESSION LOG= lies in KESTREL.INI's directory, whatever the
// current directory is; either separator will do.
TEST_F(SessionLog, RelativePathIsBesideTheConfiguration) {
    fs::create_directories(scratch.path() + "/bbs/logs");
    Door.HomeDir = scratch.path() + "/bbs/";
    Config.SessionLog = "logs\\plumhall.log";
    session_event("Game loaded from area 1.");
    EXPECT_EQ(read(scratch.path() + "/bbs/logs/plumhall.log"),
              "1996-05-05 10:00:00 node 3 Ada Lovelace: Game loaded from area 1.\n");
}

// A caller's name with control bytes cannot forge a line or drive the
// sysop's terminal: every byte outside printable ASCII becomes its code
// page 437 glyph in UTF-8. A very long name is cut.
TEST_F(SessionLog, CallerNameCannotForgeALineOrDriveATerminal) {
    struct {
        std::string name, shown;
    } cases[] = {
        {"EVE\r\n1996-05-05 10:00:00 node 1 Bob", "Eve\u266A\u25D91996-05-05 10:00:00 Node 1 Bob"},
        {"EVE\x1b[2J\x07\x7F", "Eve\u2190[2j\u2022\u2302"},
        {std::string("J\x9A") + "RG", "J\u00DCRg"},
        {std::string(300, 'A'), "A" + std::string(63, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        fresh_call();
        Door.UserName = c.name;
        session_event("Game saved in area 1.");
        std::vector<std::string> got = lines();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], "1996-05-05 10:00:00 node 3 " + c.shown + ": Game saved in area 1.");
        for (unsigned char b : got[0]) EXPECT_GE(b, 0x20);
    }
}

TEST_F(SessionLog, LineKinds) {
    struct {
        int16_t local;
        std::string device;
        bool telnet;
        std::string kind;
    } cases[] = {
        {1, "", true, "local"},
        {0, "", true, "serial port COM1"},
        {0, "stdio", true, "STDIO"},
        {0, "SOCKET:5", true, "telnet socket SOCKET:5"},
        {0, "TCP:127.0.0.1:2323", false, "raw socket TCP:127.0.0.1:2323"},
        {0, "FD:4", true, "inherited line FD:4"},
        {0, "/dev/ttyUSB0", true, "serial device /dev/ttyUSB0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        fresh_call();
        Door.LocalMode = c.local;
        Config.Line = c.device;
        Config.LineTelnet = c.telnet;
        session_call_start();
        std::vector<std::string> got = lines();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(got[0].ends_with(": The call starts: 45 minutes, " + c.kind + ".")) << got[0];
    }
}

// Each way a call ends writes its reason once; the first reason given
// counts, so a caller whose time ran out and who hangs up during the
// closing screen is logged as out of time.
TEST_F(SessionLog, EachEndingGivesItsReasonOnce) {
    struct {
        std::string reason;
        std::function<void()> end;
    } cases[] = {
        {"The caller's time ran out.",
         [] {
             fake::advance_ms(45 * 60'000);
             fake::drop_carrier(500);  // during the closing screen
             TIMECHK();
         }},
        {"The caller was silent too long.",
         [] {
             fake::advance_ms(301'000);
             IDLECHK();
         }},
        {"The sysop sent the caller back.", [] { SYSOPKEY(66); }},
        {"The caller hung up.",
         [] {
             fake::drop_carrier();
             GETKEY();
         }},
        {"The door stopped on error 53.", [] { game::ERRTRAP(platform::RunError(53, "test")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        fresh_call();
        Door.LastActive = SECSNOW();
        EXPECT_THROW(c.end(), fake::ProgramExit);
        std::vector<std::string> got = lines();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(got[0].ends_with("node 3 Ada Lovelace: " + c.reason)) << got[0];
    }
}

// A log that cannot be written never stops the call; ERROR.LOG says so
// once for the run, not once an event.
TEST_F(SessionLog, UnwritableLogIsNotedOnceAndTheCallGoesOn) {
    Config.SessionLog = scratch.path() + "/no such dir/session.log";
    EXPECT_NO_THROW(session_call_start());
    EXPECT_NO_THROW(session_event("Game saved in area 1."));
    std::string errors = read(scratch.path() + "/ERROR.LOG");
    EXPECT_NE(errors.find("node 3: The session log cannot be written: open "), std::string::npos) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
}

// Two doors writing at once: every line lands whole, none is lost.
TEST_F(SessionLog, TwoDoorsAtOnceLeaveEveryLineWhole) {
    constexpr int kLines = 2000;
    const std::string filler(200, 'x');
    pid_t children[2];
    for (int node = 1; node <= 2; ++node) {
        pid_t pid = ::fork();
        if (pid == 0) {
            Door.NodeNum = static_cast<int16_t>(node);
            Door.UserName = "CALLER " + std::to_string(node);
            for (int i = 0; i < kLines; ++i) session_event(std::to_string(i) + " " + filler.substr(0, 150));
            ::_exit(0);
        }
        children[node - 1] = pid;
    }
    for (pid_t pid : children) {
        int status = -1;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int next[3] = {0, 0, 0};
    for (const std::string& line : lines()) {
        const int node = line.find(" node 1 Caller 1: ") != std::string::npos   ? 1
                         : line.find(" node 2 Caller 2: ") != std::string::npos ? 2
                                                                                : 0;
        ASSERT_NE(node, 0) << line;
        // Each door's lines in its own order, each ending in its whole text.
        std::string text = std::to_string(next[node]++) + " " + filler.substr(0, 150);
        ASSERT_TRUE(line.ends_with(": " + text)) << line;
    }
    EXPECT_EQ(next[1], kLines);
    EXPECT_EQ(next[2], kLines);
}
