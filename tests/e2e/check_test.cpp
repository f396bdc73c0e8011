// "plumhall check" end to end: the real binary on a terminal reads a setup
// as the door would, tells it line by line, and leaves the setup as it was.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tmux.h"

using namespace e2e;

namespace {

// The drop file of a call: Ada Lovelace on COM1 with 60 minutes and ANSI.
std::string door_sys(std::string_view name = "ADA LOVELACE", std::string_view graphics = "GR") {
    std::string out;
    for (std::string_view line : {"COM1:", "38400", "8", "1", "19200", "Y", "N", "Y", "N"})
        out += std::string(line) + "\r\n";
    out += std::string(name) + "\r\n";
    for (std::string_view line : {"London", "", "", "", "10", "3", "05-04-96", "3600", "60"})
        out += std::string(line) + "\r\n";
    out += std::string(graphics) + "\r\n24\r\n";
    return out;
}

// A board of one node whose caller is on standard input and output.
std::string kestrel_ini(const std::string& dir, std::string_view extra = "") {
    return "BBS NAME=Check BBS\r\nBBS TYPE=GAP\r\nNODES=1\r\nNODE1=" + dir + "/DOOR.SYS\r\nNODE1 DEVICE=STDIO\r\n" +
           "SESSION LOG=session.log\r\n" + std::string(extra);
}

// Every file and directory under dir but the harness's own.
std::string listing(const std::string& dir) {
    return sh("cd " + quote(dir) + " && find . | sort | grep -v -x -e ./tmux.conf -e ./tmux.sock -e ./pid -e ./rc " +
              "-e ./stty.before -e ./stty.after -e ./out -e ./err")
        .output;
}

}  // namespace

TEST(Check, TellsASetupLineByLineAndLeavesItAsItWas) {
    struct Case {
        const char* name;
        const char* extra_ini;  // lines added to the configuration
        const char* args;       // after "check INI=dir/KESTREL.INI"
        std::string_view name_in_drop;
        bool game_dir_is_a_file;
        int code;
        std::vector<std::string> lines;    // each found in the output, "@" standing for the directory
        std::string_view graphics = "GR";  // the drop file's: GR for ANSI, NG for plain text
    };
    const std::vector<Case> cases = {
        {"a good setup",
         "",
         "",
         "ADA LOVELACE",
         false,
         0,
         {"configuration: @/KESTREL.INI (read; from INI=)\nboard: Check BBS, BBS TYPE=GAP\nnode: 1 (one of NODES=1)\n"
          "drop file: @/DOOR.SYS (DOOR.SYS): caller Ada Lovelace, 60 minutes, ANSI\n"
          "line: STDIO, the caller on standard input and output (NODE1 DEVICE=); characters: code page 437\n"
          "console: none, headless: the caller is on standard input and output (plumhall spy 1 shows the screen)\n"
          "game directory: @/PLUMHALL (not there yet: the door makes it)\n"
          "spy directory: @/PLUMHALL-SPY (not there yet: the door makes it)\n"
          "session log: @/session.log (not there yet: the door makes it)\n"
          "error log: @/ERROR.LOG (the current directory)\n"
          "result: ok: the door would start and keep its saves\n"}},
        {"the caller's line is this very terminal",
         "",
         "DEVICE=FD:0",
         "ADA LOVELACE",
         false,
         0,
         {"line: FD:0, the serial port or terminal the board leaves open as descriptor 0 (DEVICE= on the command "
          "line)",
          "console: none, headless: the caller's line is this very terminal\n"}},
        {"no KESTREL.INI",
         "",
         "ALT=@/NOPE.INI",
         "ADA LOVELACE",
         false,
         1,
         {"configuration: @/NOPE.INI (from ALT=)\nproblem: @/NOPE.INI cannot be opened", "\nresult: 1 problem\n"}},
        {"an unknown node",
         "",
         "NODE=3",
         "ADA LOVELACE",
         false,
         1,
         {"problem: node 3 is not one of the board's nodes: NODES=1\nmend: give the door NODE=n"}},
        {"a missing drop file",
         "",
         "DROP=@/gone/DOOR.SYS",
         "ADA LOVELACE",
         false,
         1,
         {"problem: the drop file @/gone/DOOR.SYS cannot be read (from DROP= on the command line)"}},
        {"a file where the game directory goes",
         "",
         "",
         "ADA LOVELACE",
         true,
         1,
         {"game directory: @/PLUMHALL (not a directory)\nproblem: @/PLUMHALL is a file where the door keeps a "
          "directory\nmend: "}},
        // AUTO asks an ANSI caller with the test off; only a plain-text
        // drop file leaves it nobody to ask.
        {"AUTO with the terminal test off and an ANSI caller",
         "detect rip/ansi=OFF\r\nNODE1 CHARSET=AUTO\r\n",
         "",
         "ADA LOVELACE",
         false,
         0,
         {"characters: asked of the terminal (AUTO)", "result: ok"}},
        {"AUTO with the terminal test off and a plain-text caller",
         "detect rip/ansi=OFF\r\nNODE1 CHARSET=AUTO\r\n",
         "",
         "ADA LOVELACE",
         false,
         1,
         {"problem: NODE1 CHARSET=AUTO asks the caller's terminal, but the drop file says plain text and detect "
          "rip/ansi=OFF turns the terminal test off",
          "mend: remove detect rip/ansi=OFF, or set NODE1 CHARSET= to UTF8 or CP437\n"},
         "NG"},
        // Bytes from outside drive no terminal: a path's ESC and a name's
        // 0x9B (CSI to some terminals) are shown as their glyphs.
        {"an ESC in a path",
         "",
         "DROP=\"$(printf '@/\\033[2J/DOOR.SYS')\"",
         "ADA LOVELACE",
         false,
         1,
         {"problem: the drop file @/\u2190[2J/DOOR.SYS cannot be read"}},
        {"a name in code page 437",
         "",
         "",
         "ANDR\x90 LOV\x9BLACE",
         false,
         0,
         {"caller Andr\u00c9 Lov\u00a2Lace, 60 minutes, ANSI\n"}},
    };
    std::vector<std::unique_ptr<Tmux>> runs;
    std::vector<std::string> before;
    for (const Case& c : cases) {
        auto t = std::make_unique<Tmux>();
        const std::string dir = t->dir();
        std::ofstream(dir + "/KESTREL.INI") << kestrel_ini(dir, c.extra_ini);
        std::ofstream(dir + "/DOOR.SYS", std::ios::binary) << door_sys(c.name_in_drop, c.graphics);
        if (c.game_dir_is_a_file) std::ofstream(dir + "/PLUMHALL") << "not a directory\n";
        before.push_back(listing(dir));
        std::string args = c.args;
        for (size_t at = args.find('@'); at != std::string::npos; at = args.find('@')) args.replace(at, 1, dir);
        e2e::Run run;
        run.args = "check INI=" + quote(dir + "/KESTREL.INI") + " " + args + " >out 2>err";
        EXPECT_TRUE(t->start(run)) << c.name;
        runs.push_back(std::move(t));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        Tmux& t = *runs[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.exit_code(), c.code);
        const std::string out = t.file("out").value_or("");
        for (std::string line : c.lines) {
            for (size_t at = line.find('@'); at != std::string::npos; at = line.find('@')) line.replace(at, 1, t.dir());
            EXPECT_NE(out.find(line), std::string::npos) << line << "\n---\n" << out;
        }
        EXPECT_EQ(t.file("err").value_or("?"), "");
        // No directory made, no log line, no ERROR.LOG, no spy socket, and
        // the terminal, which the check only looks at, as it was.
        EXPECT_EQ(listing(t.dir()), before[i]);
        EXPECT_EQ(t.file("stty.after"), t.file("stty.before"));
    }
}
