// The sysop's console end to end: the real binary on a terminal.
#include <signal.h>

#include <gtest/gtest.h>

#include "caller_pane.h"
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

// A sysop's terminal in code page 437 (luit here, as a Linux console with
// a code page 437 font would be), in a locale whose name does not say its
// set: only the C library's answer tells the door, which then sends the
// picture's bytes as they are. luit shows them as the pane's UTF-8; had
// the door sent UTF-8, each of its bytes would be a glyph of its own
// ("ΓûÇ" for a half block).
TEST(Console, CodePage437LocaleGetsTheScreensBytes) {
    e2e::Tmux scratch;  // only for its directory
    const std::string dir = scratch.dir();
    e2e::Shell made = e2e::sh("mkdir " + e2e::quote(dir + "/locales") + " && localedef -i en_US -f IBM437 " +
                              e2e::quote(dir + "/locales/sysop") + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    e2e::write_file(dir + "/KESTREL.INI", "BBS NAME=End To End BBS\r\nBBS TYPE=LOCAL\r\nNODES=1\r\nNODE1=DOOR.SYS\r\n");
    // LC_ALL names the locale over the LANG around the test.
    const std::string door = "cd " + e2e::quote(dir) + " && exec env LOCPATH=" + e2e::quote(dir + "/locales") +
                             " LC_ALL=sysop KESTREL=" + e2e::quote(dir + "/KESTREL.INI") + " " +
                             e2e::quote(PLUMHALL_BINARY) + " FX=OFF";
    e2e::CallerPane sysop("luit -encoding CP437 -- sh -c " + e2e::quote(door));
    ASSERT_TRUE(sysop.ok());
    ASSERT_TRUE(sysop.wait_for("Care For Instructions? (Y/n) :")) << sysop.screen();
    // Rows of the welcome picture: light and medium shade, dark shade, the
    // full block, its right and lower halves.
    auto drawn = [](std::string_view letters) {
        std::string out;
        for (char c : letters) {
            switch (c) {
                case 'k':
                case '-': out += "\u2591"; break;
                case 'K':
                case '+': out += "\u2592"; break;
                case '%': out += "\u2593"; break;
                case '#': out += "\u2588"; break;
                case ']': out += "\u2590"; break;
                case 'N': out += "\u2584"; break;
                default: out += c;
            }
        }
        return out;
    };
    EXPECT_EQ(sysop.row(12), drawn("     kK-++%%%%%%%%%%%%%######################]            k")) << sysop.screen();
    EXPECT_EQ(sysop.row(15), drawn("     kK-++%%%%%%%%%%%%%%###############NNNN                 k")) << sysop.screen();
    EXPECT_EQ(sysop.screen().find("\u0393\u00fb"), std::string::npos) << sysop.screen();
    // The keys come through luit's code page 437 as ever.
    sysop.send_line("n");
    EXPECT_TRUE(sysop.wait_for("You are in the Front Room.")) << sysop.screen();
}
