// A caller over rlogin: the handshake taken apart, his board found by its
// secret in either user name, his name and terminal, and the boards of
// KESTREL.INI.
#include "door/rlogin.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "door/check.h"
#include "door/config.h"
#include "door/door.h"

using namespace door;
using namespace std::string_view_literals;

TEST(Rlogin, HandshakeIsANulAndThreeNulEndedStrings) {
    struct {
        std::string_view bytes;
        bool taken;
        std::string_view client, server, terminal;
    } cases[] = {
        {"\0bostic\0kbostic\0vt100/9600\0"sv, true, "bostic", "kbostic", "vt100/9600"},
        {"\0\0\0\0"sv, true, "", "", ""},
        {"bostic\0kbostic\0vt100/9600\0"sv, false, "", "", ""},      // no NUL before it
        {"\0bostic\0kbostic\0vt100/9600"sv, false, "", "", ""},      // the last string unended
        {"\0bostic\0kbostic\0"sv, false, "", "", ""},                // two strings
        {"\0bostic\0kbostic\0vt100\0extra\0"sv, false, "", "", ""},  // four
        {""sv, false, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        const auto h = parse_handshake(c.bytes);
        ASSERT_EQ(h.has_value(), c.taken);
        if (!h) continue;
        EXPECT_EQ(h->client_user, c.client);
        EXPECT_EQ(h->server_user, c.server);
        EXPECT_EQ(h->terminal, c.terminal);
    }
}

// One user name is a listed board's secret, the other the caller: Synchronet
// and SyncTERM send the secret first, other clients second.
TEST(Rlogin, BoardIsFoundByItsSecretInEitherName) {
    const std::vector<BoardEntry> boards = {{"HAVEN", "hunter2"}, {"OTHER", "s3cret"}};
    struct {
        std::string_view client, server;
        std::string_view board, caller;
    } cases[] = {
        {"hunter2", "ada lovelace", "HAVEN", "ada lovelace"},
        {"Ada Lovelace", "s3cret", "OTHER", "Ada Lovelace"},
        {"hunter", "ada", "", ""},    // a prefix of a secret is no secret
        {"hunter22", "ada", "", ""},  // nor is one with more after it
        {"HUNTER2", "ada", "", ""},   // secrets keep their case
        {"ada", "bob", "", ""},
        {"hunter2", "\x1b[2J", "HAVEN", "[2J"},  // the caller's name, cleaned
        {"hunter2", "\r\n", "HAVEN", ""},        // a board that names no caller
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.client) + " / " + std::string(c.server));
        const RloginAdmission a = admit({Cp437(c.client), Cp437(c.server), "ansi/38400"}, boards);
        EXPECT_EQ(a.board == nullptr ? std::string_view() : std::string_view(a.board->Tag), c.board);
        EXPECT_EQ(a.caller, c.caller);
    }
}

TEST(Rlogin, CallersNameIsBoundedAndHarmless) {
    struct {
        std::string_view text, name;
    } cases[] = {
        {"  ada   lovelace  ", "ada lovelace"},
        {"ada\x07\x1b\x7f lovelace", "ada lovelace"},
        {"ADA\xff LOVELACE", "ADA\xff LOVELACE"},  // code page 437 stays
        {"../../etc/passwd", "../../etc/passwd"},  // the save's file name escapes it
        {std::string_view("0123456789012345678901234567890123456789OVERFLOW"),
         "0123456789012345678901234567890123456789"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(handshake_name(c.text), c.name);
    }
}

TEST(Rlogin, TerminalFieldGivesAnsiAndSpeed) {
    struct {
        std::string_view terminal;
        bool ansi;
        int32_t speed;
    } cases[] = {
        {"ansi/38400", true, 38400},
        {"ANSI-BBS/115200", true, 115200},
        {"xterm-256color/9600", true, 9600},
        {"vt100", true, 38400},
        {"syncterm/0", true, 38400},
        {"dumb/2400", false, 2400},
        {"", false, 38400},
        {"/300", false, 300},
        {"unknown/fast", false, 38400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.terminal));
        EXPECT_EQ(terminal_speaks_ansi(c.terminal), c.ansi);
        EXPECT_EQ(terminal_speed(c.terminal), c.speed);
    }
}

// BOARD lines: a tag is used in a path, so a bad one is a problem that
// names its line; the secret is never in it, and the line sets nothing but
// the board.
TEST(Rlogin, BoardsOfTheConfiguration) {
    Door = {};
    Config = {};
    read_config_text(
        "BBS NAME=Server\r\n"
        "NODES=4\r\n"
        "BOARD HAVEN=hunter2  \r\n"
        "  board remote_2 = pass=word\r\n"
        "BOARD ../up=topsecret1\r\n"
        "BOARD b@d=topsecret2\r\n"
        "BOARD EMPTY=\r\n"
        "BOARD X=abcNODES=9 BBS NAME=Forged\r\n"
        "; BOARD OFF=topsecret3\r\n"
        "RLOGIN MINUTES=45\r\n");
    ASSERT_EQ(Config.Boards.size(), 3u);
    EXPECT_EQ(Config.Boards[0].Tag, "HAVEN");
    EXPECT_EQ(Config.Boards[0].Secret, "hunter2");
    EXPECT_EQ(Config.Boards[1].Tag, "remote_2");  // a tag that begins REM is no remark
    EXPECT_EQ(Config.Boards[1].Secret, "pass=word");
    EXPECT_EQ(Config.Boards[2].Tag, "X");
    EXPECT_EQ(Door.NodeCount, 4);
    EXPECT_EQ(Door.BbsName, "Server");
    EXPECT_EQ(Config.RloginMinutes, 45);
    ASSERT_EQ(Config.BoardProblems.size(), 3u);
    EXPECT_EQ(Config.BoardProblems[0],
              "KESTREL.INI line 5, BOARD ../up: a board's tag is 1 to 32 letters, digits, '-' and '_'");
    EXPECT_NE(Config.BoardProblems[1].find("line 6, BOARD b@d"), std::string::npos);
    EXPECT_NE(Config.BoardProblems[2].find("line 7, BOARD EMPTY: the board has no secret"), std::string::npos);
    for (const Cp437& problem : Config.BoardProblems)
        EXPECT_EQ(problem.find("topsecret"), std::string::npos) << problem;
}
