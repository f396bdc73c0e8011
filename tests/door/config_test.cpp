// KESTREL.INI, the KESTREL variable and the command line.
#include "door/config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "door/door.h"
#include "fake/fake_platform.h"
#include "fake/scratch_dir.h"
#include "fake/screen_text.h"
#include "terminal/screen.h"

using namespace door;

namespace {

class Kestrel : public testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        Door = {};
        door::Config = {};
        gapputs_reset();
        terminal::scr_view(1, 23);
        Door.LocalMode = 1;
        Door.CrLf = "\r\n";
        dir = scratch.path();
        ASSERT_FALSE(dir.empty());
    }

    std::string write(const std::string& name, const std::string& text) { return scratch.write(name, text); }

    // The whole finding and reading, as the start-up runs it; the exit code
    // when the program ended, else -1.
    int start(const std::string& words = "") {
        fake::set_command_line(words);
        try {
            read_environment();
            find_config();
            read_config();
            check_bbs_name();
        } catch (const fake::ProgramExit& e) {
            return e.code;
        }
        return -1;
    }

    // A configuration as the set-up program writes it, for a start on node 1.
    int start_ini(const std::string& ini, const std::string& words = "") {
        fake::set_env("KESTREL", write("KESTREL.INI", ini));
        return start(words);
    }

    fake::ScratchDir scratch;
    std::string dir;
};

// Lines as the set-up program writes them: the BBS, two nodes, a port table.
const std::string kIni =
    "; Kestrel configuration\r\n"
    "BBS NAME=The Velvet Lamp\r\n"
    "BBS TYPE=GAP\r\n"
    "BBS DATA=DOOR.SYS\r\n"
    "NODES=11\r\n"
    "detect rip/ansi=Off\r\n"
    "NODE1=/bbs/Node1/door.sys\r\n"
    "NODE1 COMPORT=2\r\n"
    "NODE1 BAUD=38400\r\n"
    "NODE1 LOCK=Locked\r\n"
    "NODE1 FOSSIL=on\r\n"
    "NODE1 CTS/RTS=off\r\n"
    "NODE11=/bbs/node11/DOOR.SYS\r\n"
    "NODE11 COMPORT=4\r\n"
    "NODE2=/bbs/node2/DOOR.SYS\r\n"
    "NODE2 COMPORT=3\r\n"
    "comport1 IRQ=4\r\n"
    "comport1 BASE=3f8\r\n"
    "comport2 IRQ=3\r\n"
    "comport2 BASE=2f8\r\n"
    "comport3 IRQ=11\r\n"
    "comport3 BASE=e000\r\n";

}  // namespace

TEST(Inivalue, TakesTheRestOfTheLine) {
    struct {
        std::string line, key, value;
    } cases[] = {
        {"BBS NAME=The Lamp", "BBS NAME=", "The Lamp"},
        {"bbs name=lower case key", "BBS NAME=", "lower case key"},
        {"BBS NAME=  Two Blanks  ", "BBS NAME=", "  Two Blanks"},
        {"xx BBS NAME=Anywhere", "BBS NAME=", "Anywhere"},
        {"BBS NAME=Cut\rhere", "BBS NAME=", "Cut"},
        {"BBS NAME=A BBS NAME=B", "BBS NAME=", "A BBS NAME=B"},  // the first occurrence
        {"REM BBS NAME=Remark", "BBS NAME=", "(unchanged)"},
        {"REM", "REM", ""},  // three letters are no remark
        {"Remote BBS NAME=X", "BBS NAME=", "(unchanged)"},
        {"; BBS NAME=Put Away", "BBS NAME=", "(unchanged)"},
        {"  # BBS NAME=Put Away", "BBS NAME=", "(unchanged)"},
        {"\t;BBS NAME=Put Away", "BBS NAME=", "(unchanged)"},
        {"BBS NAME=A;B#C", "BBS NAME=", "A;B#C"},  // only a first character makes a remark
        {"BBS TYPE=GAP", "BBS NAME=", "(unchanged)"},
        {"", "BBS NAME=", "(unchanged)"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        Cp437 value = "(unchanged)";
        INIVALUE(c.line, c.key, value);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(Kestrel, ReadsTheBbsTheNodeAndThePorts) {
    ASSERT_EQ(start_ini(kIni), -1);
    EXPECT_EQ(Door.BbsName, "The Velvet Lamp");
    EXPECT_EQ(Door.BbsType, "GAP");
    EXPECT_EQ(Door.NodeCount, 11);
    EXPECT_EQ(Door.NodeNum, 1);
    EXPECT_EQ(door::Config.DetectSetting, "Off");
    ASSERT_EQ(door::Config.NodeTable.size(), 12u);
    // Node 1 alone is filled; "NODE1 COMPORT=" and "NODE11=" are not its path.
    NodeSettings node = node_settings(1);
    EXPECT_EQ(node.DATA, "/bbs/Node1/door.sys");
    EXPECT_EQ(node.COMPORT, "2");
    EXPECT_EQ(node.BAUD, "38400");
    EXPECT_EQ(node.LOCK, "LOCKED");
    EXPECT_EQ(node.LockText, "Locked");
    EXPECT_EQ(node.FOSSIL, "ON");
    EXPECT_EQ(node.CTSRTS, "OFF");
    EXPECT_EQ(node_settings(11).DATA, "");
    EXPECT_EQ(node_settings(2).COMPORT, "");
    EXPECT_EQ(node_settings(12).DATA, "");
    EXPECT_EQ(node_settings(-1).DATA, "");
    // Port 1's base as written, the others in capitals.
    EXPECT_EQ(port_settings(1).IRQ, "4");
    EXPECT_EQ(port_settings(1).BASE, "3f8");
    EXPECT_EQ(port_settings(2).BASE, "2F8");
    EXPECT_EQ(port_settings(3).IRQ, "11");
    EXPECT_EQ(port_settings(3).BASE, "E000");
    EXPECT_EQ(port_settings(4).IRQ, "");
    EXPECT_EQ(port_settings(0).IRQ, "");
    EXPECT_EQ(port_settings(33).IRQ, "");
}

TEST_F(Kestrel, TheNodeOfTheCommandLine) {
    struct {
        std::string words;
        int16_t node;
        std::string data, comport;
    } cases[] = {
        {"NODE=2", 2, "/bbs/node2/DOOR.SYS", "3"},
        {"node=11 local", 11, "/bbs/node11/DOOR.SYS", "4"},
        {"", 1, "/bbs/Node1/door.sys", "2"},
        {"NODE=12", 12, "", ""},  // beyond NODES=: no settings, no failure here
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.words);
        door::Config = {};
        Door = {};
        ASSERT_EQ(start_ini(kIni, c.words), -1);
        EXPECT_EQ(Door.NodeNum, c.node);
        EXPECT_EQ(node_settings(c.node).DATA, c.data);
        EXPECT_EQ(node_settings(c.node).COMPORT, c.comport);
        if (c.node != 1) {
            EXPECT_EQ(node_settings(1).DATA, "");
        }
    }
}

TEST_F(Kestrel, OrderOfLines) {
    struct {
        std::string name, ini;
        std::string bbs, type, data;
        int16_t nodes;
    } cases[] = {
        {"node key before NODES=", "NODE1=/early\r\nBBS NAME=A\r\nNODES=2\r\n", "A", "", "/early", 2},
        {"first NODES= counts, last BBS NAME= wins", "BBS NAME=A\r\nNODES=2\r\nNODE1=/x\r\nNODES=5\r\nBBS NAME=B\r\n",
         "B", "", "/x", 2},
        {"an empty NODES= is not yet the first", "BBS NAME=A\r\nNODES=\r\nNODES=3\r\nNODE1=/y\r\n", "A", "", "/y", 3},
        {"LOCAL stays", "BBS NAME=A\r\nBBS TYPE=LOCAL\r\nBBS TYPE=RA\r\n", "A", "LOCAL", "", 0},
        {"without NODES= no node is configured", "BBS NAME=A\r\nNODE1=/z\r\n", "A", "", "", 0},
        {"REM lines carry nothing", "BBS NAME=A\r\nREM BBS NAME=B\r\nNODES=1\r\nrem NODE1=/r\r\n", "A", "", "", 1},
        {"LF alone and a last line without one", "BBS TYPE=RA\nNODES=1\nBBS NAME=A", "A", "RA", "", 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        door::Config = {};
        Door = {};
        ASSERT_EQ(start_ini(c.ini), -1);
        EXPECT_EQ(Door.BbsName, c.bbs);
        EXPECT_EQ(Door.BbsType, c.type);
        EXPECT_EQ(Door.NodeCount, c.nodes);
        EXPECT_EQ(node_settings(1).DATA, c.data);
    }
}

TEST_F(Kestrel, KeysCountWhereverTheyStand) {
    // Port 2 in capitals ends the table after port 1; the lines after the
    // table are read like any other, so a node appended at the end of the
    // file, and the name after the table, are found.
    std::string ini =
        "NODES=1\r\ncomport1 IRQ=4\r\ncomport1 BASE=3F8\r\nCOMPORT2 IRQ=3\r\nCOMPORT2 BASE=2f8\r\n"
        "BBS NAME=After The Table\r\nNODE1=/late\r\nNODE1 DEVICE=STDIO\r\nSYSOP SHELL=on\r\n";
    EXPECT_EQ(start_ini(ini), -1);
    EXPECT_EQ(port_settings(1).IRQ, "4");
    EXPECT_EQ(port_settings(2).IRQ, "");
    EXPECT_EQ(Door.BbsName, "After The Table");
    EXPECT_EQ(node_settings(1).DATA, "/late");
    EXPECT_EQ(node_device(1), "STDIO");
    EXPECT_TRUE(door::Config.SysopShell);

    // A table that runs to the end of the file, its last BASE line missing.
    door::Config = {};
    Door = {};
    EXPECT_EQ(start_ini("BBS NAME=A\r\ncomport1 IRQ=5\r\ncomport1 BASE=3E8\r\ncomport2 IRQ=7"), -1);
    EXPECT_EQ(port_settings(1).BASE, "3E8");
    EXPECT_EQ(port_settings(2).IRQ, "7");
    EXPECT_EQ(port_settings(2).BASE, "");
    EXPECT_FALSE(door::Config.SysopShell);  // off unless turned on
}

// A setting copied from a forum with its remark sign is put away, and the
// door's own keys count only at the start of their line; the keys of the
// original file are still found anywhere in theirs.
TEST_F(Kestrel, RemarksAndTheDoorsOwnKeys) {
    struct {
        std::string line;
        bool shell;
        std::string device, spy;
    } cases[] = {
        {"SYSOP SHELL=ON", true, "", ""},           {"   sysop shell=on", true, "", ""},
        {"; SYSOP SHELL=ON", false, "", ""},        {"# SYSOP SHELL=ON", false, "", ""},
        {"  ;SYSOP SHELL=ON", false, "", ""},       {"REM SYSOP SHELL=ON", false, "", ""},
        {"NOSYSOP SHELL=ON", false, "", ""},        {"BBS TYPE=RA SYSOP SHELL=ON", false, "", ""},
        {"NODE1 DEVICE=STDIO", false, "STDIO", ""}, {"  NODE1 DEVICE=STDIO", false, "STDIO", ""},
        {"; NODE1 DEVICE=STDIO", false, "", ""},    {"#NODE1 DEVICE=STDIO", false, "", ""},
        {"XNODE1 DEVICE=STDIO", false, "", ""},     {"SPY DIR=/srv/spy", false, "", "/srv/spy"},
        {"# SPY DIR=/srv/spy", false, "", ""},      {"OLD SPY DIR=/srv/spy", false, "", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        door::Config = {};
        Door = {};
        ASSERT_EQ(start_ini("BBS NAME=A\r\nNODES=1\r\n" + c.line + "\r\n"), -1);
        EXPECT_EQ(door::Config.SysopShell, c.shell);
        EXPECT_EQ(node_device(1), c.device);
        EXPECT_EQ(door::Config.SpyDir, c.spy);
    }
    // The original keys: a remark sign puts them away too, a word before
    // them does not.
    door::Config = {};
    Door = {};
    ASSERT_EQ(start_ini("BBS NAME=A\r\n; BBS NAME=B\r\nNODES=1\r\nmy NODE1=/drop/DOOR.SYS\r\n# NODES=4\r\n"), -1);
    EXPECT_EQ(Door.BbsName, "A");
    EXPECT_EQ(Door.NodeCount, 1);
    EXPECT_EQ(node_settings(1).DATA, "/drop/DOOR.SYS");
}

TEST_F(Kestrel, EveryNodeKeepsItsDevice) {
    // A drop file may name another node than the command line: its line is
    // found all the same. "NODE1 DEVICE=" is not node 11's.
    ASSERT_EQ(start_ini("BBS NAME=A\r\nNODES=12\r\nNODE1 DEVICE=/dev/pts/7  \r\nnode11 device=STDIO\r\n"
                        "REM NODE2 DEVICE=/dev/ttyS9\r\nNODE3 DEVICE=\r\n"),
              -1);
    EXPECT_EQ(node_device(1), "/dev/pts/7");
    EXPECT_EQ(node_device(11), "STDIO");
    EXPECT_EQ(node_device(2), "");
    EXPECT_EQ(node_device(3), "");
    EXPECT_EQ(node_device(4), "");
}

TEST_F(Kestrel, PathsFromTheCommandLineKeepTheirCase) {
    std::filesystem::create_directories(dir + "/Other");
    std::string main_ini = write("Kestrel.ini", "BBS NAME=Main\r\nNODES=3\r\nNODE3=/n3\r\n");
    std::string other_ini = write("Other/Alt.INI", "BBS NAME=Alternative\r\n");
    fake::set_env("KESTREL", "/nowhere/KESTREL.INI");

    // INI= replaces the variable's path; NODE= after it still counts.
    ASSERT_EQ(start("INI=" + main_ini + " NODE=3"), -1);
    EXPECT_EQ(Door.IniPath, main_ini);
    EXPECT_EQ(Door.HomeDir, dir + "/");
    EXPECT_EQ(Door.NodeNum, 3);
    EXPECT_EQ(node_settings(3).DATA, "/n3");
    EXPECT_EQ(door::Config.OpenPath, main_ini);

    // ALT= is the file read; IniPath and HomeDir stay those of the main file.
    door::Config = {};
    Door = {};
    ASSERT_EQ(start("ini=" + main_ini + " alt=" + other_ini + " STATUS"), -1);
    EXPECT_EQ(Door.BbsName, "Alternative");
    EXPECT_EQ(Door.IniPath, main_ini);
    EXPECT_EQ(Door.HomeDir, dir + "/");
    EXPECT_EQ(door::Config.OpenPath, other_ini);
}

TEST_F(Kestrel, HomeDirFromTheVariable) {
    struct {
        std::string value, home;
    } cases[] = {
        {"C:\\Kestrel\\KESTREL.INI", "C:\\Kestrel\\"},
        {"/bbs/Doors/kestrel.ini", "/bbs/Doors/"},
        {"KESTREL.INI", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.value);
        Door = {};
        fake::set_env("KESTREL", c.value);
        fake::set_command_line("");
        read_environment();
        EXPECT_EQ(Door.IniPath, c.value);
        try {
            find_config();  // the file is not there: it ends the start
        } catch (const fake::ProgramExit&) {
        }
        EXPECT_EQ(Door.HomeDir, c.home);
    }
}

TEST_F(Kestrel, TheFileIsFoundWhateverTheCaseOfItsName) {
    write("kestrel.ini", "BBS NAME=Lower\r\n");
    fake::set_env("KESTREL", dir + "/KESTREL.INI");
    EXPECT_EQ(start(), -1);
    EXPECT_EQ(Door.BbsName, "Lower");
}

TEST_F(Kestrel, FailuresEndTheStartWithAMessage) {
    struct {
        std::string name, env, words;
        bool write_ini;
        std::string screen;
    } cases[] = {
        {"no variable", "", "", false, "KESTREL Environment Variable Not Found! Check SET KESTREL Statement."},
        {"no file", "/nowhere/KESTREL.INI", "", false,
         "/nowhere/KESTREL.INI not found!\n"
         "Please run KESTRSET.EXE to create a KESTREL.INI file."},
        {"ALT= without a path reads the main file", "(ini)", "ALT= NODE=1", true,
         "BBS Name Not found! Please use KESTRSET.EXE to set up your system!"},
        {"no BBS name", "(ini)", "", true, "BBS Name Not found! Please use KESTRSET.EXE to set up your system!"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake::reset();
        terminal::scr_view(1, 23);
        terminal::scr_write("old text on the screen");
        Door = {};
        Door.LocalMode = 1;
        door::Config = {};
        std::string env = c.env;
        if (c.write_ini) env = write("KESTREL.INI", "BBS TYPE=GAP\r\nNODES=1\r\n");
        fake::set_env("KESTREL", env);
        int64_t before = fake::now_ms();
        EXPECT_EQ(start(c.words), 0);
        EXPECT_EQ(fake::window_text(), c.screen);
        EXPECT_EQ(fake::beeps(), 1);
        EXPECT_GE(fake::now_ms() - before, 2900);  // the three-second pause
        EXPECT_EQ(fake::sent(), "");
    }
    // The variable's message stands on row 3, after two empty lines.
    fake::reset();
    fake::set_env("KESTREL", "");
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(fake::row(3), "KESTREL Environment Variable Not Found! Check SET KESTREL Statement.");
}

TEST(CommandLine, WordsAreWholeWords) {
    struct {
        std::string line, word;
        bool has;
    } cases[] = {
        {"INI=/usr/local/etc/plumhall/KESTREL.INI", "LOCAL", false},
        {"INI=/doors/Detect/KESTREL.INI NODE=2", "DETECT", false},
        {"NODE=2 local", "LOCAL", true},
        {"OFFLINE", "LOCAL", false},
        {"STATUSBAR", "STATUS", false},
        {"color off", "COLOR OFF", true},
        {"COLOR   OFF FX=OFF", "COLOR OFF", true},
        {"COLOR", "COLOR OFF", false},
        {"OFF COLOR", "COLOR OFF", false},
        {"COLOR=OFF", "COLOR OFF", false},
        {"FX=OFF", "FX=OFF", true},
        {"DATA=PCBOARD.SYS", "DATA=PCBOARD.SYS", true},
        {"DATA=PCBOARD.SYS.OLD", "DATA=PCBOARD.SYS", false},
        {"", "LOCAL", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line + " / " + c.word);
        fake::set_command_line(c.line);
        EXPECT_EQ(command_has(c.word), c.has);
    }
    fake::set_command_line("  ini=/Path/K.INI node=3 XALT=/x ALT=");
    EXPECT_EQ(command_value("INI="), "/Path/K.INI");
    EXPECT_EQ(command_value("NODE="), "3");
    EXPECT_EQ(command_value("ALT="), "");
    EXPECT_EQ(command_value("DATA="), std::nullopt);
}

TEST_F(Kestrel, IniAloneIsEnough) {
    std::string ini = write("Board.INI", "BBS NAME=Only INI\r\n");
    fake::set_env("KESTREL", "");
    ASSERT_EQ(start("INI=" + ini), -1);
    EXPECT_EQ(Door.BbsName, "Only INI");
    EXPECT_EQ(Door.IniPath, ini);
    EXPECT_EQ(Door.HomeDir, dir + "/");
}

TEST_F(Kestrel, AConfigurationMustBeAFile) {
    // A FIFO would block the start for ever and a device would be read
    // without end: each is refused with why, as is a huge file.
    std::string fifo = dir + "/fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string huge = write("huge.ini", "BBS NAME=Huge\r\n" + std::string(2 << 20, ' '));
    struct {
        std::string path, shown;
    } cases[] = {
        {fifo, fifo + " cannot be read: it is not a regular file."},
        {"/dev/zero", "/dev/zero cannot be read: it is not a regular file."},
        {huge, huge + " cannot be read: it is larger than 1024 KB."},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        fake::reset();
        Door = {};
        Door.LocalMode = 1;
        door::Config = {};
        fake::set_env("KESTREL", c.path);
        EXPECT_EQ(start(), 0);
        EXPECT_EQ(fake::row(1), c.shown);
        EXPECT_EQ(fake::exit_note(), c.shown + "\n");
    }
}

TEST_F(Kestrel, EveryNodeKeepsItsCharset) {
    // Read for every node, as DEVICE= is; a word the door does not know,
    // and a node without the key, are code page 437.
    ASSERT_EQ(start_ini("BBS NAME=A\r\nNODES=12\r\nNODE1 CHARSET=UTF8\r\nnode11 charset=auto  \r\n"
                        "NODE2 CHARSET=utf-8\r\nNODE3 CHARSET=LATIN1\r\nREM NODE4 CHARSET=UTF8\r\n"),
              -1);
    struct {
        int node;
        NodeCharset charset;
    } cases[] = {{1, NodeCharset::kUtf8},  {11, NodeCharset::kAuto}, {2, NodeCharset::kUtf8},
                 {3, NodeCharset::kCp437}, {4, NodeCharset::kCp437}, {5, NodeCharset::kCp437}};
    for (auto [node, charset] : cases) {
        SCOPED_TRACE(node);
        EXPECT_EQ(node_charset(node), charset);
    }
}

// INACTIVITY= gives a silent caller 1 to 1440 minutes; no key, or any other
// value, keeps five.
TEST_F(Kestrel, InactivityMinutesFromTheFile) {
    struct {
        std::string line;
        int minutes;
    } cases[] = {
        {"", 5},
        {"INACTIVITY=1\r\n", 1},
        {"INACTIVITY=1440\r\n", 1440},
        {"inactivity=12\r\n", 12},
        {"INACTIVITY=  15 mins\r\n", 15},
        {"INACTIVITY=0\r\n", 5},
        {"INACTIVITY=1441\r\n", 5},
        {"INACTIVITY=-10\r\n", 5},
        {"INACTIVITY=never\r\n", 5},
        {"INACTIVITY=\r\n", 5},
        {"REM INACTIVITY=30\r\n", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        door::Config = {};
        Door = {};
        ASSERT_EQ(start_ini("BBS NAME=A\r\nNODES=1\r\n" + c.line), -1);
        EXPECT_EQ(door::Config.InactivityMinutes, c.minutes);
    }
}
