// The drop-file readers, each against files as BBS software writes them.
#include "door/dropfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "door/config.h"
#include "door/door.h"
#include "fake/fake_platform.h"
#include "fake/scratch_dir.h"
#include "fake/screen_text.h"
#include "terminal/screen.h"

using namespace door;

namespace {

using Changes = std::vector<std::pair<int, std::string>>;

std::string fixture(const std::string& name) {
    std::string dir = std::filesystem::path(__FILE__).parent_path() / "fixtures";
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

// A fixture's lines (its CR LF ends removed), with some changed; a line
// beyond the end is added, blank lines filling the gap.
std::vector<std::string> fixture_lines(const std::string& name, const Changes& changes = {}) {
    std::vector<std::string> lines;
    std::string text = fixture(name);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    for (auto& [n, line] : changes) {
        if (lines.size() < static_cast<size_t>(n)) lines.resize(static_cast<size_t>(n));
        lines[static_cast<size_t>(n - 1)] = line;
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines, size_t count = SIZE_MAX, const std::string& end = "\r\n") {
    std::string out;
    for (size_t i = 0; i < lines.size() && i < count; ++i) out += lines[i] + end;
    return out;
}

class Drop : public testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        Door = {};
        door::Config = {};
        terminal::scr_view(1, 23);
        dir = scratch.path();
        ASSERT_FALSE(dir.empty());
    }

    std::string write(const std::string& name, const std::string& text) { return scratch.write(name, text); }

    // A fresh record, then the reader on the text written as name.
    int16_t read(int16_t (*reader)(std::string_view), const std::string& name, const std::string& text) {
        Door = {};
        return reader(write(name, text));
    }

    fake::ScratchDir scratch;
    std::string dir;
};

// ---- DOOR.SYS ----

TEST_F(Drop, DoorSysFieldByField) {
    // The file's name in small letters is found all the same.
    write("door.sys", fixture("DOOR.SYS"));
    Door.CurRoutine = "initialize";
    ASSERT_EQ(RDDOORSY(dir + "/DOOR.SYS"), 0);
    EXPECT_EQ(Door.CurRoutine, "initialize");  // the reader gives its caller's name back
    EXPECT_EQ(Door.ComPort, 2);                // 1
    EXPECT_EQ(Door.ConnectBps, 38400);         // 2
    EXPECT_EQ(Door.NodeNum, 3);                // 4
    EXPECT_EQ(Door.DteText, "19200");          // 5
    EXPECT_EQ(Door.PortBps, 19200);
    EXPECT_EQ(Door.ScreenOn, 1);                // 6
    EXPECT_EQ(Door.PrinterOn, 0);               // 7
    EXPECT_EQ(Door.PageBell, 1);                // 8
    EXPECT_EQ(Door.CallerAlarm, 0);             // 9
    EXPECT_EQ(Door.UserName, "JOHN Q CALLER");  // 10
    EXPECT_EQ(Door.FirstName, "John");
    EXPECT_EQ(Door.LastName, "Q Caller");
    EXPECT_EQ(Door.UserCity, "Springfield, IL");  // 11
    EXPECT_EQ(Door.HomePhone, "217-555-1212");    // 12
    EXPECT_EQ(Door.DataPhone, "217-555-3434");    // 13
    EXPECT_EQ(Door.UserPassword, "SECRET");       // 14
    EXPECT_EQ(Door.SecLevel, 50);                 // 15
    EXPECT_EQ(Door.TimesOn, 123);                 // 16
    EXPECT_EQ(Door.LastDate, "05/04/96");         // 17
    EXPECT_EQ(Door.SecondsLeft, 5400);            // 18
    EXPECT_EQ(Door.TimeLimit, 90);                // 19
    EXPECT_EQ(Door.GraphMode, 1);                 // 20
    EXPECT_EQ(Door.RipActive, "");
    EXPECT_EQ(Door.PageLength, 24);               // 21
    EXPECT_EQ(Door.ExpertMode, 0);                // 22
    EXPECT_EQ(Door.Conferences, "1,2,3");         // 23
    EXPECT_EQ(Door.ConfExited, "1");              // 24
    EXPECT_EQ(Door.SubDate, "12/31/99");          // 25
    EXPECT_EQ(Door.UserRecord, 42);               // 26
    EXPECT_EQ(Door.Protocol, "Z");                // 27
    EXPECT_EQ(Door.Uploads, 7);                   // 28
    EXPECT_EQ(Door.Downloads, 21);                // 29
    EXPECT_EQ(Door.TodayKb, 1024);                // 30
    EXPECT_EQ(Door.DailyKbMax, 8192);             // 31
    EXPECT_EQ(Door.BirthDate, "06/15/70");        // 32
    EXPECT_EQ(Door.MainDir, "/sbbs/");            // 33
    EXPECT_EQ(Door.GenDir, "/sbbs/gen/");         // 34
    EXPECT_EQ(Door.SysopName, "Sam Sysop");       // 35
    EXPECT_EQ(Door.UserAlias, "Johnny");          // 36
    EXPECT_EQ(Door.EventTime, "00:00");           // 37
    EXPECT_EQ(Door.ErrCorrect, "Y");              // 38
    EXPECT_EQ(Door.AnsiInNg, "N");                // 39
    EXPECT_EQ(Door.RecLocking, "N");              // 40
    EXPECT_EQ(Door.TextColor, 7);                 // 41
    EXPECT_EQ(Door.TimeCredit, 5);                // 42
    EXPECT_EQ(Door.ScanDate, "05/01/96");         // 43
    EXPECT_EQ(Door.CallTime, "14:30");            // 44
    EXPECT_EQ(Door.LastCallTime, "14:00");        // 45
    EXPECT_EQ(Door.MaxFiles, 999);                // 46
    EXPECT_EQ(Door.FilesToday, 3);                // 47
    EXPECT_EQ(Door.UploadKb, 2048);               // 48
    EXPECT_EQ(Door.DownloadKb, 4096);             // 49
    EXPECT_EQ(Door.UserComment, "Likes zmodem");  // 50
    EXPECT_EQ(Door.DoorsOpened, 5);               // 51
    EXPECT_EQ(Door.MsgsLeft, 17);                 // 52
    EXPECT_EQ(Door.LocalMode, 0);
}

TEST_F(Drop, DoorSysPortAndSpeeds) {
    struct {
        std::string line1, line5;
        int16_t port, local;
        int32_t port_bps;
        std::string dte;
    } cases[] = {
        {"COM0:", "N", 0, 1, 38400, "N"},     // a local run
        {"   COM2:", "N", 2, 0, 38400, "N"},  // leading blanks
        {"COM1:", "  Y", 1, 0, 0, "Y"},       // the port's speed is left alone
        {"COM4", "57600", 4, 0, 57600, "57600"}, {"COM", "fast", 0, 1, 0, "fast"}, {"", "", 0, 1, 0, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line1 + " / " + c.line5);
        ASSERT_EQ(read(RDDOORSY, "DOOR.SYS", joined(fixture_lines("DOOR.SYS", {{1, c.line1}, {5, c.line5}}))), 0);
        EXPECT_EQ(Door.ComPort, c.port);
        EXPECT_EQ(Door.LocalMode, c.local);
        EXPECT_EQ(Door.PortBps, c.port_bps);
        EXPECT_EQ(Door.DteText, c.dte);
    }
}

TEST_F(Drop, DoorSysTerminalAndFlags) {
    struct {
        int line;
        std::string text;
        int16_t graph;
        std::string rip;
        int16_t expert, screen;
    } cases[] = {
        {20, "GR", 1, "", 0, 1},     {20, "NG", 0, "", 0, 1},
        {20, "RIP", 1, "RIP", 0, 1}, {20, "NG RIP", 1, "NG RIP", 0, 1},
        {20, "gr", 0, "", 0, 1},     {22, "YES", 1, "", 0, 1},  // expert only for a lone "Y"
        {22, "Y", 1, "", 1, 1},      {6, "YES", 1, "", 0, 1},   // a flag looks at the first letter
        {6, "  Y", 1, "", 0, 1},     {6, "y", 1, "", 0, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ": " + c.text);
        ASSERT_EQ(read(RDDOORSY, "DOOR.SYS", joined(fixture_lines("DOOR.SYS", {{c.line, c.text}}))), 0);
        EXPECT_EQ(Door.GraphMode, c.graph);
        EXPECT_EQ(Door.RipActive, c.rip);
        EXPECT_EQ(Door.ExpertMode, c.expert);
        EXPECT_EQ(Door.ScreenOn, c.screen);
    }
}

TEST_F(Drop, DoorSysNames) {
    struct {
        std::string name, sysop, first, last;
    } cases[] = {
        {"JOHN Q CALLER", "Sam", "John", "Q Caller"},
        {"  pat o'malley  ", "Sam", "Pat", "O'Malley"},
        {"ALEX B CARTER III", "Sam", "Alex", "B Carter III"},
        {"MADONNA", "Sam", "Madonna", ""},
        {"SYSOP", "Sam Sysop  ", "Sam Sysop", ""},  // the sysop's own name from line 35
        {"sysop", "", "Sysop", ""},                 // unless line 35 is empty
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(read(RDDOORSY, "DOOR.SYS", joined(fixture_lines("DOOR.SYS", {{10, c.name}, {35, c.sysop}}))), 0);
        EXPECT_EQ(Door.FirstName, c.first);
        EXPECT_EQ(Door.LastName, c.last);
    }
}

TEST_F(Drop, DoorSysShortAndOddFiles) {
    std::vector<std::string> lines = fixture_lines("DOOR.SYS");

    // 31 lines: what was read stays, the rest keeps its start, no limit on files.
    ASSERT_EQ(read(RDDOORSY, "DOOR.SYS", joined(lines, 31)), 0);
    EXPECT_EQ(Door.DailyKbMax, 8192);
    EXPECT_EQ(Door.MainDir, "");
    EXPECT_EQ(Door.MaxFiles, 99);
    EXPECT_EQ(Door.LocalMode, 0);

    // 46 lines keep line 46, 0 included.
    ASSERT_EQ(read(RDDOORSY, "DOOR.SYS", joined(fixture_lines("DOOR.SYS", {{46, "0"}}), 46)), 0);
    EXPECT_EQ(Door.MaxFiles, 0);
    EXPECT_EQ(Door.FilesToday, 0);

    // An empty file is read: nothing in it, so a local run.
    ASSERT_EQ(read(RDDOORSY, "DOOR.SYS", ""), 0);
    EXPECT_EQ(Door.MaxFiles, 99);
    EXPECT_EQ(Door.LocalMode, 1);

    // LF alone, and both ends mixed in one file.
    ASSERT_EQ(read(RDDOORSY, "DOOR.SYS", joined(lines, SIZE_MAX, "\n")), 0);
    EXPECT_EQ(Door.UserCity, "Springfield, IL");
    EXPECT_EQ(Door.MsgsLeft, 17);
    std::string mixed = joined(lines, 10) + joined(std::vector(lines.begin() + 10, lines.end()), SIZE_MAX, "\n");
    ASSERT_EQ(read(RDDOORSY, "DOOR.SYS", mixed), 0);
    EXPECT_EQ(Door.UserName, "JOHN Q CALLER");
    EXPECT_EQ(Door.UserCity, "Springfield, IL");
    EXPECT_EQ(Door.MsgsLeft, 17);

    // A NUL ends a field's text; a Ctrl-Z ends the file; a line of many
    // kilobytes is taken whole; text where a number belongs gives 0, a
    // number too large for its field the largest it holds.
    Changes odd = {{10, std::string("PAT\0 GARBAGE", 12)},
                   {11, std::string(70000, 'x')},
                   {15, "99999999999"},
                   {19, "lots"},
                   {2, "fast"},
                   {22, std::string("Y\0N", 3)}};
    ASSERT_EQ(read(RDDOORSY, "DOOR.SYS", joined(fixture_lines("DOOR.SYS", odd), 31) + "\x1a\r\n"), 0);
    EXPECT_EQ(Door.UserName, "PAT");
    EXPECT_EQ(Door.FirstName, "Pat");
    EXPECT_EQ(Door.UserCity.size(), 70000u);
    EXPECT_EQ(Door.SecLevel, INT32_MAX);
    EXPECT_EQ(Door.TimeLimit, 0);
    EXPECT_EQ(Door.ConnectBps, 0);
    EXPECT_EQ(Door.ExpertMode, 1);
    EXPECT_EQ(Door.BirthDate, "");  // line 32 is past the end
    EXPECT_EQ(Door.MaxFiles, 99);

    Door = {};
    EXPECT_EQ(RDDOORSY(dir + "/MISSING.SYS"), 1);
    EXPECT_EQ(RDDOORSY(dir), 1);  // a directory is no file
}

TEST_F(Drop, DoorSysFossilPortFromTheConfiguration) {
    door::Config.NodeTable.assign(5, NodeSettings{});
    door::Config.NodeTable[3].COMPORT = "5";
    struct {
        std::string line1;
        int16_t fossil, port;
    } cases[] = {{"COM1:", 1, 5}, {"COM0:", 1, 0}, {"COM1:", 0, 1}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.line1 + " fossil " + std::to_string(c.fossil));
        Door = {};
        Door.FossilMode = c.fossil;
        ASSERT_EQ(RDDOORSY(write("DOOR.SYS", joined(fixture_lines("DOOR.SYS", {{1, c.line1}})))), 0);
        EXPECT_EQ(Door.ComPort, c.port);
    }
    // A node beyond the table has no port: 0.
    Door = {};
    Door.FossilMode = 1;
    ASSERT_EQ(RDDOORSY(write("DOOR.SYS", joined(fixture_lines("DOOR.SYS", {{4, "9"}})))), 0);
    EXPECT_EQ(Door.ComPort, 0);
    EXPECT_EQ(Door.LocalMode, 1);
}

TEST_F(Drop, DoorSysGapLockFileAndRaExitinfo) {
    std::string main_dir = dir + "/gap";
    std::filesystem::create_directories(main_dir);
    std::string door_sys = joined(fixture_lines("DOOR.SYS", {{33, main_dir}}));
    auto gap_nodes = [&] {
        Door = {};
        Door.BbsType = "GAP";
        Door.NodeCount = 4;
        EXPECT_EQ(RDDOORSY(write("DOOR.SYS", door_sys)), 0);
        return Door.NodeCount;
    };
    EXPECT_EQ(gap_nodes(), 1);  // no DUMMYLOK.DAT: a single node
    std::ofstream(main_dir + "/dummylok.dat") << "";
    EXPECT_EQ(gap_nodes(), 4);

    struct {
        std::string exitinfo;
        std::string rip;
    } cases[] = {
        {std::string(2276, '\0') + '\x01', "RIP"},
        {std::string(2276, '\0') + '\x00' + "more", ""},
        {std::string(2000, '\x01'), ""},  // too short to say
        {"(none)", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.exitinfo.size());
        std::filesystem::remove(dir + "/ExitInfo.bbs");
        if (c.exitinfo != "(none)") write("ExitInfo.bbs", c.exitinfo);
        Door = {};
        Door.BbsType = "RA";
        ASSERT_EQ(RDDOORSY(write("DOOR.SYS", door_sys)), 0);
        EXPECT_EQ(Door.RipActive, c.rip);
        // Only an RA system looks at it.
        Door = {};
        Door.BbsType = "GAP";
        ASSERT_EQ(RDDOORSY(write("DOOR.SYS", door_sys)), 0);
        EXPECT_EQ(Door.RipActive, "");
    }
}

// ---- SFDOORS.DAT ----

TEST_F(Drop, SfdoorsFieldByField) {
    Door.SysopName = "Sam";
    ASSERT_EQ(RDSFDOOR(write("sfdoors.dat", fixture("SFDOORS.DAT"))), 0);
    EXPECT_EQ(Door.UserRecord, 12);             // 1
    EXPECT_EQ(Door.UserName, "JOHN Q CALLER");  // 2
    EXPECT_EQ(Door.LastName, "Q caller");
    EXPECT_EQ(Door.UserPassword, "secret");  // 3
    EXPECT_EQ(Door.FirstName, "John");       // 4
    EXPECT_EQ(Door.ConnectBps, 38400);       // 5
    EXPECT_EQ(Door.ComPort, 2);              // 6
    EXPECT_EQ(Door.TimeLimit, 60);           // 7
    EXPECT_EQ(Door.MainDir, "C:\\SF\\");     // 9
    EXPECT_EQ(Door.AnsiInNg, "TRUE");        // 10
    EXPECT_EQ(Door.GraphMode, 1);
    EXPECT_EQ(Door.SecLevel, 50);               // 11
    EXPECT_EQ(Door.Uploads, 3);                 // 12
    EXPECT_EQ(Door.Downloads, 7);               // 13
    EXPECT_EQ(Door.TimeLeft, 45);               // 14
    EXPECT_EQ(Door.SecondsLeft, 2700);          // 15 replaces 8
    EXPECT_EQ(Door.SfLine17, "FALSE");          // 17
    EXPECT_EQ(Door.SfLine18, "FALSE");          // 18
    EXPECT_EQ(Door.DteText, "TRUE");            // 19
    EXPECT_EQ(Door.PortBps, 38400);             // 20: the connect speed
    EXPECT_EQ(Door.ErrCorrect, "TRUE");         // 21
    EXPECT_EQ(Door.Conferences, "1,2");         // 22
    EXPECT_EQ(Door.ConfExited, "1");            // 23
    EXPECT_EQ(Door.NodeNum, 3);                 // 24
    EXPECT_EQ(Door.MaxFiles, 10);               // 25
    EXPECT_EQ(Door.FilesToday, 2);              // 26
    EXPECT_EQ(Door.DailyKbMax, 2048);           // 27
    EXPECT_EQ(Door.TodayKb, 100);               // 28
    EXPECT_EQ(Door.UploadKb, 500);              // 29
    EXPECT_EQ(Door.DownloadKb, 900);            // 30
    EXPECT_EQ(Door.HomePhone, "217-555-1212");  // 31
    EXPECT_EQ(Door.UserCity, "Springfield");    // 32
    EXPECT_EQ(Door.SfLine33, 1);                // 33
    EXPECT_EQ(Door.RipActive, "");              // 34
    EXPECT_EQ(Door.LocalMode, 0);
    EXPECT_EQ(Door.PageLength, 23);
    EXPECT_EQ(Door.ScreenOn, 1);
    EXPECT_EQ(Door.SysopName, "Sam");  // this file does not name the sysop
}

TEST_F(Drop, SfdoorsCases) {
    struct {
        std::string name;
        Changes changes;
        int16_t local, graph;
        int32_t port_bps;
        std::string rip, first;
    } cases[] = {
        {"speed 0 is local whatever the port", {{5, "0"}, {6, "2"}}, 1, 1, 0, "", "John"},
        {"FALSE is plain text", {{10, "FALSE"}}, 0, 0, 38400, "", "John"},
        {"1 is colour", {{10, "1"}}, 0, 1, 38400, "", "John"},
        {"Y is colour", {{10, "Y"}}, 0, 1, 38400, "", "John"},
        {"a port speed of its own", {{19, "FALSE"}, {20, "57600"}}, 0, 1, 57600, "", "John"},
        {"RIP", {{34, "TRUE"}}, 0, 1, 38400, "RIP", "John"},
        {"another terminal stays as written", {{34, "AVATAR"}}, 0, 1, 38400, "AVATAR", "John"},
        {"the sysop's name", {{4, "SYSOP"}}, 0, 1, 38400, "", "Sam sysop"},
        {"capitalised", {{4, "mARY"}}, 0, 1, 38400, "", "Mary"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Door = {};
        Door.SysopName = "SAM SYSOP  ";
        ASSERT_EQ(RDSFDOOR(write("SFDOORS.DAT", joined(fixture_lines("SFDOORS.DAT", c.changes)))), 0);
        EXPECT_EQ(Door.LocalMode, c.local);
        EXPECT_EQ(Door.GraphMode, c.graph);
        EXPECT_EQ(Door.PortBps, c.port_bps);
        EXPECT_EQ(Door.RipActive, c.rip);
        EXPECT_EQ(Door.FirstName, c.first);
    }
    // A file that ends after line 19 keeps what it had and still finishes.
    ASSERT_EQ(read(RDSFDOOR, "SFDOORS.DAT", joined(fixture_lines("SFDOORS.DAT", {{4, "JOHN"}}), 19, "\n")), 0);
    EXPECT_EQ(Door.DteText, "TRUE");
    EXPECT_EQ(Door.PortBps, 0);
    EXPECT_EQ(Door.FirstName, "John");
    EXPECT_EQ(Door.ScreenOn, 1);
    EXPECT_EQ(Door.PageLength, 23);

    Door = {};
    Door.LocalMode = 1;
    EXPECT_EQ(RDSFDOOR(dir + "/SFDOORS.DAT.missing"), 1);
    EXPECT_EQ(Door.LocalMode, 0);
}

// ---- CHAIN.TXT ----

TEST_F(Drop, ChainFieldByField) {
    ASSERT_EQ(RDCHAIN(write("Chain.Txt", fixture("CHAIN.TXT"))), 0);
    EXPECT_EQ(Door.UserRecord, 7);              // 1
    EXPECT_EQ(Door.UserAlias, "SKYWALKER");     // 2
    EXPECT_EQ(Door.UserName, "Luke Q Walker");  // 3
    EXPECT_EQ(Door.FirstName, "Luke");
    EXPECT_EQ(Door.LastName, "Q walker");
    EXPECT_EQ(Door.LastDate, "05/04/96");           // 8
    EXPECT_EQ(Door.PageLength, 25);                 // 10
    EXPECT_EQ(Door.SecLevel, 255);                  // 11
    EXPECT_EQ(Door.GraphMode, 1);                   // 14
    EXPECT_EQ(Door.TimeLimit, 60);                  // 16: 3600.00 seconds
    EXPECT_EQ(Door.MainDir, "C:\\WWIV\\GFILES\\");  // 17
    EXPECT_EQ(Door.ConnectBps, 38400);              // 20
    EXPECT_EQ(Door.PortBps, 38400);
    EXPECT_EQ(Door.ComPort, 2);              // 21
    EXPECT_EQ(Door.SysopName, "Sam Sysop");  // 23
    EXPECT_EQ(Door.UploadKb, 100);           // 26
    EXPECT_EQ(Door.Uploads, 5);              // 27
    EXPECT_EQ(Door.DownloadKb, 900);         // 28
    EXPECT_EQ(Door.Downloads, 20);           // 29
    EXPECT_EQ(Door.LocalMode, 0);
    EXPECT_EQ(Door.ScreenOn, 1);
}

TEST_F(Drop, ChainCases) {
    struct {
        std::string name;
        Changes changes;
        int16_t limit, port, local;
        std::string first, last;
    } cases[] = {
        {"119 seconds are one minute", {{16, "119"}}, 1, 2, 0, "Luke", "Q walker"},
        {"halves go to the even second", {{16, "3599.5"}}, 60, 2, 0, "Luke", "Q walker"},
        {"speed 0 is local whatever the port", {{20, "0"}}, 60, 0, 1, "Luke", "Q walker"},
        {"a name without a blank", {{3, "CHER"}}, 60, 2, 0, "Cher", ""},
        {"the sysop's name", {{3, "SYSOP"}, {23, "SAM SYSOP  "}}, 60, 2, 0, "Sam sysop", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(read(RDCHAIN, "CHAIN.TXT", joined(fixture_lines("CHAIN.TXT", c.changes))), 0);
        EXPECT_EQ(Door.TimeLimit, c.limit);
        EXPECT_EQ(Door.ComPort, c.port);
        EXPECT_EQ(Door.LocalMode, c.local);
        EXPECT_EQ(Door.FirstName, c.first);
        EXPECT_EQ(Door.LastName, c.last);
    }
    // A file that ends after line 11 keeps what it had; no port is a local run.
    ASSERT_EQ(read(RDCHAIN, "CHAIN.TXT", joined(fixture_lines("CHAIN.TXT"), 11)), 0);
    EXPECT_EQ(Door.SecLevel, 255);
    EXPECT_EQ(Door.TimeLimit, 0);
    EXPECT_EQ(Door.LocalMode, 1);
    EXPECT_EQ(Door.ScreenOn, 1);
    EXPECT_EQ(RDCHAIN(dir + "/NONE.TXT"), 1);
}

// ---- DORINFOn.DEF ----

TEST_F(Drop, DorinfoFieldByField) {
    ASSERT_EQ(RDDORINF(write("dorinfo1.def", fixture("DORINFO1.DEF"))), 0);
    EXPECT_EQ(Door.SysopName, "SAM SYSOP");  // 2, 3
    EXPECT_EQ(Door.ComPort, 2);              // 4
    EXPECT_EQ(Door.ConnectBps, 38400);       // 5
    EXPECT_EQ(Door.PortBps, 38400);
    EXPECT_EQ(Door.UserName, "JOHN CALLER");  // 7, 8: as written
    EXPECT_EQ(Door.FirstName, "John");
    EXPECT_EQ(Door.LastName, "Caller");
    EXPECT_EQ(Door.UserCity, "SPRINGFIELD, IL");  // 9
    EXPECT_EQ(Door.GraphMode, 1);                 // 10
    EXPECT_EQ(Door.SecLevel, 50);                 // 11
    EXPECT_EQ(Door.TimeLimit, 90);                // 12
    EXPECT_EQ(Door.PageLength, 23);
    EXPECT_EQ(Door.LocalMode, 0);
    EXPECT_EQ(Door.ScreenOn, 1);
}

TEST_F(Drop, DorinfoCases) {
    struct {
        std::string name;
        Changes changes;
        int16_t port, local, graph;
        int32_t bps;
        std::string first;
    } cases[] = {
        {"one digit only", {{4, "COM12"}}, 1, 0, 1, 38400, "John"},
        {"COM0 is local", {{4, "COM0"}}, 0, 1, 1, 38400, "John"},
        // The speed alone, as many BBS programs write it, is still the speed.
        {"the speed alone", {{5, "57600"}}, 2, 0, 1, 57600, "John"},
        {"speed 0 is local", {{5, "0 BAUD,N,8,1"}}, 0, 1, 1, 0, "John"},
        {"no speed is local", {{5, "LOCAL"}}, 0, 1, 1, 0, "John"},
        {"any terminal number but 0 is colour", {{10, "2"}}, 2, 0, 1, 38400, "John"},
        {"0 is plain text", {{10, "0"}}, 2, 0, 0, 38400, "John"},
        {"the sysop's name", {{7, "SYSOP"}}, 2, 0, 1, 38400, "Sam sysop"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(read(RDDORINF, "DORINFO1.DEF", joined(fixture_lines("DORINFO1.DEF", c.changes))), 0);
        EXPECT_EQ(Door.ComPort, c.port);
        EXPECT_EQ(Door.LocalMode, c.local);
        EXPECT_EQ(Door.GraphMode, c.graph);
        EXPECT_EQ(Door.ConnectBps, c.bps);
        EXPECT_EQ(Door.FirstName, c.first);
    }
    // A file that ends after line 7 keeps what it had and still finishes.
    ASSERT_EQ(read(RDDORINF, "DORINFO1.DEF", joined(fixture_lines("DORINFO1.DEF"), 7)), 0);
    EXPECT_EQ(Door.FirstName, "John");
    EXPECT_EQ(Door.UserName, "");
    EXPECT_EQ(Door.PageLength, 23);
    EXPECT_EQ(Door.ScreenOn, 1);
    EXPECT_EQ(RDDORINF(dir + "/DORINFO2.DEF"), 1);
}

// ---- DOOR32.SYS ----

TEST_F(Drop, Door32FieldByField) {
    ASSERT_EQ(RDDOOR32(write("door32.sys", fixture("DOOR32.SYS"))), 0);
    EXPECT_EQ(Door.DropLine, "SOCKET:7");  // 1, 2: telnet on descriptor 7
    EXPECT_EQ(Door.ComPort, 1);
    EXPECT_EQ(Door.LocalMode, 0);
    EXPECT_EQ(Door.ConnectBps, 115200);  // 3
    EXPECT_EQ(Door.PortBps, 115200);
    EXPECT_EQ(Door.BbsName, "");                 // 4: the configuration names the BBS
    EXPECT_EQ(Door.UserRecord, 42);              // 5
    EXPECT_EQ(Door.UserName, "MARY ANN EVANS");  // 6
    EXPECT_EQ(Door.FirstName, "Mary");
    EXPECT_EQ(Door.LastName, "Ann Evans");
    EXPECT_EQ(Door.UserAlias, "George Eliot");  // 7
    EXPECT_EQ(Door.SecLevel, 110);              // 8
    EXPECT_EQ(Door.TimeLimit, 57);              // 9
    EXPECT_EQ(Door.TimeLeft, 57);
    EXPECT_EQ(Door.GraphMode, 1);  // 10
    EXPECT_EQ(Door.RipActive, "");
    EXPECT_EQ(Door.NodeNum, 3);  // 11
    EXPECT_EQ(Door.PageLength, 23);
    EXPECT_EQ(Door.ScreenOn, 1);
}

TEST_F(Drop, Door32LineAndTerminal) {
    struct {
        std::string name;
        Changes changes;
        std::string line;
        int16_t port, local, graph;
        std::string rip;
    } cases[] = {
        {"comm type 0 is local, whatever the handle", {{1, "0"}}, "", 0, 1, 1, ""},
        {"a serial descriptor", {{1, "1"}, {2, "4"}}, "FD:4", 1, 0, 1, ""},
        {"a socket on standard input", {{2, "0"}}, "SOCKET:0", 1, 0, 1, ""},
        {"no handle: the node's own line", {{2, ""}}, "", 1, 0, 1, ""},
        {"a handle that is no number", {{2, "-1"}}, "", 1, 0, 1, ""},
        {"blanks before the handle", {{2, "  12 "}}, "SOCKET:12", 1, 0, 1, ""},
        {"a comm type of no known kind", {{1, "5"}}, "", 1, 0, 1, ""},
        {"ASCII", {{10, "0"}}, "SOCKET:7", 1, 0, 0, ""},
        {"AVATAR is ANSI", {{10, "2"}}, "SOCKET:7", 1, 0, 1, ""},
        {"RIP", {{10, "3"}}, "SOCKET:7", 1, 0, 1, "RIP"},
        {"the most the terminal can do is ANSI", {{10, "4"}}, "SOCKET:7", 1, 0, 1, ""},
        {"an emulation of no known kind is plain", {{10, "9"}}, "SOCKET:7", 1, 0, 0, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(read(RDDOOR32, "DOOR32.SYS", joined(fixture_lines("DOOR32.SYS", c.changes))), 0);
        EXPECT_EQ(Door.DropLine, c.line);
        EXPECT_EQ(Door.ComPort, c.port);
        EXPECT_EQ(Door.LocalMode, c.local);
        EXPECT_EQ(Door.GraphMode, c.graph);
        EXPECT_EQ(Door.RipActive, c.rip);
    }
}

TEST_F(Drop, Door32NamesAndShortFiles) {
    struct {
        std::string name;
        Changes changes;
        std::string first, last;
    } cases[] = {
        {"blanks around the name", {{6, "  ada lovelace  "}}, "Ada", "Lovelace"},
        {"one word", {{6, "CHER"}}, "Cher", ""},
        {"a suffix keeps its capitals", {{6, "john paul smith iii"}}, "John", "Paul Smith III"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(read(RDDOOR32, "DOOR32.SYS", joined(fixture_lines("DOOR32.SYS", c.changes))), 0);
        EXPECT_EQ(Door.FirstName, c.first);
        EXPECT_EQ(Door.LastName, c.last);
    }
    // A caller named Sysop is the sysop the board knows.
    Door = {};
    Door.SysopName = "SAM SYSOP ";
    ASSERT_EQ(RDDOOR32(write("DOOR32.SYS", joined(fixture_lines("DOOR32.SYS", {{6, "sysop"}})))), 0);
    EXPECT_EQ(Door.FirstName, "Sam Sysop");

    // A file that ends after line 6 keeps what it had; the node stays the
    // command line's and the terminal plain.
    Door = {};
    Door.NodeNum = 2;
    ASSERT_EQ(RDDOOR32(write("DOOR32.SYS", joined(fixture_lines("DOOR32.SYS"), 6))), 0);
    EXPECT_EQ(Door.DropLine, "SOCKET:7");
    EXPECT_EQ(Door.FirstName, "Mary");
    EXPECT_EQ(Door.TimeLimit, 0);
    EXPECT_EQ(Door.GraphMode, 0);
    EXPECT_EQ(Door.NodeNum, 2);
    EXPECT_EQ(Door.PageLength, 23);
    // LF ends, a NUL inside a line and a Ctrl-Z at the end, as other files.
    const char odd[] = "2\n9\0junk\n38400\nBBS\n1\nPAT\n\n10\n30\x1a\n1\n";
    ASSERT_EQ(read(RDDOOR32, "DOOR32.SYS", std::string(odd, sizeof odd - 1)), 0);
    EXPECT_EQ(Door.DropLine, "SOCKET:9");
    EXPECT_EQ(Door.FirstName, "Pat");
    EXPECT_EQ(Door.SecLevel, 10);
    EXPECT_EQ(Door.TimeLimit, 30);
    EXPECT_EQ(Door.GraphMode, 0);  // line 10 is past the Ctrl-Z
    // Nothing at all: a local run with no name, which the start refuses.
    ASSERT_EQ(read(RDDOOR32, "DOOR32.SYS", ""), 0);
    EXPECT_EQ(Door.LocalMode, 1);
    EXPECT_EQ(Door.UserName, "");
    EXPECT_EQ(RDDOOR32(dir + "/NONE.SYS"), 1);
}

// ---- CALLINFO.BBS ----

// The 21-line layout of older BBS software.
std::vector<std::string> callinfo_short() {
    return {"JOHN CALLER",
            "0",
            "Springfield",
            "50",
            "90",
            "COLOR",
            "SECRET",
            "12",
            "",
            "",
            "14:00 05/01/96",
            "",
            "217-555-1212",
            "05/01/96 14:00",
            "",
            "",
            "",
            "123",
            "",
            "",
            "1"};
}

TEST_F(Drop, CallinfoLongLayoutFieldByField) {
    terminal::scr_write("left on the screen");
    ASSERT_EQ(RDCALLIN(write("callinfo.bbs", fixture("CALLINFO.BBS"))), 0);
    EXPECT_EQ(Door.UserName, "JOHN CALLER");  // 1
    EXPECT_EQ(Door.FirstName, "John");
    EXPECT_EQ(Door.LastName, "Caller");
    EXPECT_EQ(Door.ConnectBps, 9600);             // 2: code 3
    EXPECT_EQ(Door.UserCity, "Springfield, IL");  // 3
    EXPECT_EQ(Door.SecLevel, 50);                 // 4
    EXPECT_EQ(Door.TimeLimit, 90);                // 5
    EXPECT_EQ(Door.TimeLeft, 90);
    EXPECT_EQ(Door.GraphMode, 1);                    // 6
    EXPECT_EQ(Door.UserPassword, "SECRET");          // 7
    EXPECT_EQ(Door.UserRecord, 12);                  // 8
    EXPECT_EQ(Door.LastCallTime, "14:30 05/04/96");  // 11
    EXPECT_EQ(Door.HomePhone, "217-555-1212");       // 17
    EXPECT_EQ(Door.LastDate, "05/04/96");            // 18
    EXPECT_EQ(Door.TimesOn, 123);                    // 22
    EXPECT_EQ(Door.ComPort, 2);                      // 29
    EXPECT_EQ(Door.LocalMode, 0);                    // 28
    EXPECT_EQ(Door.PageLength, 23);
    EXPECT_EQ(Door.ScreenOn, 1);
    EXPECT_EQ(fake::window_text(), "");  // the local screen's text area is cleared

    // LOCAL on line 28: a local run, whatever port line 29 names.
    ASSERT_EQ(read(RDCALLIN, "CALLINFO.BBS", joined(fixture_lines("CALLINFO.BBS", {{28, "LOCAL"}, {29, "COM1"}}))), 0);
    EXPECT_EQ(Door.LocalMode, 1);
    EXPECT_EQ(Door.ComPort, 0);
    EXPECT_EQ(Door.ConnectBps, 0);
}

TEST_F(Drop, CallinfoShortLayout) {
    struct {
        std::string name;
        Changes changes;
        int16_t port, local, graph;
        int32_t bps;
    } cases[] = {
        {"a remote caller", {}, 1, 0, 1, 2400},
        {"LOCAL", {{21, "LOCAL"}}, 0, 1, 1, 0},
        {"COM1 is remote without a port number", {{21, "COM1"}}, 0, 0, 1, 2400},
        {"Color is not COLOR", {{6, "Color"}}, 1, 0, 0, 2400},
        {"code 5 leaves the speed", {{2, "5"}}, 1, 0, 1, 1234},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = callinfo_short();
        for (auto& [n, text] : c.changes) lines[static_cast<size_t>(n - 1)] = text;
        Door = {};
        Door.ConnectBps = 1234;
        ASSERT_EQ(RDCALLIN(write("CALLINFO.BBS", joined(lines))), 0);
        EXPECT_EQ(Door.ComPort, c.port);
        EXPECT_EQ(Door.LocalMode, c.local);
        EXPECT_EQ(Door.GraphMode, c.graph);
        EXPECT_EQ(Door.ConnectBps, c.bps);
        EXPECT_EQ(Door.HomePhone, "217-555-1212");  // 13
        EXPECT_EQ(Door.LastDate, "05/01/96");       // 14
        EXPECT_EQ(Door.TimesOn, 123);               // 18
    }
    // Five lines: the rest reads as empty.
    ASSERT_EQ(read(RDCALLIN, "CALLINFO.BBS", "SYSOP SAM\r\n1\r\nHere\r\n10\r\n30\r\n"), 0);
    EXPECT_EQ(Door.FirstName, "Sysop");
    EXPECT_EQ(Door.SysopName, "Sysop");
    EXPECT_EQ(Door.TimeLimit, 30);
    EXPECT_EQ(Door.HomePhone, "");
    EXPECT_EQ(Door.LocalMode, 0);
    EXPECT_EQ(RDCALLIN(dir + "/nothing.bbs"), 1);
}

// ---- PCBOARD.SYS and USERS.SYS ----

struct Record {
    std::string bytes;
    explicit Record(size_t size) : bytes(size, '\0') {}
    Record& text(size_t offset, std::string_view text) {
        bytes.replace(offset, text.size(), text);
        return *this;
    }
    Record& word(size_t offset, uint16_t value) {
        bytes[offset] = static_cast<char>(value & 0xFF);
        bytes[offset + 1] = static_cast<char>(value >> 8);
        return *this;
    }
};

const std::string kPcbName = "JOHN Q CALLER" + std::string(12, ' ');  // 25 characters

// PCBOARD.SYS of a remote caller on COM2 at 38400, node 2, 45 of 60 minutes.
Record pcboard() {
    Record r(128);
    r.text(0, "-1 0-1 0-1").text(11, "Y").text(12, "Y").text(13, "38400").text(18, "38400");
    r.word(23, 17).text(25, "JOHN      ").text(35, "SECRET      ").word(47, 600).word(49, 0);
    r.text(51, "14:30").word(56, 0).text(59, "  ").word(61, 45).text(63, "*******");
    r.text(84, kPcbName).word(109, 60).bytes[111] = 2;
    r.text(112, "14:00").text(117, "-1").text(119, " ").text(121, "A").text(122, "N").text(125, "2");
    return r;
}

Record users_sys() {
    Record r(300);
    r.text(0, "JOHN Q CALLER").text(141, "Z").word(145, 110).word(147, 321);
    r.bytes[149] = 24;
    r.word(150, 5).word(152, 9);
    return r;
}

TEST_F(Drop, PcboardAndUsersFieldByField) {
    write("users.sys", users_sys().bytes);
    Door.NodeNum = 0;
    Door.CurRoutine = "initialize";
    ASSERT_EQ(RDPCBSYS(write("pcboard.sys", pcboard().bytes)), 0);
    EXPECT_EQ(Door.GraphMode, 1);        // 11
    EXPECT_EQ(Door.PortBps, 38400);      // 13
    EXPECT_EQ(Door.ConnectBps, 38400);   // 18
    EXPECT_EQ(Door.UserRecord, 17);      // 23
    EXPECT_EQ(Door.TimeLeft, 45);        // 61
    EXPECT_EQ(Door.UserName, kPcbName);  // 84, blanks kept
    EXPECT_EQ(Door.FirstName, "JOHN");
    EXPECT_EQ(Door.LastName, "Q caller" + std::string(12, ' '));
    EXPECT_EQ(Door.TimeLimit, 60);  // 109
    EXPECT_EQ(Door.NodeNum, 2);     // 111
    EXPECT_EQ(Door.ComPort, 2);     // 125
    EXPECT_EQ(Door.LocalMode, 0);
    EXPECT_EQ(Door.Protocol, "Z");   // USERS.SYS 141
    EXPECT_EQ(Door.SecLevel, 110);   // 145
    EXPECT_EQ(Door.TimesOn, 321);    // 147
    EXPECT_EQ(Door.PageLength, 24);  // 149
    EXPECT_EQ(Door.Uploads, 5);      // 150
    EXPECT_EQ(Door.Downloads, 9);    // 152
    EXPECT_EQ(Door.CurRoutine, "initialize");
}

TEST_F(Drop, PcboardCases) {
    struct {
        std::string name;
        Record record;
        int16_t node_before, node, local, time_left, graph;
        int32_t port_bps, connect_bps;
    } cases[] = {
        {"LOCAL in any capitals", Record(pcboard()).text(18, "LoCaL"), 1, 1, 1, 45, 1, 0, 0},
        {"LOCAL in the port speed", Record(pcboard()).text(13, "LOCAL"), 1, 1, 1, 45, 1, 0, 0},
        {"NODE= on the command line wins", pcboard(), 3, 3, 0, 45, 1, 38400, 38400},
        {"node 0 in the file is node 1", Record(pcboard()).text(111, std::string(1, '\0')), 0, 1, 0, 45, 1, 38400,
         38400},
        {"a negative integer", Record(pcboard()).word(61, 0xFFFE), 1, 1, 0, -2, 1, 38400, 38400},
        {"N leaves the colour", Record(pcboard()).text(11, "N"), 1, 1, 0, 45, 7, 38400, 38400},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Door = {};
        Door.NodeNum = c.node_before;
        Door.GraphMode = 7;
        Door.PageLength = 23;
        ASSERT_EQ(RDPCBSYS(write("PCBOARD.SYS", c.record.bytes)), 0);
        EXPECT_EQ(Door.NodeNum, c.node);
        EXPECT_EQ(Door.LocalMode, c.local);
        EXPECT_EQ(Door.TimeLeft, c.time_left);
        EXPECT_EQ(Door.GraphMode, c.graph);
        EXPECT_EQ(Door.PortBps, c.port_bps);
        EXPECT_EQ(Door.ConnectBps, c.connect_bps);
        EXPECT_EQ(Door.PageLength, 23);  // no USERS.SYS: its fields stay
    }

    // Shorter files read as zeros beyond their end.
    write("USERS.SYS", users_sys().bytes.substr(0, 148));
    Door = {};
    Door.NodeNum = 1;
    ASSERT_EQ(RDPCBSYS(write("PCBOARD.SYS", pcboard().bytes.substr(0, 92))), 0);
    EXPECT_EQ(Door.UserName, "JOHN Q C");
    EXPECT_EQ(Door.FirstName, "JOHN");
    EXPECT_EQ(Door.LastName, "Q c");
    EXPECT_EQ(Door.TimeLimit, 0);
    EXPECT_EQ(Door.ComPort, 0);
    EXPECT_EQ(Door.TimeLeft, 45);
    EXPECT_EQ(Door.SecLevel, 110);
    EXPECT_EQ(Door.TimesOn, 65);  // 321 cut to its low byte
    EXPECT_EQ(Door.PageLength, 0);
    EXPECT_EQ(Door.Uploads, 0);

    Door = {};
    std::filesystem::remove(dir + "/PCBOARD.SYS");
    EXPECT_EQ(RDPCBSYS(dir + "/PCBOARD.SYS"), 1);
    EXPECT_EQ(RDPCBUSR(dir + "/NO_USERS.SYS"), 1);
}

}  // namespace
