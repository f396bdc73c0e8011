// A remote caller end to end: the caller's terminal is a second tmux pane,
// whose pseudo-terminal the door takes as its line; the door's own pane is
// the sysop's console.
#include <signal.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "caller_pane.h"
#include "tmux.h"

namespace {

using e2e::CallerPane;

// The row of a screen that holds text, or "".
std::string line_with(const std::string& screen, std::string_view text) {
    std::istringstream in(screen);
    std::string line;
    while (std::getline(in, line))
        if (line.find(text) != std::string::npos) return line;
    return "";
}

// Ada Lovelace calls node 1 at 38400 bps with ANSI; the node's COM1 is the
// caller's pane. No terminal detection, so the door asks the caller nothing.
void set_up_node(e2e::Tmux& t, const std::string& line) {
    std::ofstream(t.dir() + "/KESTREL.INI", std::ios::binary)
        << "BBS NAME=End To End BBS\r\nBBS TYPE=WILDCAT\r\nNODES=1\r\ndetect rip/ansi=OFF\r\n"
        << "NODE1=" << t.dir() << "/DOOR.SYS\r\nNODE1 DEVICE=" << line << "\r\n"
        << "comport1 IRQ=4\r\ncomport1 BASE=3F8\r\n";
    std::ofstream(t.dir() + "/DOOR.SYS", std::ios::binary)
        << "COM1:\r\n38400\r\n8\r\n1\r\nN\r\nY\r\nN\r\nN\r\nN\r\nADA LOVELACE\r\nLondon\r\n555-1212\r\n555-3434\r\n"
        << "SECRET\r\n50\r\n7\r\n05/04/96\r\n2700\r\n45\r\nGR\r\n24\r\n";
    // The carrier notice is the door's last screen: it stays on the
    // terminal after the door ends (tmux gives it no alternate screen).
    std::ofstream(t.dir() + "/tmux.conf", std::ios::app) << "set -g alternate-screen off\n";
}

// The column, counting from 1, at which text starts in a row of the
// screen (UTF-8, one character a column); 0 when it is not there.
size_t column_of(const std::string& row, std::string_view text) {
    size_t at = row.find(text);
    if (at == std::string::npos) return 0;
    size_t column = 1;
    for (size_t i = 0; i < at; ++i)
        if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++column;
    return column;
}

// The terminal settings of a line, as stty shows them.
std::string stty_of(const std::string& line) { return e2e::sh("stty -a -F " + e2e::quote(line)).output; }

// Starts the door as a BBS daemon does: no controlling terminal (setsid),
// nothing on standard input and output. Its process id goes to pid and its
// exit code to rc in the directory, as Tmux::start records them.
void start_without_console(e2e::Tmux& t) {
    e2e::sh("cd " + e2e::quote(t.dir()) + " && (KESTREL=" + e2e::quote(t.dir() + "/KESTREL.INI") +
            " sh -c 'echo $$ > pid; exec setsid \"$0\"' " + e2e::quote(PLUMHALL_BINARY) +
            " < /dev/null > out 2>&1; echo $? > rc) > /dev/null 2>&1 &");
}

constexpr std::string_view kOffer = "Bruno says: Hey Hot Stuff! Care For Instructions? (Y/n) :";

// Each text reaches the caller's screen and the sysop's mirror of it.
void expect_on_both(CallerPane& caller, e2e::Tmux& t, std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts) {
        EXPECT_TRUE(caller.wait_for(text)) << text << "\n" << caller.screen();
        EXPECT_TRUE(t.wait_for(text)) << text << "\n" << t.screen();
    }
}

}  // namespace

TEST(Caller, PlaysOverTheLineUntilHeHangsUp) {
    CallerPane caller;
    ASSERT_TRUE(caller.ok());
    std::string line = caller.tty();
    ASSERT_TRUE(line.starts_with("/dev/")) << line;
    e2e::Tmux t;
    set_up_node(t, line);
    ASSERT_TRUE(t.start({.env = {{"KESTREL", t.dir() + "/KESTREL.INI"}}, .args = ""}));

    // The caller's terminal gets the welcome picture in ANSI colour; the
    // status bar is the sysop's alone.
    ASSERT_TRUE(caller.wait_for(kOffer)) << caller.screen();
    std::string coloured = caller.screen(true);
    std::string title = line_with(coloured, "Welcome to Vevode Voru's");
    EXPECT_NE(title.find("\x1b[1m"), std::string::npos) << title;
    EXPECT_NE(title.find("\x1b[31m"), std::string::npos) << title;
    EXPECT_NE(line_with(coloured, "Can You Escape?").find("\x1b[35m"), std::string::npos) << coloured;
    EXPECT_EQ(caller.screen().find("Node 1"), std::string::npos) << caller.screen();

    // The sysop sees the same picture, drawn where it belongs, above the
    // status bar.
    ASSERT_TRUE(t.wait_for(kOffer)) << t.screen();
    EXPECT_EQ(column_of(t.row(3), "Welcome to Vevode Voru's"), 53u) << t.screen();
    EXPECT_EQ(column_of(t.row(5), "P L U M H A L L"), 57u) << t.screen();
    EXPECT_TRUE(t.row(24).starts_with(" Node 1  \u25A0 The Plumhall \u25A0  Ada Lovelace on ")) << t.row(24);
    EXPECT_NE(t.row(24).find(" at 38400 baud."), std::string::npos) << t.row(24);
    EXPECT_TRUE(t.row(25).starts_with(" Port 1  ON: 7  SL: 50  UL: 0  DL: 0  [End]=Keys")) << t.row(25);

    // What the caller types reaches the game; both screens show the answer.
    caller.send_text("n");
    caller.send_enter();
    constexpr std::string_view kPrompt = "mins]  What do you want to do?";
    ASSERT_TRUE(caller.wait_for("You are in the Front Room.")) << caller.screen();
    ASSERT_TRUE(caller.wait_for(kPrompt)) << caller.screen();
    EXPECT_NE(line_with(caller.screen(true), "You are in the Front Room.").find("\x1b[33m"), std::string::npos)
        << caller.screen(true);
    ASSERT_TRUE(t.wait_for("You are in the Front Room.")) << t.screen();
    EXPECT_TRUE(t.row(2).starts_with("You are in the Front Room.")) << t.screen();

    caller.send_text("look watch");
    caller.send_enter();
    expect_on_both(caller, t, {"What do you want to do? LOOK WATCH", "You don't have it..."});

    // The caller hangs up: the door tells the sysop and ends.
    caller.hang_up();
    EXPECT_EQ(t.exit_code(), 0);
    ASSERT_TRUE(t.wait_for("Loss of Carrier Detected")) << t.screen();
    EXPECT_EQ(t.row(1), "");
    EXPECT_EQ(t.row(2), "");
    EXPECT_EQ(t.row(3), std::string(26, ' ') + "* Loss of Carrier Detected *");
    auto before = t.file("stty.before");
    auto after = t.file("stty.after");
    ASSERT_TRUE(before && after);
    EXPECT_EQ(*before, *after);
}

// The caller's arrow and function keys arrive as his terminal's escape
// sequences; the input line drops them, and his Backspace (DEL) erases.
TEST(Caller, TerminalKeysTypeNothingAndBackspaceErases) {
    CallerPane caller;
    ASSERT_TRUE(caller.ok());
    std::string line = caller.tty();
    e2e::Tmux t;
    set_up_node(t, line);
    ASSERT_TRUE(t.start({.env = {{"KESTREL", t.dir() + "/KESTREL.INI"}}, .args = ""}));
    ASSERT_TRUE(caller.wait_for("Care For Instructions? (Y/n) :")) << caller.screen();
    caller.send_text("n");
    caller.send_enter();
    ASSERT_TRUE(caller.wait_for("mins]  What do you want to do?")) << caller.screen();

    caller.send_text("look");
    caller.send_keys("Left Up Home End PageUp IC DC F1 F5 F12");
    caller.send_text("x");
    caller.send_keys("BSpace");
    caller.send_text(" watch");
    caller.send_enter();
    expect_on_both(caller, t, {"What do you want to do? LOOK WATCH", "You don't have it..."});
    caller.hang_up();
    EXPECT_EQ(t.exit_code(), 0);
}

// A signal from the BBS ends a door that has a device line and no sysop's
// console as cleanly as any other: the line's settings go back, exit code 0.
TEST(Caller, TerminatedOnADeviceLineWithoutAConsole) {
    CallerPane caller;
    ASSERT_TRUE(caller.ok());
    std::string line = caller.tty();
    e2e::Tmux t;  // only for its directory
    set_up_node(t, line);
    const std::string before = stty_of(line);
    start_without_console(t);
    ASSERT_TRUE(caller.wait_for(kOffer)) << caller.screen();
    EXPECT_NE(stty_of(line), before);  // the door has the line in raw mode
    auto pid = t.pid();
    ASSERT_TRUE(pid);
    ASSERT_EQ(::kill(*pid, SIGTERM), 0);
    EXPECT_EQ(t.exit_code(), 0);
    EXPECT_EQ(stty_of(line), before);
}

// The caller hangs up while the sysop chats with him: the door sees it at
// once, not when the sysop next types.
TEST(Caller, HangUpDuringTheChatEndsTheDoor) {
    CallerPane caller;
    ASSERT_TRUE(caller.ok());
    e2e::Tmux t;
    set_up_node(t, caller.tty());
    ASSERT_TRUE(t.start({.env = {{"KESTREL", t.dir() + "/KESTREL.INI"}}, .args = ""}));
    ASSERT_TRUE(caller.wait_for(kOffer)) << caller.screen();
    t.send_keys({"F10"});
    ASSERT_TRUE(caller.wait_for("[Chat Mode * ")) << caller.screen();
    caller.hang_up();
    EXPECT_EQ(t.exit_code(3000), 0);
    EXPECT_TRUE(t.wait_for("Loss of Carrier Detected")) << t.screen();
}

// A node's line must be a terminal: a device that takes every byte and
// never hangs up is refused before the game starts.
TEST(Caller, DeviceThatIsNoTerminalIsRefused) {
    for (std::string device : {"/dev/null", "/dev/zero"}) {
        SCOPED_TRACE(device);
        e2e::Tmux t;
        set_up_node(t, device);
        ASSERT_TRUE(t.start({.env = {{"KESTREL", t.dir() + "/KESTREL.INI"}}, .args = ""}));
        EXPECT_TRUE(t.wait_for("The serial line cannot be opened: " + device + ": not a terminal")) << t.screen();
        EXPECT_EQ(t.exit_code(), 0);
    }
}

// A port the port table lacks, on a node without DEVICE=, has no line: the
// door says so and goes back, instead of playing to nobody.
TEST(Caller, PortWithoutADeviceIsRefused) {
    e2e::Tmux t;
    set_up_node(t, "");
    std::ofstream(t.dir() + "/KESTREL.INI", std::ios::binary)
        << "BBS NAME=End To End BBS\r\nBBS TYPE=WILDCAT\r\nNODES=1\r\ndetect rip/ansi=OFF\r\n"
        << "NODE1=" << t.dir() << "/DOOR.SYS\r\n";
    ASSERT_TRUE(t.start({.env = {{"KESTREL", t.dir() + "/KESTREL.INI"}}, .args = ""}));
    EXPECT_TRUE(t.wait_for("The serial line cannot be opened: port 0 has no serial device")) << t.screen();
    EXPECT_EQ(t.exit_code(), 0);
}

// A node whose caller is on standard input and output, the door run from
// a pipe fed by the shell commands of caller; what it wrote, then "rc=" and
// its exit code.
static std::string run_on_stdio(const std::string& caller) {
    e2e::Tmux scratch;  // only for its directory
    const std::string& dir = scratch.dir();
    std::ofstream(dir + "/KESTREL.INI") << "BBS NAME=Pipe BBS\r\nBBS TYPE=SBBS\r\nNODES=1\r\ndetect rip/ansi=OFF\r\n"
                                           "NODE1=door.sys\r\nNODE1 DEVICE=STDIO\r\n";
    std::ofstream(dir + "/door.sys") << "COM1:\r\n38400\r\n8\r\n1\r\nN\r\nY\r\nN\r\nN\r\nY\r\nPAT CALLER\r\nTown\r\n"
                                        "555\r\n555\r\npw\r\n10\r\n5\r\n01/01/96\r\n3600\r\n45\r\nGR\r\n24\r\n";
    return e2e::sh("cd " + e2e::quote(dir) + " && " + caller + " | KESTREL=" + e2e::quote(dir + "/KESTREL.INI") +
                   " setsid " + e2e::quote(PLUMHALL_BINARY) + " 2>stderr.txt; echo \"rc=$?\"")
        .output;
}

static std::string last_of(const std::string& output) {
    return output.substr(output.size() > 200 ? output.size() - 200 : 0);
}

// The caller on standard input and output, as Linux BBS software runs a
// native door: the game talks ANSI on stdout and reads stdin, without a
// sysop's console. A node whose port the port table lacks still gets its
// line.
TEST(Caller, OnStandardInputAndOutput) {
    // The answers come once the questions stand, as a caller types them.
    std::string out = run_on_stdio("(sleep 1; printf 'n\\r'; sleep 1; printf 'q\\r'; sleep 1; printf 'n\\r'; sleep 4)");
    EXPECT_NE(out.find("Care For Instructions?"), std::string::npos) << out;
    EXPECT_NE(out.find("You are in the Front Room."), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[0;1;33m Would you like to try again? (Y/n) : N"), std::string::npos) << out;
    EXPECT_NE(out.find("Come back and see me sometime..."), std::string::npos);
    EXPECT_TRUE(out.ends_with("rc=0\n")) << last_of(out);
}

// The caller's input ends in the middle of the game: a lost carrier, and
// the door goes back to the BBS at once with exit code 0.
TEST(Caller, EndOfInputOnStandardInputIsAHangUp) {
    std::string out = run_on_stdio("(sleep 1; printf 'n\\r'; sleep 1)");
    EXPECT_NE(out.find("You are in the Front Room."), std::string::npos) << out;
    EXPECT_EQ(out.find("Come back and see me sometime..."), std::string::npos);
    EXPECT_TRUE(out.ends_with("rc=0\n")) << last_of(out);
}
