// The command's own options end to end: --help, --version and a mistyped
// option, answered on the terminal before any configuration is read.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tmux.h"

using namespace e2e;

namespace {

// Every word a sysop may write: on the command line, in the environment
// and in KESTREL.INI. The help and the manual page must name each one.
constexpr std::string_view kNamed[] = {"NODE=",          "INI=",
                                       "ALT=",           "DROP=",
                                       "DEVICE=",        "DATA=PCBOARD.SYS",
                                       "FOSSIL",         "OFFLINE",
                                       "LOCAL",          "COLOR OFF",
                                       "DETECT",         "STATUS",
                                       "FX=OFF",         "spy",
                                       "--help",         "--version",
                                       "KESTREL",        "BBS NAME=",
                                       "BBS TYPE=",      "BBS DATA=",
                                       "NODES=",         "detect rip/ansi=",
                                       "SYSOP SHELL=",   "SPY DIR=",
                                       "SESSION LOG=",   "INACTIVITY=",
                                       "NODEn=",         "NODEn COMPORT=",
                                       "NODEn BAUD=",    "NODEn LOCK=",
                                       "NODEn FOSSIL=",  "NODEn CTS/RTS=",
                                       "NODEn DEVICE=",  "NODEn TELNET=",
                                       "NODEn CHARSET=", "comportp IRQ=",
                                       "comportp BASE=", "STDIO",
                                       "ERROR.LOG",      "PLUMHALL",
                                       "PLUMHALL-SPY",   "nodeN.sock",
                                       "DOOR.SYS",       "DOOR32.SYS",
                                       "USERS.SYS",      "check"};

// A run in an empty directory with no KESTREL: whatever the door would
// read or write there shows up as a file.
struct Answer {
    std::optional<int> code;
    std::string screen;
    std::string out;  // standard output, where the run sent it to a file
    std::string files;
};

Answer answer(const std::string& args) {
    Tmux t;
    Answer a;
    Run run;
    run.args = args;
    if (!t.start(run)) return a;
    a.code = t.exit_code();
    t.wait_for("DONE>");
    a.screen = t.screen();
    a.out = t.file("out").value_or("");
    a.files =
        sh("cd " + quote(t.dir()) + " && ls -A | grep -v -x -e tmux.conf -e tmux.sock -e pid -e rc -e stty.before -e " +
           "stty.after -e out -e err")
            .output;
    return a;
}

}  // namespace

TEST(Cli, VersionAndHelpAnswerAndTouchNothing) {
    Answer version = answer("--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(screen_row(version.screen, 1).rfind("plumhall (The Plumhall) ", 0), 0u) << version.screen;
    EXPECT_NE(version.screen.find("MIT"), std::string::npos) << version.screen;
    EXPECT_EQ(version.files, "");

    // Among the door's words, as a board would pass them, --help still wins,
    // and it reads no configuration: no complaint that KESTREL is missing.
    Answer help = answer("NODE=1 --help >out");
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(screen_row(help.screen, 1), "DONE>") << help.screen;
    EXPECT_EQ(help.out.rfind("Usage: plumhall", 0), 0u) << help.out;
    EXPECT_EQ(help.files, "");
    for (std::string_view name : kNamed) {
        SCOPED_TRACE(name);
        EXPECT_NE(help.out.find(name), std::string::npos);
    }
}

// An answer that does not reach its reader (a full disk, a closed pipe) is
// a failure, said on standard error; the help names "--" among the options.
TEST(Cli, AnAnswerThatCannotBeWrittenIsAFailure) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        Answer a = answer(std::string(option) + " >/dev/full");
        EXPECT_EQ(a.code, 1);
        EXPECT_EQ(screen_row(a.screen, 1), "plumhall: the answer could not be written to standard output") << a.screen;
        EXPECT_EQ(a.files, "");
    }
    Answer help = answer("--help >out");
    EXPECT_NE(help.out.find("\n  --                every word after it is the door's"), std::string::npos) << help.out;
}

TEST(Cli, AWordThatLooksLikeAnOptionIsRefused) {
    struct {
        const char* args;
        const char* said;
    } cases[] = {
        {"--foo", "plumhall: unknown option '--foo'; try 'plumhall --help'"},
        {"NODE=1 -x", "plumhall: unknown option '-x'; try 'plumhall --help'"},
        {"'LOCAL --helpme'", "plumhall: unknown option '--helpme'; try 'plumhall --help'"},
    };
    for (auto [args, said] : cases) {
        SCOPED_TRACE(args);
        // One line, on standard error only: standard output goes to a file.
        Answer a = answer(std::string(args) + " >out");
        EXPECT_EQ(a.code, 2);
        EXPECT_EQ(screen_row(a.screen, 1), said) << a.screen;
        EXPECT_EQ(screen_row(a.screen, 2), "DONE>") << a.screen;
        EXPECT_EQ(a.out, "");
        EXPECT_EQ(a.files, "");
    }
}

TEST(Cli, TheDoorsOwnWordsStillStartIt) {
    // After "--" a word is the door's: without a configuration the door
    // starts and says KESTREL is missing, as it always has.
    for (const char* args : {"OFFLINE", "-- OFFLINE"}) {
        SCOPED_TRACE(args);
        Tmux t;
        e2e::Run run;
        run.args = args;
        ASSERT_TRUE(t.start(run));
        EXPECT_TRUE(t.wait_for("KESTREL Environment Variable Not Found!")) << t.screen();
        EXPECT_EQ(t.exit_code(), 0);
    }
}

TEST(Cli, TheManualPageNamesEveryWord) {
    // As man shows it, on a line long enough that nothing is hyphenated.
    Shell page = sh("MANWIDTH=250 man -E UTF-8 -l " + quote(PLUMHALL_SOURCE_DIR "/doc/plumhall.6") + " 2>/dev/null");
    ASSERT_EQ(page.status, 0);
    for (std::string_view name : kNamed) {
        SCOPED_TRACE(name);
        EXPECT_NE(page.output.find(name), std::string::npos);
    }
    for (std::string_view section : {"EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES", "NODE1 DEVICE=STDIO"}) {
        SCOPED_TRACE(section);
        EXPECT_NE(page.output.find(section), std::string::npos);
    }
}
