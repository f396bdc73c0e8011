// The start-up end to end: the configuration and the drop file as a sysop
// sets them up, read by the real binary. Each test starts all its runs at
// once, each in its own tmux server, and then reads their screens.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "caller_pane.h"
#include "play.h"
#include "tmux.h"

using namespace e2e;

namespace {

// A configuration of nodes nodes whose node 1 reads the drop file drop.
std::string kestrel_ini(std::string_view drop, int nodes = 1) {
    return "BBS NAME=End To End BBS\r\nBBS TYPE=WILDCAT\r\nNODES=" + std::to_string(nodes) +
           "\r\nNODE1=" + std::string(drop) + "\r\n";
}

// Lines of a drop file, each ended with CR LF.
std::string lines(std::initializer_list<std::string_view> items) {
    std::string out;
    for (std::string_view item : items) out += std::string(item) + "\r\n";
    return out;
}

// A fixed record of size bytes, blank except where fields are put.
struct Record {
    std::string bytes;
    explicit Record(size_t size, char fill) : bytes(size, fill) {}
    Record& text(size_t offset, std::string_view field) {
        bytes.replace(offset, field.size(), field);
        return *this;
    }
    Record& int16(size_t offset, int16_t value) {
        bytes[offset] = static_cast<char>(value & 0xFF);
        bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
        return *this;
    }
};

}  // namespace

// Each failure of the start-up is told on the sysop's screen and ends the
// run with exit code 0, before any line to a caller is opened. Where the
// run cannot yet know whose its terminal is (no configuration, an unknown
// node) only a local run shows it there.
TEST(Startup, FailuresAreToldOnTheLocalScreen) {
    struct Case {
        const char* what;
        std::string ini;   // KESTREL.INI in the scratch directory; "" for none
        std::string args;  // the command line
        std::vector<std::string> shown;
    };
    // Each case names files in its own run's scratch directory.
    constexpr size_t kCases = 6;
    std::vector<std::unique_ptr<e2e::Tmux>> runs;
    for (size_t i = 0; i < kCases; ++i) runs.push_back(std::make_unique<e2e::Tmux>());
    auto dir = [&](size_t i) { return runs[i]->dir(); };
    const Case cases[kCases] = {
        {"no configuration file, in a local run",
         "",
         "LOCAL",
         {dir(0) + "/KESTREL.INI not found!", "Please run KESTRSET.EXE to create a KESTREL.INI file."}},
        {"no BBS name",
         "BBS TYPE=WILDCAT\r\nNODES=1\r\nNODE1=" + dir(1) + "/DOOR.SYS\r\n",
         "",
         {"BBS Name Not found! Please use KESTRSET.EXE to set up your system!"}},
        {"a node that is not configured, in a local run",
         kestrel_ini(dir(2) + "/DOOR.SYS", 2),
         "LOCAL NODE=3",
         {"Can't find node 3. There are 2 nodes in the system. Which Node?", "Command Line Format: FILENAME NODE=x",
          "Change x to the proper node number, 1=Single Node"}},
        {"a drop file that is not there",
         kestrel_ini(dir(3) + "/DOOR.SYS"),
         "",
         {"Could Not Read " + dir(3) + "/DOOR.SYS",
          "Please check KESTREL.INI file statement: node1=" + dir(3) + "/DOOR.SYS"}},
        {"a drop file of no known kind",
         kestrel_ini(dir(4) + "/EXITINFO.BBS"),
         "",
         {"/EXITINFO.BBS is no drop file this door reads"}},
        {"a DOOR32.SYS whose socket is not there",
         kestrel_ini(dir(5) + "/DOOR32.SYS"),
         "",
         {"The serial line cannot be opened: "}},
    };
    for (size_t i = 0; i < kCases; ++i) {
        e2e::Tmux& t = *runs[i];
        keep_screen_after_exit(t);
        if (!cases[i].ini.empty()) write_file(t.dir() + "/KESTREL.INI", cases[i].ini);
        // Descriptor 77 is not open in the door.
        write_file(t.dir() + "/DOOR32.SYS",
                   lines({"2", "77", "38400", "BBS", "1", "PAT CALLER", "Pat", "50", "60", "1"}));
        ASSERT_TRUE(t.start({.env = {{"KESTREL", t.dir() + "/KESTREL.INI"}}, .args = cases[i].args}));
    }
    // Some messages stay only for the pause before the end: every run is
    // watched at once until each has shown all of its lines.
    std::vector<std::vector<bool>> seen;
    for (const Case& c : cases) seen.emplace_back(c.shown.size(), false);
    e2e::wait_until(
        [&] {
            bool all = true;
            for (size_t i = 0; i < kCases; ++i) {
                std::string screen = runs[i]->screen();
                for (size_t j = 0; j < cases[i].shown.size(); ++j) {
                    if (screen.find(cases[i].shown[j]) != std::string::npos) seen[i][j] = true;
                    all = all && seen[i][j];
                }
            }
            return all;
        },
        15000);
    for (size_t i = 0; i < kCases; ++i) {
        SCOPED_TRACE(cases[i].what);
        for (size_t j = 0; j < cases[i].shown.size(); ++j) EXPECT_TRUE(seen[i][j]) << cases[i].shown[j];
        EXPECT_EQ(runs[i]->exit_code(), 0);
    }
}

namespace {

// A drop file of each kind, as its BBS software writes it for a local
// caller, and the caller's names as the plain welcome shows them after each
// reader's own rules for names.
struct DropCase {
    const char* drop;  // the file's name
    std::string text;
    std::string welcome;
};

std::vector<DropCase> drop_cases() {
    const std::string pcboard = Record(128, ' ')
                                    .text(11, "Y")
                                    .text(13, "LOCAL")
                                    .text(18, "LOCAL")
                                    .int16(23, 12)
                                    .int16(61, 60)
                                    .text(84, "LINUS TORVALDS")
                                    .int16(109, 60)
                                    .text(111, "\x01")
                                    .text(125, "0")
                                    .bytes;
    return {
        {"DOOR.SYS",
         lines({"COM0:",  "0",        "8",        "1",      "N",  "Y", "N",        "N",    "N",  "ADA MAE LOVELACE",
                "London", "555-1212", "555-3434", "SECRET", "50", "3", "05/04/96", "3600", "60", "GR"}),
         "Ada Mae Lovelace"},
        {"SFDOORS.DAT",
         lines({"7", "GRACE BREWSTER HOPPER", "secret", "GRACE", "0", "0", "60", "3600", "C:\\SF\\", "FALSE", "50", "0",
                "0", "60", "3600"}),
         "Grace Brewster hopper"},
        {"CHAIN.TXT", lines({"3",       "ALAN",       "alan mathison TURING",
                             "",        "",           "",
                             "0",       "05/04/96",   "",
                             "24",      "50",         "",
                             "0",       "1",          "",
                             "3600.00", "C:\\WWIV\\", "",
                             "",        "0",          "0",
                             "",        "Sam Sysop",  "",
                             "",        "0",          "0",
                             "0",       "0",          ""}),
         "Alan Mathison turing"},
        {"DORINFO1.DEF",
         lines({"END TO END BBS", "SAM", "SYSOP", "COM0", "0 BAUD,N,8,1", " 0", "KATHERINE", "JOHNSON", "HAMPTON, VA",
                "1", "50", "60"}),
         "Katherine Johnson"},
        {"CALLINFO.BBS",
         lines({"EDSGER WYBE DIJKSTRA",
                "3",
                "Nuenen",
                "50",
                "60",
                "COLOR",
                "SECRET",
                "1",
                "",
                "",
                "",
                "",
                "",
                "",
                "",
                "",
                "",
                "",
                "",
                "",
                "LOCAL"}),
         "Edsger Wybe Dijkstra"},
        // No name rules here: the first name keeps its capitals, the last
        // name keeps the blanks that pad its field.
        {"PCBOARD.SYS", pcboard, "LINUS Torvalds" + std::string(11, ' ')},
        // Comm type 0: a local call.
        {"DOOR32.SYS",
         lines({"0", "0", "0", "End To End BBS 1.0", "4", "hedy KIESLER lamarr", "Hedy", "50", "60", "1", "1"}),
         "Hedy Kiesler Lamarr"},
    };
}

// Writes a drop file into dir under name, USERS.SYS beside a PCBOARD.SYS.
void write_drop(const std::string& dir, const std::string& name, const DropCase& c) {
    write_file(dir + "/" + name, c.text);
    if (std::string_view(c.drop) == "PCBOARD.SYS")
        write_file(dir + "/USERS.SYS", Record(258, '\0').int16(145, 50).text(149, "\x18").bytes);
}

// Each run answers the colour question and shows its welcome.
void expect_welcomes(const std::vector<DropCase>& cases, std::vector<std::unique_ptr<e2e::Tmux>>& runs) {
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].drop);
        e2e::Tmux& t = *runs[i];
        ASSERT_TRUE(t.wait_for("Would you like COLOR? (y/N) :")) << t.screen();
        t.send_keys({"Enter"});
        std::string welcome = "Vevode Voru Welcomes " + cases[i].welcome + " to The Plumhall Adventure!";
        EXPECT_TRUE(t.wait_for(welcome)) << welcome << "\n" << t.screen();
    }
}

}  // namespace

// Started with LOCAL the door reads the node's drop file, whatever its
// kind, and then plays locally; with COLOR OFF the plain welcome names the
// caller as the file gives him.
TEST(Startup, EveryDropFileKindNamesTheCaller) {
    const std::vector<DropCase> cases = drop_cases();
    std::vector<std::unique_ptr<e2e::Tmux>> runs;
    for (const DropCase& c : cases) {
        auto& t = *runs.emplace_back(std::make_unique<e2e::Tmux>());
        write_file(t.dir() + "/KESTREL.INI", kestrel_ini(t.dir() + "/" + c.drop));
        write_drop(t.dir(), c.drop, c);
        ASSERT_TRUE(t.start({.env = {{"KESTREL", t.dir() + "/KESTREL.INI"}}, .args = "LOCAL COLOR OFF FX=OFF"}));
    }
    expect_welcomes(cases, runs);
}

// DROP= names the run's drop file, as a board passes its path: the node's
// own path names nothing there, the file lies elsewhere under a name in
// small letters, and its name still chooses the reader.
TEST(Startup, TheDropFileNamedOnTheCommandLine) {
    const std::vector<DropCase> cases = drop_cases();
    std::vector<std::unique_ptr<e2e::Tmux>> runs;
    for (const DropCase& c : cases) {
        auto& t = *runs.emplace_back(std::make_unique<e2e::Tmux>());
        write_file(t.dir() + "/KESTREL.INI", kestrel_ini(t.dir() + "/NOWHERE/" + c.drop));
        const std::string dir = t.dir() + "/temp1";
        ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
        std::string name = c.drop;
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        write_drop(dir, name, c);
        ASSERT_TRUE(t.start({.env = {{"KESTREL", t.dir() + "/KESTREL.INI"}},
                             .args = "DROP=" + dir + "/" + name + " LOCAL COLOR OFF FX=OFF"}));
    }
    expect_welcomes(cases, runs);
}

namespace {

// The row, counting from 1, of the first line of a screen that holds text;
// 0 when none does.
int row_of(const std::string& screen, std::string_view text) {
    size_t at = screen.find(text);
    if (at == std::string::npos) return 0;
    return 1 + static_cast<int>(std::count(screen.begin(), screen.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

}  // namespace

// A plain caller's terminal that answers the cursor-position request (with
// no CR, as every terminal does) is found to speak ANSI as soon as it
// answers, not after the full wait; and a cleared screen is written from
// its top, where the sysop's copy stands, although the terminal does not
// move its cursor on a clear.
TEST(Startup, AnAnsweringTerminalGetsItsFirstScreenAtOnceAtTheTop) {
    e2e::Tmux t;
    // It has printed a screenful already, so its cursor stands at the bottom.
    write_file(t.dir() + "/caller.sh", "for i in $(seq 30); do echo \"earlier line $i\"; done; exec sleep 100000\n");
    e2e::CallerPane caller("sh " + t.dir() + "/caller.sh");
    ASSERT_TRUE(caller.ok());
    const std::string line = caller.tty();
    ASSERT_TRUE(line.starts_with("/dev/")) << line;
    ASSERT_TRUE(caller.wait_for("earlier line 30")) << caller.screen();
    write_file(t.dir() + "/KESTREL.INI", kestrel_ini(t.dir() + "/DOOR.SYS") + "NODE1 DEVICE=" + line +
                                             "\r\ncomport1 IRQ=4\r\ncomport1 BASE=3F8\r\n");
    write_file(t.dir() + "/DOOR.SYS",
               lines({"COM1:",    "38400",        "8",      "1",        "N",        "Y",      "N",  "N",
                      "N",        "ADA LOVELACE", "London", "555-1212", "555-3434", "SECRET", "50", "7",
                      "05/04/96", "2700",         "45",     "NG",       "24"}));
    const std::string_view offer = "Care For Instructions? (Y/n) :";
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(t.start({.env = {{"KESTREL", t.dir() + "/KESTREL.INI"}}, .args = ""}));
    ASSERT_TRUE(caller.wait_for(offer)) << caller.screen();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    // Two seconds for the RIP query, which the terminal does not answer;
    // the cursor report ends the second wait at once, not after two more.
    EXPECT_LT(took, 3800);

    // The room is written from wherever the clear leaves the cursor.
    caller.send_line("n");
    const std::string room = "You are in the Front Room.";
    ASSERT_TRUE(caller.wait_for(room)) << caller.screen();
    ASSERT_TRUE(t.wait_for(room)) << t.screen();
    const std::string seen = caller.screen();
    EXPECT_EQ(row_of(seen, room), row_of(t.screen(), room)) << seen << "\n" << t.screen();
}
