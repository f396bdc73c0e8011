// The door's start, from the configuration to the open line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "door/config.h"
#include "door/numbers.h"
#include "fake/door_fixture.h"
#include "fake/scratch_dir.h"
#include "platform/probes.h"
#include "platform/system.h"

using namespace door;

namespace {

// A new scratch directory; each lives until the test program ends.
std::string temp_dir() {
    static std::vector<std::unique_ptr<fake::ScratchDir>> dirs;
    dirs.push_back(std::make_unique<fake::ScratchDir>());
    EXPECT_FALSE(dirs.back()->path().empty());
    return dirs.back()->path();
}

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A DOOR.SYS as a BBS writes it, with some lines changed.
std::string door_sys(std::vector<std::pair<int, std::string>> changes = {}) {
    std::vector<std::string> lines = {"COM2:",       "38400",
                                      "8",           "1",
                                      "N",           "Y",
                                      "N",           "N",
                                      "Y",           "PAT CALLER",
                                      "Springfield", "555-1212",
                                      "555-3434",    "SECRET",
                                      "100",         "42",
                                      "01/01/96",    "3600",
                                      "45",          "GR",
                                      "24",          "N",
                                      "1,2",         "1",
                                      "12/31/99",    "7",
                                      "Z",           "3",
                                      "4",           "0",
                                      "9999",        "01/01/70",
                                      "C:\\BBS",     "C:\\BBS\\GEN",
                                      "Joe Sysop",   "Pat",
                                      "00:00",       "Y",
                                      "N",           "Y",
                                      "7",           "0",
                                      "01/01/96",    "10:30",
                                      "09:00",       "9999",
                                      "0",           "0",
                                      "0",           "None",
                                      "0",           "0"};
    for (auto& [line, text] : changes) lines[static_cast<size_t>(line - 1)] = text;
    std::string out;
    for (auto& l : lines) out += l + "\r\n";
    return out;
}

struct Started {
    std::string dir;
    int exit_code = -1;  // -1: INITDOOR returned
};

// Starts the door with a configuration and a drop file in a new directory.
// prepare runs just before the start, for what the machine holds then.
Started start(const std::string& ini_extra, const std::string& drop, const std::string& words = "",
              const std::string& drop_name = "DOOR.SYS", const std::function<void()>& prepare = {}) {
    fake::fresh_door();
    Door = {};
    Door.CurRoutine = "Main";  // as the program entry names itself
    Started run;
    run.dir = temp_dir();
    std::string ini = "BBS NAME=Test Board\r\nBBS TYPE=SBBS\r\nNODES=4\r\ndetect rip/ansi=OFF\r\nNODE1=" + run.dir +
                      "/" + drop_name + "\r\n" + ini_extra +
                      "comport1 IRQ=4\r\ncomport1 BASE=3F8\r\ncomport2 IRQ=3\r\ncomport2 BASE=2F8\r\n";
    write(run.dir + "/KESTREL.INI", ini);
    if (!drop.empty()) write(run.dir + "/" + drop_name, drop);
    fake::set_env("KESTREL", run.dir + "/KESTREL.INI");
    fake::set_command_line(words);
    if (prepare) prepare();
    try {
        INITDOOR();
    } catch (const fake::ProgramExit& e) {
        run.exit_code = e.code;
    }
    return run;
}

}  // namespace

TEST(Initdoor, RemoteCallerGetsTheLine) {
    Started run = start("", door_sys());
    EXPECT_EQ(run.exit_code, -1);
    EXPECT_EQ(Door.CurRoutine, "Main");  // the set-up and its readers give the name back
    EXPECT_EQ(Door.LocalMode, 0);
    EXPECT_EQ(Door.ComPort, 2);
    EXPECT_EQ(Door.FirstName, "Pat");
    EXPECT_EQ(Door.TimeLimit, 45);
    EXPECT_TRUE(fake::line_open());
    fake::OpenArgs open = fake::last_open();
    EXPECT_EQ(open.port, 2);
    EXPECT_EQ(open.speed, 38400);
    EXPECT_EQ(open.flow, 0);
    EXPECT_EQ(fake::line_watch(), 1);
    EXPECT_EQ(Door.WarnText, "\r\nYou have less than 5 minutes left!\r\n\r\n");
    EXPECT_EQ(Door.ExpireText, "\r\n\r\nYour time has expired...\r\n");
    EXPECT_EQ(Door.EntryTime, "10:00");
    EXPECT_EQ(Door.StartSecs, 36000);
    // The status bar and the BBS's default colour (7: light grey).
    EXPECT_NE(fake::row(24).find("Pat Caller on 10:00 at 38400 baud."), std::string::npos);
    EXPECT_EQ(fake::sent(), "\x1b[0;37m");
}

TEST(Initdoor, LocalRuns) {
    struct {
        std::string words;
        std::string drop;
        int16_t graph, limit;
        std::string type, first;
    } cases[] = {
        {"OFFLINE", "", 1, 99, "LOCAL", ""},
        {"offline color off", "", 0, 99, "LOCAL", ""},
        {"LOCAL", door_sys(), 1, 99, "SBBS", "Pat"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.words);
        Started run = start("", c.drop, c.words);
        EXPECT_EQ(run.exit_code, -1);
        EXPECT_EQ(Door.LocalMode, 1);
        EXPECT_EQ(Door.GraphMode, c.graph);
        EXPECT_EQ(Door.TimeLimit, c.limit);
        EXPECT_EQ(Door.TimeLeft, 99);
        EXPECT_EQ(Door.BbsType, c.type);
        EXPECT_EQ(Door.FirstName, c.first);
        EXPECT_EQ(fake::line_opens(), 0);
    }
    // LOCAL with a drop file that gives no time at all still plays.
    std::string through_name = door_sys();
    through_name.erase(through_name.find("Springfield"));
    Started short_file = start("", through_name, "LOCAL");
    EXPECT_EQ(short_file.exit_code, -1);
    EXPECT_EQ(Door.TimeLeft, 99);

    // Port 0 in the drop file: local, but the BBS's type and time stay.
    Started run = start("", door_sys({{1, "COM0:"}}));
    EXPECT_EQ(Door.LocalMode, 1);
    EXPECT_EQ(Door.BbsType, "SBBS");
    EXPECT_EQ(Door.TimeLimit, 45);
    EXPECT_EQ(fake::line_opens(), 0);
}

TEST(Initdoor, LineSettings) {
    struct {
        std::string ini;
        std::string words;
        int16_t port;
        int32_t speed;
        int16_t flow;
        int16_t irq;
    } cases[] = {
        {"NODE1 LOCK=LOCKED\r\nNODE1 BAUD=57600\r\n", "", 2, 57600, 2, 3},
        {"NODE1 LOCK=LOCKED\r\nNODE1 BAUD=57600\r\nNODE1 CTS/RTS=OFF\r\n", "", 2, 57600, 0, 3},
        {"NODE1 CTS/RTS=ON\r\n", "", 2, 38400, 2, 3},
        {"NODE1 BAUD=AUTO\r\n", "", 2, 0, 0, 0},
        {"NODE1 COMPORT=1\r\n", "DETECT", 1, 0, 0, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.ini + c.words);
        Started run = start(c.ini, door_sys(), c.words);
        EXPECT_EQ(run.exit_code, -1);
        fake::OpenArgs open = fake::last_open();
        EXPECT_EQ(open.port, c.port);
        EXPECT_EQ(open.speed, c.speed);
        EXPECT_EQ(open.flow, c.flow);
        EXPECT_EQ(open.irq, c.irq);
    }
    Started run = start("NODE1 COMPORT=1\r\n", door_sys(), "DETECT");
    EXPECT_EQ(Door.TimeLimit, 60);
    EXPECT_EQ(Door.PageLength, 23);
}

TEST(Initdoor, PortOutsideTheStandardOnesGoesByItsAddress) {
    Started run = start("", door_sys({{1, "COM3:"}}));
    // COM3 is missing from the port table: address 0, which opens no line.
    EXPECT_EQ(fake::last_open().port, 0);
    EXPECT_EQ(Door.ComPort, 3);
}

TEST(Initdoor, NodeMessages) {
    Started run = start("", door_sys(), "NODE=3 ");
    EXPECT_EQ(run.exit_code, 0);
    // NODES=4 but the configuration has no drop file for node 3.
    run = start("", door_sys({{4, "5"}}));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(fake::window_text().find("Can't find node 5. There are 4 nodes in the system. Which Node?"),
              std::string::npos);
    EXPECT_NE(fake::window_text().find("Command Line Format: FILENAME NODE=x"), std::string::npos);
    EXPECT_FALSE(fake::line_open());
}

TEST(Initdoor, DropFileFailures) {
    Started run = start("", "", "", "DOOR.SYS");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(fake::window_text().find("Could Not Read " + run.dir + "/DOOR.SYS"), std::string::npos);
    EXPECT_NE(fake::window_text().find("Please check KESTREL.INI file statement: node1=" + run.dir + "/DOOR.SYS"),
              std::string::npos);

    // A file of a kind the door does not read is named, with the kinds it
    // reads; the door ends at once and the sysop's terminal keeps why.
    run = start("", "x", "", "USERINFO.TXT");
    EXPECT_EQ(run.exit_code, 0);
    const std::string unknown = run.dir +
                                "/USERINFO.TXT is no drop file this door reads: it reads DOOR.SYS, DOOR32.SYS, "
                                "SFDOORS.DAT, CHAIN.TXT, DORINFOn.DEF, CALLINFO.BBS and PCBOARD.SYS.";
    EXPECT_NE(fake::window_text().find("Please check KESTREL.INI file statement: node1=" + run.dir + "/USERINFO.TXT"),
              std::string::npos);
    EXPECT_EQ(fake::exit_note(), unknown + "\n");
}

TEST(Initdoor, LineThatCannotBeOpened) {
    Started run = start("", door_sys(), "", "DOOR.SYS", [] { fake::refuse_open("/dev/ttyS1: No such device"); });
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(fake::window_text().find("The serial line cannot be opened: /dev/ttyS1: No such device"),
              std::string::npos);
    EXPECT_EQ(fake::exit_note(), "The serial line cannot be opened: /dev/ttyS1: No such device\n");
    EXPECT_EQ(fake::sent(), "");
}

TEST(Initdoor, DefaultColour) {
    struct {
        std::string colour;
        std::string sent;
        int16_t text_color;
    } cases[] = {{"4", "\x1b[0;31m", 4},
                 {"14", "\x1b[0;1;33m", 14},
                 {"0", "\x1b[0;1;37m", 15},
                 {"99", "\x1b[0;1;37m", 15},
                 {"-1", "\x1b[0;1;33m", -1}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.colour);
        start("", door_sys({{41, c.colour}}));
        EXPECT_EQ(fake::sent(), c.sent);
        EXPECT_EQ(Door.TextColor, c.text_color);
    }
}

TEST(Initdoor, CarrierAlreadyGone) {
    Started run = start("", door_sys(), "", "DOOR.SYS", [] { fake::drop_carrier(0); });
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_FALSE(fake::line_open());
    EXPECT_NE(fake::window_text().find("Loss of Carrier Detected"), std::string::npos);
}

TEST(Initdoor, StartupScreenAndMultitaskers) {
    std::map<platform::InterruptKey, platform::REGSET> windows;
    platform::REGSET r;
    r.ax = 0x3300;
    r.bx = 0x0005;
    windows[{0x21, 0x3306}] = r;
    r = {};
    r.cx = 3;
    windows[{0x2F, 0x160A}] = r;
    r = {};
    r.bx = 0x1234;
    windows[{0x21, 0x352F}] = r;
    r = {};
    r.ax = 0x0A03;
    windows[{0x2F, 0x1600}] = r;
    Started run = start("", door_sys(), "status", "DOOR.SYS", [&] {
        platform::interrupt_answers() = windows;
        fake::local_type("junk\r", 1000);
        Door.ProgTitle = "The Plumhall";
    });
    ASSERT_EQ(run.exit_code, -1);
    EXPECT_EQ(Door.TaskTags, "[WIN]");
    EXPECT_EQ(Door.WinMode, 3);
    std::string screen = fake::window_text();
    EXPECT_NE(screen.find("Door              : The Plumhall"), std::string::npos);
    EXPECT_NE(screen.find("BBS Name          : Test Board"), std::string::npos);
    EXPECT_NE(screen.find("There are 4 nodes in the system. This is node 1."), std::string::npos);
    EXPECT_NE(screen.find("This door is running on com port 2 at 38400 baud."), std::string::npos);
    EXPECT_NE(screen.find("Port IRQ 3, Port base address 02F8"), std::string::npos);
    EXPECT_NE(screen.find("This program is running under Windows 3.10"), std::string::npos);
    EXPECT_NE(screen.find("Press [ENTER] To Continue  : junk"), std::string::npos);
    EXPECT_EQ(fake::sent(), "\x1b[0;37m");  // none of it reaches the caller
}

TEST(Initdoor, WordsInsideAPathAreNoWords) {
    // A path under /usr/local/.../DETECT/ names no LOCAL and no DETECT run.
    Started run = start("", door_sys(), "", "DOOR.SYS", [] {
        std::string ini = platform::env_value("KESTREL");
        std::string deep = ini.substr(0, ini.rfind('/')) + "/usr/local/DETECT";
        std::filesystem::create_directories(deep);
        std::filesystem::copy_file(ini, deep + "/KESTREL.INI");
        fake::set_command_line("INI=" + deep + "/KESTREL.INI");
    });
    EXPECT_EQ(run.exit_code, -1);
    EXPECT_EQ(Door.LocalMode, 0);
    EXPECT_EQ(Door.TimeLimit, 45);
    EXPECT_EQ(fake::last_open().port, 2);
}

// Node 0 is no node. Named by the drop file of a known node, it is told
// on the sysop's screen. Named on the command line, the node is unknown and
// so is its caller's line (a board that numbers every connection): the
// terminal may be the caller's, who reads one short line there.
TEST(Initdoor, NodeZeroIsNoNode) {
    for (const char* words : {"", "NODE=0"}) {
        SCOPED_TRACE(words);
        Started run = start("", door_sys({{4, "0"}}), words);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_NE(fake::window_text().find("Can't find node 0. There are 4 nodes in the system."), std::string::npos);
        if (words[0] == '\0') {
            EXPECT_EQ(fake::line_opens(), 0);
        } else {
            EXPECT_EQ(fake::selected_line(), "STDIO");
            EXPECT_EQ(fake::sent(), "\r\nSorry, this door cannot start right now. The sysop has been told.\r\n");
        }
    }
    // The command line names the caller's line: he hears it there.
    start("", door_sys(), "NODE=9 DEVICE=SOCKET:5");
    EXPECT_EQ(fake::selected_line(), "SOCKET:5");
    EXPECT_EQ(fake::sent(), "\r\nSorry, this door cannot start right now. The sysop has been told.\r\n");
}

TEST(Initdoor, DropFileWithoutACallerIsUnreadable) {
    std::string garbage;
    for (int i = 0; i < 600; ++i) garbage += static_cast<char>((i * 37) % 256);
    struct {
        std::string name, drop, words;
    } cases[] = {
        {"empty", "", ""},
        {"one huge line", std::string(200000, 'A'), ""},
        {"binary garbage", garbage, ""},
        {"a name of control bytes", door_sys({{10, "\x1b[2J\x07"}}), ""},
        {"a blank name", door_sys({{10, "   "}}), ""},
        {"nameless in a local run too", door_sys({{10, ""}}), "LOCAL"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Started run = start("", "", c.words, "DOOR.SYS", [&] {
            std::string ini = platform::env_value("KESTREL");
            write(ini.substr(0, ini.rfind('/')) + "/DOOR.SYS", c.drop);
        });
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_NE(fake::window_text().find("Could Not Read " + run.dir + "/DOOR.SYS"), std::string::npos);
        EXPECT_EQ(fake::line_opens(), 0);
    }
}

// A run without a sysop's terminal: nobody reads the local screen, so the
// message goes to ERROR.LOG and, on the node's own line, to the caller.
TEST(Initdoor, FailureOfARunWithoutATerminal) {
    fake::ScratchDir cwd;
    std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(cwd.path());
    int64_t before = 0;
    Started run = start("NODE1 DEVICE=STDIO\r\n", door_sys({{4, "5"}}), "", "DOOR.SYS", [&] {
        fake::set_console(false);
        Door.ProgTitle = "The Plumhall";
        before = fake::now_ms();
    });
    std::filesystem::current_path(home);
    EXPECT_EQ(run.exit_code, 0);
    // No pause for a sysop who is not there; the caller's line stays two
    // seconds to be read before the board redraws its menu.
    EXPECT_EQ(fake::now_ms() - before, 2000);
    EXPECT_EQ(fake::sent(), "\r\nSorry, this door cannot start right now. The sysop has been told.\r\n");
    EXPECT_FALSE(fake::line_open());
    std::ifstream in(cwd.path() + "/ERROR.LOG", std::ios::binary);
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log, "05-05-1996 10:00:00 The Plumhall node 5: Can't find node 5. There are 4 nodes in the system.\r\n");

    // With a terminal the sysop reads it there, after the pause, and the
    // log keeps it as well, as in every run; so does standard error.
    std::filesystem::current_path(cwd.path());
    std::filesystem::remove(cwd.path() + "/ERROR.LOG");
    start("", door_sys({{4, "5"}}), "", "DOOR.SYS", [] { Door.ProgTitle = "The Plumhall"; });
    std::filesystem::current_path(home);
    std::ifstream again(cwd.path() + "/ERROR.LOG", std::ios::binary);
    std::string logged((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(logged,
              "05-05-1996 10:00:00 The Plumhall node 5: Can't find node 5. There are 4 nodes in the system.\r\n");
    EXPECT_EQ(fake::stderr_text(), "plumhall: Can't find node 5. There are 4 nodes in the system.\n");
}

TEST(Initdoor, AHangUpAtTheStartupScreenEndsTheRun) {
    Started run = start("", door_sys(), "STATUS", "DOOR.SYS", [] { fake::drop_carrier(2000); });
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(fake::window_text().find("Loss of Carrier Detected"), std::string::npos);
}

TEST(Initdoor, ADropFileMustBeAFile) {
    // A FIFO in the drop file's place is refused at once, never waited on.
    Started run = start("", "", "", "DOOR.SYS", [] {
        std::string ini = platform::env_value("KESTREL");
        ASSERT_EQ(::mkfifo((ini.substr(0, ini.rfind('/')) + "/DOOR.SYS").c_str(), 0600), 0);
    });
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(fake::window_text().find("Could Not Read " + run.dir + "/DOOR.SYS"), std::string::npos);
}

namespace {

// A DOOR32.SYS as a board writes it, with some lines changed.
std::string door32_sys(std::vector<std::pair<int, std::string>> changes = {}) {
    std::vector<std::string> lines = {"2",  "5", "38400", "Test Board 1.0", "12", "PAT CALLER", "Pat", "100",
                                      "45", "1", "1"};
    for (auto& [line, text] : changes) lines[static_cast<size_t>(line - 1)] = text;
    std::string out;
    for (auto& l : lines) out += l + "\r\n";
    return out;
}

}  // namespace

TEST(Initdoor, Door32ChoosesTheLine) {
    struct {
        std::string name;
        std::string ini;
        std::string drop;
        std::string line;
        bool telnet;
        std::string words = "";
    } cases[] = {
        {"a telnet socket", "", door32_sys(), "SOCKET:5", true},
        {"a serial descriptor", "", door32_sys({{1, "1"}, {2, "8"}}), "FD:8", true},
        {"the handle wins over the node's device", "NODE1 DEVICE=/dev/ttyUSB0\r\n", door32_sys(), "SOCKET:5", true},
        {"no handle: the node's device", "NODE1 DEVICE=STDIO\r\n", door32_sys({{2, ""}}), "STDIO", true},
        {"a raw socket", "node1 telnet=off\r\n", door32_sys(), "SOCKET:5", false},
        {"TELNET= of another node", "NODE2 TELNET=OFF\r\n", door32_sys(), "SOCKET:5", true},
        // The settings are those of the node the drop file names.
        {"TELNET= of the drop file's node", "NODE2 TELNET=OFF\r\n", door32_sys({{11, "2"}}), "SOCKET:5", false},
        {"TELNET=ON", "NODE1 TELNET=ON\r\n", door32_sys(), "SOCKET:5", true},
        // A board that opens a new socket for every run names it on the
        // command line; that wins over the file's handle and the node's.
        {"DEVICE= on the command line", "NODE1 DEVICE=STDIO\r\nNODE1 TELNET=OFF\r\n", door32_sys(),
         "TCP:127.0.0.1:4123", false, "device=TCP:127.0.0.1:4123"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Started run = start(c.ini, c.drop, c.words, "door32.sys");
        EXPECT_EQ(run.exit_code, -1);
        EXPECT_TRUE(fake::line_open());
        EXPECT_EQ(fake::selected_line(), c.line);
        EXPECT_EQ(fake::selected_telnet(), c.telnet);
        EXPECT_EQ(Door.LocalMode, 0);
        EXPECT_EQ(Door.FirstName, "Pat");
        EXPECT_EQ(Door.TimeLimit, 45);
        EXPECT_EQ(Door.GraphMode, 1);
    }
    // Comm type 0 is a local run on the sysop's screen: no line at all.
    Started local = start("", door32_sys({{1, "0"}}), "", "DOOR32.SYS");
    EXPECT_EQ(local.exit_code, -1);
    EXPECT_EQ(Door.LocalMode, 1);
    EXPECT_EQ(fake::line_opens(), 0);
}

TEST(Initdoor, Door32HandleThatIsNoLine) {
    // The line refuses a descriptor that is not an open socket: the run
    // ends with the line's message, and never plays without its line.
    Started run = start("", door32_sys({{2, "77"}}), "", "DOOR32.SYS",
                        [] { fake::refuse_open("SOCKET:77: descriptor 77 is not open"); });
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(fake::selected_line(), "SOCKET:77");
    EXPECT_NE(fake::window_text().find("The serial line cannot be opened: SOCKET:77: descriptor 77 is not open"),
              std::string::npos);
    EXPECT_FALSE(fake::line_open());

    // A file that names no caller is refused as any other drop file is.
    run = start("", door32_sys({{6, ""}}), "", "DOOR32.SYS");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(fake::window_text().find("Could Not Read " + run.dir + "/DOOR32.SYS"), std::string::npos);
    EXPECT_EQ(fake::line_opens(), 0);
}

TEST(Initdoor, DropOnTheCommandLine) {
    // The node's own NODE1= path names nothing; DROP= names the file, and
    // its name chooses the reader, whatever its case.
    struct {
        std::string name, text;
    } cases[] = {
        {"door32.sys", door32_sys()},
        {"Door.Sys", door_sys()},
        {"dorinfo3.def",
         "BBS\r\nSAM\r\nSYSOP\r\nCOM2\r\n38400 BAUD,N,8,1\r\n 0\r\nPAT\r\nCALLER\r\nTOWN\r\n1\r\n50\r\n45\r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        Started run = start("", "", "", "MISSING.SYS", [&] {
            std::string ini = platform::env_value("KESTREL");
            std::string sub = ini.substr(0, ini.rfind('/')) + "/node1";
            std::filesystem::create_directories(sub + "/temp");
            path = sub + "/temp/" + c.name;
            write(path, c.text);
            fake::set_command_line("drop=" + path);
        });
        EXPECT_EQ(run.exit_code, -1);
        EXPECT_EQ(Door.FirstName, "Pat");
        EXPECT_EQ(Door.TimeLimit, 45);
        EXPECT_EQ(Door.LocalMode, 0);
        EXPECT_EQ(Door.DropDir, path.substr(0, path.rfind('/')));
        EXPECT_TRUE(fake::line_open());
    }

    // NODE= still chooses the node's settings: node 2 has no NODE2= path
    // but a locked speed.
    std::string drop;
    Started run = start("NODE2 LOCK=LOCKED\r\nNODE2 BAUD=57600\r\n", "", "", "MISSING.SYS", [&] {
        std::string ini = platform::env_value("KESTREL");
        drop = ini.substr(0, ini.rfind('/')) + "/DOOR.SYS";
        write(drop, door_sys({{4, "2"}}));
        fake::set_command_line("NODE=2 DROP=" + drop);
    });
    EXPECT_EQ(run.exit_code, -1);
    EXPECT_EQ(Door.NodeNum, 2);
    EXPECT_EQ(fake::last_open().speed, 57600);
    EXPECT_EQ(fake::last_open().flow, 2);

    // A file DROP= names that is not there is told as DROP='s.
    run = start("", door_sys(), "DROP=/nowhere/DOOR.SYS");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(fake::window_text().find("Could Not Read /nowhere/DOOR.SYS"), std::string::npos);
    EXPECT_NE(fake::window_text().find("Please check DROP=/nowhere/DOOR.SYS on the door's command line."),
              std::string::npos);
    run = start("", door_sys(), "DROP=/nowhere/XTRN.DAT");
    EXPECT_EQ(fake::exit_note(),
              "/nowhere/XTRN.DAT is no drop file this door reads: it reads DOOR.SYS, DOOR32.SYS, SFDOORS.DAT, "
              "CHAIN.TXT, DORINFOn.DEF, CALLINFO.BBS and PCBOARD.SYS.\n");
    EXPECT_NE(fake::window_text().find("Please check DROP=/nowhere/XTRN.DAT on the door's command line."),
              std::string::npos);
}

TEST(Initdoor, TheNodesCharsetReachesTheLine) {
    // The door sends code page 437 whatever the node's set; the line turns
    // it. A RIP terminal always gets code page 437. AUTO asks with the
    // terminal test's questions, and the second cursor report tells.
    const std::string asked = "\r\n\x1b[!\b \b\b \b\b \b\x1b[6n\b \b\b \b\b \b\r\x1b[K\xC3\xA4\x1b[6n\r  \r";
    struct {
        std::string name;
        std::string ini;
        std::string drop;
        std::string answer;  // the terminal's
        platform::Charset charset;
    } cases[] = {
        {"no CHARSET=", "", door32_sys(), "", platform::Charset::kCp437},
        {"UTF8", "NODE1 CHARSET=UTF8\r\n", door32_sys(), "", platform::Charset::kUtf8},
        {"CHARSET= of another node", "NODE2 CHARSET=UTF8\r\n", door32_sys(), "", platform::Charset::kCp437},
        {"a RIP caller", "NODE1 CHARSET=UTF8\r\n", door32_sys({{10, "3"}}), "", platform::Charset::kCp437},
        {"AUTO, a UTF-8 terminal", "detect rip/ansi=ON\r\nNODE1 CHARSET=AUTO\r\n", door32_sys(), "\x1b[1;1R\x1b[1;2R",
         platform::Charset::kUtf8},
        {"AUTO, a single-byte terminal", "detect rip/ansi=ON\r\nNODE1 CHARSET=AUTO\r\n", door32_sys(),
         "\x1b[1;1R\x1b[1;3R", platform::Charset::kCp437},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Started run = start(c.ini, c.drop, "", "door32.sys", [&] {
            if (!c.answer.empty()) fake::caller_type(c.answer, 30);
        });
        EXPECT_EQ(run.exit_code, -1);
        EXPECT_EQ(fake::line_charset(), c.charset);
        if (!c.answer.empty()) {
            EXPECT_EQ(fake::sent().substr(0, asked.size()), asked);
        }
    }

    // Both ways on a UTF-8 line: a full block goes as U+2588, the caller's
    // "a" with two dots comes back as 0x84.
    start("NODE1 CHARSET=UTF8\r\n", door32_sys(), "", "door32.sys");
    fake::wire().clear();
    platform::COMPUTS("\xDB!");
    EXPECT_EQ(fake::wire(), "\xE2\x96\x88!");
    fake::caller_type("\xC3\xA4x");
    EXPECT_EQ(platform::COMGETC(), 0x84);
    EXPECT_EQ(platform::COMGETC(), 'x');
}

// A node whose line is standard input and output: a drop file that says
// the call is local (COM0:, DOOR32.SYS comm type 0, a CHAIN.TXT cut before
// its port) is a board that runs its doors on standard input and output,
// and the caller plays there.
TEST(Initdoor, ANodeOnStandardInputAndOutputWinsOverALocalDropFile) {
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "fixtures" / "CHAIN.TXT", std::ios::binary);
    std::string chain, line;
    for (int n = 0; n < 20 && std::getline(in, line); ++n) chain += line + "\n";
    struct {
        const char* what;
        std::string drop, name, ini, words;
        int16_t local;
    } cases[] = {
        {"DOOR.SYS COM0:", door_sys({{1, "COM0:"}}), "DOOR.SYS", "NODE1 DEVICE=STDIO\r\n", "", 0},
        {"DOOR32.SYS comm type 0", door32_sys({{1, "0"}, {2, ""}}), "DOOR32.SYS", "NODE1 DEVICE=stdio\r\n", "", 0},
        {"CHAIN.TXT without its port", chain, "CHAIN.TXT", "NODE1 DEVICE=STDIO\r\n", "", 0},
        {"DEVICE=STDIO on the command line", door_sys({{1, "COM0:"}}), "DOOR.SYS", "", "DEVICE=STDIO", 0},
        // The sysop's own local runs stay his.
        {"the LOCAL word", door_sys({{1, "COM0:"}}), "DOOR.SYS", "NODE1 DEVICE=STDIO\r\n", "LOCAL", 1},
        {"another node's line", door_sys({{1, "COM0:"}}), "DOOR.SYS", "NODE2 DEVICE=STDIO\r\n", "", 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Started run = start(c.ini, c.drop, c.words, c.name);
        EXPECT_EQ(run.exit_code, -1);
        EXPECT_EQ(Door.LocalMode, c.local);
        EXPECT_EQ(fake::line_open(), c.local == 0);
        if (c.local == 0) {
            EXPECT_EQ(door::upper(fake::selected_line()), "STDIO");
            EXPECT_EQ(fake::line_watch(), 1);
        }
    }
}

// A local game with no terminal to play on (a board's daemon, a node
// without one) would wait for ever: it is refused, and ERROR.LOG says why.
TEST(Initdoor, ALocalGameWithoutATerminalIsRefused) {
    fake::ScratchDir cwd;
    std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(cwd.path());
    for (const char* words : {"OFFLINE", "LOCAL"}) {
        SCOPED_TRACE(words);
        std::filesystem::remove(cwd.path() + "/ERROR.LOG");
        Started run = start("", door_sys({{1, "COM0:"}}), words, "DOOR.SYS", [] {
            fake::set_console(false);
            Door.ProgTitle = "The Plumhall";
        });
        EXPECT_EQ(run.exit_code, 0);
        std::ifstream in(cwd.path() + "/ERROR.LOG", std::ios::binary);
        std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(log,
                  "05-05-1996 10:00:00 The Plumhall node 1: A local game needs the sysop's terminal, and this run has "
                  "none.\r\n");
    }
    std::filesystem::current_path(home);
}

// A DROP= path with control bytes in it (a line break that would forge a
// record, an ESC that would drive the sysop's terminal) reaches ERROR.LOG
// as the glyphs of those bytes, on one line.
TEST(Initdoor, ControlBytesInAPathAreHarmlessInTheErrorLog) {
    fake::ScratchDir cwd;
    std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(cwd.path());
    Started run = start("NODE1 DEVICE=STDIO\r\n", "", "DROP=/no/x\x1b[2J\r\n01-01\x7f/DOOR.SYS", "DOOR.SYS", [] {
        fake::set_console(false);
        Door.ProgTitle = "The Plumhall";
    });
    std::filesystem::current_path(home);
    EXPECT_EQ(run.exit_code, 0);
    std::ifstream in(cwd.path() + "/ERROR.LOG", std::ios::binary);
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(
        log,
        "05-05-1996 10:00:00 The Plumhall node 1: Could Not Read /no/x\u2190[2J\u266a\u25d901-01\u2302/DOOR.SYS\r\n");
}

// CHARSET=AUTO with the terminal test off: the drop file says the caller
// speaks ANSI, so the door still asks whether his terminal takes UTF-8;
// one whose drop file says plain text is not asked.
TEST(Initdoor, AutoAsksWithTheTerminalTestOff) {
    const std::string asked = "\r\x1b[K\xC3\xA4\x1b[6n\r  \r";
    struct {
        const char* what;
        std::string drop, answer;
        platform::Charset charset;
        bool asks;
    } cases[] = {
        {"a UTF-8 terminal", door32_sys(), "\x1b[1;2R", platform::Charset::kUtf8, true},
        {"a single-byte terminal", door32_sys(), "\x1b[1;3R", platform::Charset::kCp437, true},
        {"no answer", door32_sys(), "", platform::Charset::kCp437, true},
        {"plain text in the drop file", door32_sys({{10, "0"}}), "\x1b[1;2R", platform::Charset::kCp437, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Started run = start("NODE1 CHARSET=AUTO\r\n", c.drop, "", "door32.sys", [&] {
            if (!c.answer.empty()) fake::caller_type(c.answer, 100);
        });
        EXPECT_EQ(run.exit_code, -1);
        EXPECT_EQ(fake::line_charset(), c.charset);
        EXPECT_EQ(fake::sent().starts_with(asked), c.asks) << fake::sent();
    }
}
