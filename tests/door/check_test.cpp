// The check of a setup: the lines it tells for a configuration, a drop
// file and the command line's words, with the host's answers given.
#include "door/check.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "door/door.h"
#include "fake/fake_platform.h"
#include "fake/scratch_dir.h"

using namespace door;

namespace {

// A DOOR.SYS of a caller on port on node.
std::string door_sys(std::string_view port, int node = 1) {
    // Only the port and the node vary. The port is the first line and the node the fourth, so
    // door_sys("COM1:", 2) begins COM1:, 38400, 8, 2, each line ended by CR LF.
    std::string out;
    // The literals are wrapped because a braced list in a range for needs one type, and port is
    // already a string_view.
    for (std::string_view line : {std::string_view(port), std::string_view("38400"), std::string_view("8")})
        out += std::string(line) + "\r\n";
    out += std::to_string(node) + "\r\n";
    // The fields of a DOOR.SYS are known by their place: the empty strings must stay as blank
    // lines, or every field after London would move up.
    for (std::string_view line :
         {"19200", "Y", "N", "Y", "N", "ADA LOVELACE", "London", "", "", "", "10", "3", "05-04-96", "3600", "60", "GR"})
        out += std::string(line) + "\r\n";
    return out;
}

// DOOR32.SYS of a telnet caller whose socket the board leaves open as 5.
const std::string kDoor32 = "2\r\n5\r\n38400\r\nMy Board\r\n1\r\nAda Lovelace\r\nada\r\n10\r\n60\r\n1\r\n1\r\n";

// One row of the table below. The first five strings build the board's files and command line,
// console is what the fake host answers, and the last two fields are what the report must show.
struct BoardSetup {
    const char* name;
    std::string ini;  // after the board's lines and NODES=1
    std::string drop_name;
    std::string drop;
    std::string words;
    ConsoleView::Kind console;
    // The exact count, not a minimum. A note does not add to it: the shell on a headless node
    // expects its note and 0 problems.
    int problems;
    std::string seen;  // a line, or several in a row, of the report
};

// Joins the lines with a line feed each, so a seen of several lines matches only when they follow
// one another in the report in that order.
std::string report_text(const CheckReport& report) {
    std::string text;
    for (const std::string& line : report.lines) text += line + "\n";
    return text;
}

}  // namespace

TEST(Check, TellsTheLineAndTheSettingsThatUndoEachOther) {
    // Some neighbours differ in little, to show what decides. The first two have the same drop
    // file and host, and only the port table's lines turn 0 problems into 1. The two sockets are
    // both descriptor 5: taken from the drop file against DEVICE=STDIO it is a problem, named on
    // the command line it is none, and TELNET=OFF makes it raw.
    const BoardSetup setups[] = {
        {"a serial port of the port table", "comport1 IRQ=4\r\ncomport1 BASE=3F8\r\n", "DOOR.SYS", door_sys("COM1:"),
         "", ConsoleView::kTerminal, 0, "line: COM1 on /dev/ttyS0 (no DEVICE=: the node's COM port)"},
        {"a port missing from the port table", "", "DOOR.SYS", door_sys("COM1:"), "", ConsoleView::kTerminal, 1,
         "line: none: COM1 has no serial device (no DEVICE=: the node's COM port)\n"
         "problem: node 1's caller would have no line"},
        {"a socket handed over in place of the node's line", "NODE1 DEVICE=STDIO\r\n", "DOOR32.SYS", kDoor32, "",
         ConsoleView::kTerminal, 1,
         "line: SOCKET:5, the telnet socket the board leaves open as descriptor 5 (the drop file's handle)"},
        {"the same socket chosen on the command line", "NODE1 DEVICE=STDIO\r\nNODE1 TELNET=OFF\r\n", "DOOR32.SYS",
         kDoor32, "DEVICE=SOCKET:5", ConsoleView::kTerminal, 0,
         "line: SOCKET:5, the raw socket the board leaves open as descriptor 5 (DEVICE= on the command line)"},
        {"an inactivity limit out of range", "NODE1 DEVICE=STDIO\r\nINACTIVITY=0\r\n", "DOOR.SYS", door_sys("COM1:"),
         "", ConsoleView::kStdio, 1, "problem: INACTIVITY=0 is not 1 to 1440 minutes: a silent caller gets 5"},
        {"an unknown character set", "NODE1 DEVICE=STDIO\r\nNODE1 CHARSET=LATIN1\r\n", "DOOR.SYS", door_sys("COM1:"),
         "", ConsoleView::kStdio, 1, "problem: NODE1 CHARSET=LATIN1 is no character set the door knows"},
        {"the shell on a headless node", "NODE1 DEVICE=STDIO\r\nSYSOP SHELL=ON\r\n", "DOOR.SYS", door_sys("COM1:"), "",
         ConsoleView::kStdio, 0,
         "note: SYSOP SHELL=ON, but the caller is on STDIO: there is no console, so F5 opens the shell only from "
         "plumhall spy 1"},
        {"a local call with no terminal", "", "DOOR.SYS", door_sys("COM0:"), "", ConsoleView::kNoTerminal, 1,
         "line: none: a local game on the sysop's terminal\n"
         "console: none, headless: this run has no controlling terminal\n"
         "problem: a local game needs the sysop's terminal, and this run has none"},
        {"a local call's drop file on a node of STDIO", "NODE1 DEVICE=STDIO\r\n", "DOOR.SYS", door_sys("COM0:"), "",
         ConsoleView::kStdio, 0, "line: STDIO, the caller on standard input and output (NODE1 DEVICE=)"},
        {"a drop file of another node", "", "DOOR.SYS", door_sys("COM1:", 2), "", ConsoleView::kTerminal, 1,
         "problem: the drop file names node 2, which is not one of the board's nodes (NODES=1)"},
    };
    for (const BoardSetup& s : setups) {
        SCOPED_TRACE(s.name);
        fake::reset();
        fake::ScratchDir scratch;
        // An ASSERT leaves the whole test, while the EXPECTs at the end let the remaining setups
        // run.
        ASSERT_FALSE(scratch.path().empty());
        // Written before the configuration, whose NODE1= line needs its path.
        const std::string drop = scratch.write(s.drop_name, s.drop);
        fake::set_env("KESTREL",
                      scratch.write("KESTREL.INI",
                                    "BBS NAME=Check BBS\r\nBBS TYPE=GAP\r\nNODES=1\r\nNODE1=" + drop + "\r\n" + s.ini));
        fake::set_command_line(s.words);
        CheckHost host;
        host.game_dir = [&] { return scratch.path() + "/PLUMHALL"; };
        // Only port 1 has a device, whatever the second number; any other port gets an empty name.
        host.serial_device = [](int16_t port, int16_t) { return port == 1 ? std::string("/dev/ttyS0") : ""; };
        host.console = [&](std::string_view) { return ConsoleView{s.console, "/dev/pts/7"}; };
        const CheckReport report = run_check(host);
        const std::string text = report_text(report);
        EXPECT_EQ(report.problems, s.problems) << text;
        EXPECT_NE(text.find(s.seen), std::string::npos) << text;
        // Searching backwards from position 0 can match only at the start, so this asks that the
        // last line begins with the word, not that it contains it.
        EXPECT_EQ(report.lines.back().rfind("result: ", 0), 0u) << text;
    }
}

// Nothing of a file or a path reaches the terminal as a control: a
// control byte, a lone high byte and a UTF-8 control are glyphs; a UTF-8
// character of a path stays itself.
TEST(Check, PlainTextDrivesNoTerminal) {
    // Bytes that are not kept are shown as code page 437 glyphs: ESC becomes a left arrow and 0x9B
    // a cent sign. C2 9B is well-formed UTF-8 but encodes the control U+009B, so its two bytes
    // become two glyphs, as do those of E2 82, a three-byte character cut short. C3 A9 is a whole
    // printable character and stays.
    struct {
        std::string_view text, shown;
    } cases[] = {
        {"/bbs/node1", "/bbs/node1"}, {"a\x1b[2Jb", "a\u2190[2Jb"}, {"\x7f", "\u2302"},
        {"\x9b", "\u00a2"},           {"\xc2\x9b", "\u252c\u00a2"}, {"/srv/caf\xc3\xa9", "/srv/caf\u00e9"},
        {"\xe2\x82", "\u0393\u00e9"},
    };
    for (auto [text, shown] : cases) {
        // The trace carries the expected glyphs, since the raw text would put its control bytes
        // into the test's own output.
        SCOPED_TRACE(shown);
        EXPECT_EQ(plain(text), shown);
    }
}
