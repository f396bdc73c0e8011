// The colour markup, line ends, centring and the BEL of notices.
#include <gtest/gtest.h>

#include "fake/door_fixture.h"
#include "platform/run_error.h"

using namespace door;

namespace {

// What a remote caller receives for one DOORPUTS.
std::string sent_for(std::string_view text, int16_t graph, int16_t mode = 0, int16_t newline = 0) {
    fake::fresh_door(true);
    Door.GraphMode = graph;
    DOORPUTS(text, mode, newline);
    return fake::sent();
}

}  // namespace

TEST(Markup, TranslatesOrRemovesEveryCode) {
    struct {
        std::string_view text;
        std::string ansi;
        std::string plain;
    } cases[] = {
        {"^[{1^]} ANSI Color", "\x1b[0;1;31m[\x1b[0;1;33m1\x1b[0;1;31m]\x1b[0;1;37m ANSI Color", "[1] ANSI Color"},
        {"}Press ^[{ENTER^]} to Continue : ",
         "\x1b[0;1;37mPress \x1b[0;1;31m[\x1b[0;1;33mENTER\x1b[0;1;31m]\x1b[0;1;37m to Continue : ",
         "Press [ENTER] to Continue : "},
        {"%*~x", "\x1b[0;34m\x1b[5mx", "x"},
        {"*//a//b", "\x1b[0;36ma\x1b[0;1;36mb", "ab"},
        {"a/b", "a/b", "a/b"},
        {"50% off 3*4 ", "50% off 3*4 ", "50% off 3*4 "},
        {"%\\\\", "\x1b[0;30;47m\x1b[5m\\", "\\"},
        {"\\\\", "\x1b[0;30;47m", ""},
        {"a``b`c", "a\r\nb\x1b[0;1;32mc", "a\r\nbc"},
        {"\x1b[2;5H\x1b[0;1;32m", "\x1b[2;5H\x1b[0;1;32m", "\x1b[2;5H\x1b[0;1;32m"},
        {"%}*}}", "\x1b[0;1;37m\x1b[5m\x1b[0;37m\x1b[0;1;37m", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(sent_for(c.text, 1), c.ansi);
        EXPECT_EQ(sent_for(c.text, 0), c.plain);
    }
}

TEST(Markup, CentresAfterTheFirstBars) {
    EXPECT_EQ(sent_for("drop||Hello", 0), std::string(37, ' ') + "Hello");
    EXPECT_EQ(sent_for("||", 0), std::string(39, ' '));
    EXPECT_EQ(sent_for("||" + std::string(80, 'x'), 0), std::string(80, 'x'));
    // A later pair is markup like any other: two magenta codes.
    EXPECT_EQ(sent_for("||ab||", 1), std::string(37, ' ') + "ab\x1b[0;1;35m\x1b[0;1;35m");
    // Mode 2 centres only; mode -1 touches nothing.
    EXPECT_EQ(sent_for("||a``~", 1, 2), std::string(37, ' ') + "a``~");
    EXPECT_EQ(sent_for("x||a``~", 1, -1), "x||a``~");
}

TEST(Markup, NoticesRingTheCallersBell) {
    EXPECT_EQ(sent_for("Hi", 0, 1, 1), "Hi\r\n\a");
    EXPECT_EQ(sent_for("", 0, 0, 1), "\r\n");

    fake::fresh_door(false);
    DOORPUTS("Hi", 1, 1);
    EXPECT_EQ(fake::sent(), "");
    EXPECT_EQ(fake::row(1), "Hi");
    EXPECT_EQ(terminal::screen().row, 2);
}

TEST(Markup, PlainTextWritesLocallyInTheTextColour) {
    fake::fresh_door(false);
    Door.GraphMode = 0;
    Door.TextColor = 0;
    DOORPUTS("\x1b[0;1;31mred", 0, 0);
    EXPECT_EQ(Door.TextColor, 15);
    EXPECT_EQ(fake::row(1), "red");
    EXPECT_EQ(fake::attr_at(1, 1), 0x0F);  // not mirrored: TextColor on black

    fake::fresh_door(false);
    Door.GraphMode = 1;
    DOORPUTS("^red", 0, 0);
    EXPECT_EQ(fake::attr_at(1, 1), 0x0C);
}

TEST(Newlines, ZeroOrLessGivesOne) {
    fake::fresh_door(true);
    NEWLINES(0);
    NEWLINES(-4);
    NEWLINES(2);
    EXPECT_EQ(fake::sent(), "\r\n\r\n\r\n\r\n");
}

TEST(Colorput, OnlyForColourCallers) {
    EXPECT_EQ(sent_for("", 0), "");
    fake::fresh_door(true);
    Door.GraphMode = 0;
    COLORPUT("\x1b[0;1;32m");
    EXPECT_EQ(fake::sent(), "");
    Door.GraphMode = 1;
    COLORPUT("\x1b[0;1;32m");
    EXPECT_EQ(fake::sent(), "\x1b[0;1;32m");
}

TEST(LocalScreenOnly, KeepsTheLineOutAndPutsTheModeBack) {
    for (bool remote : {true, false}) {
        SCOPED_TRACE(remote);
        fake::fresh_door(remote);
        const int16_t before = Door.LocalMode;
        {
            LocalScreenOnly sysop_only;
            DOORPUTS("For the sysop", 1, 1);
        }
        EXPECT_EQ(Door.LocalMode, before);
        EXPECT_EQ(fake::sent(), "");
        EXPECT_EQ(fake::row(1), "For the sysop");
        // A failure thrown through it puts the mode back too.
        try {
            LocalScreenOnly sysop_only;
            throw platform::RunError(platform::kInputPastEnd, "input past end");
        } catch (const platform::RunError&) {
            EXPECT_EQ(Door.LocalMode, before);
        }
    }
}
