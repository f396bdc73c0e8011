// A board that runs the door on a pseudo-terminal: the door's standard
// input and output and its controlling terminal are the caller's. Nothing
// of the sysop's console may reach that terminal, and the door never goes
// on without the caller's line.
#include <sys/stat.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "play.h"
#include "tmux.h"

using namespace e2e;

namespace {

const std::string kDoorSys =
    "COM3:\r\n38400\r\n8\r\n1\r\nN\r\nY\r\nN\r\nN\r\nY\r\nPAT CALLER\r\nTown\r\n555\r\n555\r\npw\r\n10\r\n5\r\n"
    "01/01/96\r\n3600\r\n45\r\nGR\r\n24\r\n";

// Node 1 of a board with the port table of the set-up program (COM1, COM2).
void board(Tmux& t, const std::string& node_lines, const std::string& drop) {
    write_file(t.dir() + "/KESTREL.INI",
               "BBS NAME=Pty Board\r\nBBS TYPE=SBBS\r\nNODES=4\r\ndetect rip/ansi=OFF\r\n"
               "NODE1=door.sys\r\n" +
                   node_lines +
                   "comport1 IRQ=4\r\ncomport1 BASE=3F8\r\n"
                   "comport2 IRQ=3\r\ncomport2 BASE=2F8\r\n");
    write_file(t.dir() + "/door.sys", drop);
    keep_screen_after_exit(t);  // whatever the door drew stays to be read
}

}  // namespace

// The node's caller is on standard input and output, and the drop file
// names a node the board does not have: the caller reads one short line,
// never the sysop's screen with its paths; the sysop reads ERROR.LOG.
TEST(BbsPty, StartupFailureOnStdioShowsTheCallerOneLine) {
    Tmux t;
    std::string drop = kDoorSys;
    drop.replace(drop.find("\r\n1\r\nN"), 5, "\r\n7\r\nN");  // line 4: node 7
    board(t, "NODE1 DEVICE=STDIO\r\n", drop);
    ASSERT_TRUE(t.start({.env = {{"KESTREL", t.dir() + "/KESTREL.INI"}}, .args = ""}));
    EXPECT_EQ(t.exit_code(), 0);
    ASSERT_TRUE(t.wait_for("DONE>"));
    std::string screen = t.screen();
    EXPECT_NE(screen.find("Sorry, this door cannot start right now. The sysop has been told."), std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("Can't find node"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("KESTREL.INI"), std::string::npos) << screen;
    auto log = t.file("ERROR.LOG");
    ASSERT_TRUE(log);
    EXPECT_NE(log->find("node 7: Can't find node 7. There are 4 nodes in the system."), std::string::npos) << *log;
}

// No DEVICE= for the node and a port the port table lacks: there is no
// line to the caller, so the door says so and ends; it never takes the
// caller's terminal for the sysop's console and plays on.
TEST(BbsPty, ANodeWithoutItsLineDoesNotStart) {
    Tmux t;
    board(t, "", kDoorSys);
    ASSERT_TRUE(t.start({.env = {{"KESTREL", t.dir() + "/KESTREL.INI"}}, .args = ""}));
    EXPECT_EQ(t.exit_code(), 0);
    ASSERT_TRUE(t.wait_for("DONE>"));
    std::string screen = t.screen();
    EXPECT_NE(screen.find("The serial line cannot be opened"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Instructions?"), std::string::npos) << screen;
    auto log = t.file("ERROR.LOG");
    ASSERT_TRUE(log);
    EXPECT_NE(log->find("node 1: The serial line cannot be opened"), std::string::npos) << *log;
}

// Every way a board can name the caller's own terminal as the line: the
// door sees by the terminal's device number that it is the caller's, and
// runs headless. The caller sees no status bar and no alternate screen,
// and his own F5 and Up keys are no sysop's keys: no shell, no minutes.
TEST(BbsPty, TheCallersOwnTerminalIsNeverTheConsole) {
    const std::string door32 = "1\r\n0\r\n38400\r\nPty Board\r\n1\r\nPat Caller\r\nPat\r\n10\r\n45\r\n1\r\n1\r\n";
    struct {
        const char* what;
        std::string node_lines, drop_name, drop, args;
    } cases[] = {
        {"DOOR32.SYS comm type 1, handle 0", "", "DOOR32.SYS", door32, ""},
        {"DEVICE=FD:0 for the node", "NODE1 DEVICE=FD:0\r\n", "door.sys", kDoorSys, ""},
        {"DEVICE=FD:1 on the command line", "", "door.sys", kDoorSys, "DEVICE=FD:1"},
        {"/dev/tty", "NODE1 DEVICE=/dev/tty\r\n", "door.sys", kDoorSys, ""},
        {"/dev/stdin", "NODE1 DEVICE=/dev/stdin\r\n", "door.sys", kDoorSys, ""},
        {"/proc/self/fd/0", "NODE1 DEVICE=/proc/self/fd/0\r\n", "door.sys", kDoorSys, ""},
        {"the terminal's own name", "", "door.sys", kDoorSys, "DEVICE=$(tty)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tmux t;
        board(t, c.node_lines + "SYSOP SHELL=ON\r\n", c.drop);
        // The pane shows an alternate screen, as the sysop's console takes one.
        std::ofstream(t.dir() + "/tmux.conf", std::ios::app) << "set -g alternate-screen on\n";
        if (c.drop_name != "door.sys") {
            write_file(t.dir() + "/" + c.drop_name, c.drop);
            std::string ini = *t.file("KESTREL.INI");
            ini.replace(ini.find("NODE1=door.sys"), 14, "NODE1=" + c.drop_name);
            write_file(t.dir() + "/KESTREL.INI", ini);
        }
        ASSERT_TRUE(t.start(
            {.env = {{"KESTREL", t.dir() + "/KESTREL.INI"}, {"SHELL", "/bin/sh"}}, .args = c.args + " FX=OFF"}));
        ASSERT_TRUE(t.wait_for("Care For Instructions? (Y/n) :")) << t.screen();
        EXPECT_EQ(t.query("#{alternate_on}"), "0");
        EXPECT_EQ(t.screen().find("The Plumhall \u25a0"), std::string::npos) << t.screen();
        t.send_keys({"F5", "Up", "Up", "Up"});
        std::string room = answer(t, "N");
        EXPECT_NE(room.find("You are in the Front Room."), std::string::npos) << room;
        EXPECT_EQ(room.find("Exited To"), std::string::npos) << room;
        EXPECT_NE(room.find("[45 mins]"), std::string::npos) << room;
        EXPECT_EQ(t.query("#{alternate_on}"), "0");
    }
}

// Before its configuration is read the door cannot know whose terminal it
// has: a run that is not local by its command line takes it for the
// caller's. He reads the one short line, never a path; the sysop has the
// whole message in ERROR.LOG.
TEST(BbsPty, AFailureBeforeTheConfigurationShowsTheCallerOneLine) {
    struct {
        const char* what;
        std::string kestrel;  // "" unsets the variable
        std::string logged;
    } cases[] = {
        {"no KESTREL variable", "", "KESTREL Environment Variable Not Found!"},
        {"no such KESTREL.INI", "/nowhere/KESTREL.INI", "/nowhere/KESTREL.INI not found!"},
        {"KESTREL.INI is a FIFO", "KESTREL.INI", "KESTREL.INI cannot be read: it is not a regular file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tmux t;
        keep_screen_after_exit(t);
        if (c.kestrel == "KESTREL.INI") {
            ASSERT_EQ(::mkfifo((t.dir() + "/KESTREL.INI").c_str(), 0600), 0);
        }
        e2e::Run run;
        if (!c.kestrel.empty()) run.env = {{"KESTREL", c.kestrel}};
        ASSERT_TRUE(t.start(run));
        EXPECT_EQ(t.exit_code(), 0);
        ASSERT_TRUE(t.wait_for("DONE>"));
        const std::string screen = t.screen();
        EXPECT_NE(screen.find("Sorry, this door cannot start right now. The sysop has been told."), std::string::npos)
            << screen;
        EXPECT_EQ(screen.find("KESTREL"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("nowhere"), std::string::npos) << screen;
        auto log = t.file("ERROR.LOG");
        ASSERT_TRUE(log);
        EXPECT_NE(log->find(c.logged), std::string::npos) << *log;
    }
}

// A board that logs what a door writes on standard error (Synchronet, for
// a door on standard input and output) gets every start-up failure there
// as one line, while the caller on standard output reads the short one.
TEST(BbsPty, StartupFailuresGoToStandardErrorForTheBoardsLog) {
    Tmux t;  // only for its directory
    std::string drop = kDoorSys;
    drop.replace(drop.find("\r\n1\r\nN"), 5, "\r\n7\r\nN");  // line 4: node 7
    board(t, "NODE1 DEVICE=STDIO\r\n", drop);
    e2e::Shell r = e2e::sh("cd " + e2e::quote(t.dir()) + " && KESTREL=" + e2e::quote(t.dir() + "/KESTREL.INI") +
                           " setsid " + e2e::quote(PLUMHALL_BINARY) + " < /dev/null > out 2> err; echo $?");
    EXPECT_EQ(r.output, "0\n");
    EXPECT_EQ(t.file("out"), "\r\nSorry, this door cannot start right now. The sysop has been told.\r\n");
    EXPECT_EQ(t.file("err"), "plumhall: Can't find node 7. There are 4 nodes in the system.\n");
}

// A board that numbers every connection (ENiGMA½) may hand out a node the
// configuration lacks. Its line is not known, so its terminal is taken for
// the caller's: he reads the short line, never the sysop's message with
// its bell; ERROR.LOG has it.
TEST(BbsPty, AnUnknownNodeOfABoardShowsTheCallerOneLine) {
    Tmux t;
    board(t, "NODE1 DEVICE=STDIO\r\n", kDoorSys);
    ASSERT_TRUE(t.start({.env = {{"KESTREL", t.dir() + "/KESTREL.INI"}}, .args = "NODE=9 DROP=door.sys"}));
    EXPECT_EQ(t.exit_code(), 0);
    ASSERT_TRUE(t.wait_for("DONE>"));
    const std::string screen = t.screen();
    EXPECT_NE(screen.find("Sorry, this door cannot start right now. The sysop has been told."), std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("Can't find node"), std::string::npos) << screen;
    EXPECT_EQ(t.query("#{alternate_on}"), "0");
    auto log = t.file("ERROR.LOG");
    ASSERT_TRUE(log);
    EXPECT_NE(log->find("node 9: Can't find node 9. There are 4 nodes in the system."), std::string::npos) << *log;
}
