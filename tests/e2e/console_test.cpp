// The sysop's console end to end: the real binary on a terminal.
#include <signal.h>

#include <gtest/gtest.h>

#include "play.h"
#include "tmux.h"

using namespace e2e;

namespace {

constexpr std::string_view kNoKestrel = "KESTREL Environment Variable Not Found! Check SET KESTREL Statement.";

}  // namespace

// A local run (OFFLINE) is the sysop's from the start: its failures are
// his to read on the console.
TEST(Console, NoKestrelVariable) {
    e2e::Tmux t;
    ASSERT_TRUE(t.start({.env = {}, .args = "OFFLINE"}));
    ASSERT_TRUE(t.wait_for(kNoKestrel)) << t.screen();
    EXPECT_EQ(t.query("#{alternate_on}"), "1");  // the door draws on a screen of its own
    expect_given_back(t);
    // The shell's screen comes back without the door's, and with one line
    // that says why the door ended.
    std::string after = t.screen();
    EXPECT_EQ(after.find("\xe2\x96"), std::string::npos) << after;  // no status bar or picture
    size_t note = after.find(kNoKestrel);
    ASSERT_NE(note, std::string::npos) << after;
    EXPECT_EQ(after.find(kNoKestrel, note + 1), std::string::npos) << after;
}

// The break keys are keys: Ctrl-C, Ctrl-\ and Ctrl-Z stop nothing.
TEST(Console, BreakKeysDoNotStopTheDoor) {
    e2e::Tmux t;
    ASSERT_TRUE(t.start({.env = {}, .args = "OFFLINE"}));
    ASSERT_TRUE(t.wait_for(kNoKestrel)) << t.screen();
    t.send_keys({"C-c", "C-\\", "C-z"});
    expect_given_back(t);
}

TEST(Console, TerminateGivesTheTerminalBack) {
    e2e::Tmux t;
    ASSERT_TRUE(t.start({.env = {}, .args = "OFFLINE"}));
    ASSERT_TRUE(t.wait_for(kNoKestrel)) << t.screen();
    auto pid = t.pid();
    ASSERT_TRUE(pid);
    ASSERT_EQ(::kill(*pid, SIGTERM), 0);
    expect_given_back(t);
}

// Without a terminal (a BBS running as a daemon) the run is headless:
// the local screen stays in memory and nothing of it reaches standard
// output, which may be the caller's line: the caller gets one short line,
// and ERROR.LOG keeps why for the sysop.
TEST(Console, HeadlessWithoutATerminal) {
    e2e::Tmux scratch;  // only for its directory
    std::string dir = e2e::quote(scratch.dir());
    e2e::Shell r = e2e::sh("cd " + dir + " && setsid -w env -u KESTREL " + e2e::quote(PLUMHALL_BINARY) +
                           " < /dev/null > out 2>&1; echo $?");
    EXPECT_EQ(r.output, "0\n");
    EXPECT_EQ(scratch.file("out"), "\r\nSorry, this door cannot start right now. The sysop has been told.\r\n");
    auto log = scratch.file("ERROR.LOG");
    ASSERT_TRUE(log);
    EXPECT_NE(log->find("The Plumhall: KESTREL Environment Variable Not Found!"), std::string::npos) << *log;
}

// The note left on the sysop's terminal may carry text from the
// configuration: its bytes show as their glyphs (ESC as an arrow, a line
// end as its circle), so nothing in it drives the terminal.
TEST(Console, ExitNoteCannotDriveTheTerminal) {
    e2e::Tmux t;
    ASSERT_TRUE(t.start({.env = {{"KESTREL", "/nowhere/\x1b[41mRED\nLINE.INI"}}, .args = "LOCAL"}));
    expect_given_back(t);
    std::string after = t.screen(true);
    EXPECT_NE(after.find("/nowhere/\u2190[41mRED\u25d9LINE.INI not found!"), std::string::npos) << after;
    size_t red = after.find("41m");
    EXPECT_EQ(after.find("41m", red + 1), std::string::npos) << after;  // no red background anywhere
}
