// The local screen's ANSI interpreter.
#include <gtest/gtest.h>

#include "fake/door_fixture.h"

using namespace door;

namespace {

void at(int row, int col) { terminal::scr_locate(row, col); }

}  // namespace

// The window is rows 1 to 23 and columns 1 to 80, and moves stop at its edge. A count that comes
// out below one still moves by one: "0A" goes up a row, and ".5C" rounds to 0 yet goes from column
// 4 to 5. Final letters are case-sensitive: "7;9F" places the cursor, while "0;0f" is not
// understood, so its "[0;0" prints as four characters and leaves column 8.
TEST(Gapputs, MovesTheCursorWithinTheWindow) {
    struct {
        int row, col;
        std::string_view text;
        int to_row, to_col;
    } cases[] = {
        {5, 5, "\x1b[25;1H", 23, 1},
        {5, 5, "\x1b[H", 1, 1},
        {1, 1, "\x1b[5;99H", 5, 80},
        {2, 4, "\x1b[3A", 1, 4},
        {5, 4, "\x1b[A", 4, 4},
        {5, 4, "\x1b[0A", 4, 4},
        {20, 4, "\x1b[9B", 23, 4},
        {3, 78, "\x1b[5C", 3, 80},
        {3, 4, "\x1b[9D", 3, 1},
        {3, 4, "\x1b[2.6C", 3, 7},
        {3, 4, "\x1b[0;0f", 3, 8},
        {3, 4, "\x1b[7;9F", 7, 9},
        {3, 4, "\x1b[-4;-2H", 1, 1},
        {3, 4, "\x1b[5h\x1b[7l", 3, 4},
        // Halves go to the even number.
        {3, 4, "\x1b[2.5C", 3, 6},
        {3, 4, "\x1b[3.5C", 3, 8},
        {3, 4, "\x1b[2.51C", 3, 7},
        {3, 4, "\x1b[.5C", 3, 5},
        // Numbers past any int stay numbers, at the edge of the window.
        {5, 5, "\x1b[2147483647C", 5, 80},
        {5, 5, "\x1b[2147483647D", 5, 1},
        {5, 5, "\x1b[2147483648A", 1, 5},
        {5, 5, "\x1b[99999999999999999999B", 23, 5},
        {5, 5, "\x1b[-2147483649C", 5, 6},
        {5, 5, "\x1b[9999.5C", 5, 80},
        {5, 5, "\x1b[2147483647;2147483647H", 23, 80},
        {5, 5, "\x1b[-2147483648;-2147483648H", 1, 1},
        // Many parameters: the first two place the cursor.
        {5, 5, "\x1b[3;4;5;6;7;8;9;10;11;12;13;14;15;16H", 3, 4},
    };
    for (auto& c : cases) {
        // Dropping the leading ESC keeps the trace readable in a failure report.
        SCOPED_TRACE(std::string(c.text.substr(1)));
        // The cursor and a half-read sequence outlive a call, so each case needs a fresh start.
        fake::fresh_door();
        at(c.row, c.col);
        GAPPUTS(c.text);
        EXPECT_EQ(terminal::screen().row, c.to_row);
        EXPECT_EQ(terminal::screen().col, c.to_col);
    }
}

// Bright adds 8 to the foreground and blink adds 16: "1;5;31;44" gives 4 + 8 + 16 = 28 on 1.
// Parameter 2 takes away the 8 and leaves the blink, so the last case ends 9, 25, 17, 19. With
// GraphMode 0 the colour numbers are ignored but bright still counts, hence 7 + 8 = 15.
TEST(Gapputs, SetsColours) {
    struct {
        std::string text;
        int16_t graph;
        int16_t fg, bg;
    } cases[] = {
        {"\x1b[0;1;33m", 1, 14, 0},
        {"\x1b[0;1;33m", 0, 15, 0},
        {"\x1b[1;5;31;44m", 1, 28, 1},
        {"\x1b[0;7m", 1, 0, 7},
        {"\x1b[1;34;2m", 1, 1, 0},
        {"\x1b[0;5;8m", 1, 0, 0},
        {"\x1b[0;1;31m\x1b[32m", 1, 10, 0},
        {"\x1b[;1m", 1, 15, 0},
        // Huge numbers have no meaning, however they would wrap.
        {"\x1b[0;4294967333;4294967297m", 1, 7, 0},
        {"\x1b[0;99999999999999999999m", 1, 7, 0},
        // Every parameter a sequence can hold is applied: 38 resets, then bright.
        {"\x1b[" + std::string(38, ';') + "1m", 1, 15, 0},
        {"\x1b[0;31;1;5;2;44;7;1;32;1;0;1;34;5;2;36m", 1, 19, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.substr(1)));
        fake::fresh_door();
        Door.GraphMode = c.graph;
        GAPPUTS(c.text);
        // No case expects -1, so a GETCOLOR that sets nothing fails the test.
        int16_t fg = -1, bg = -1;
        GETCOLOR(fg, bg);
        EXPECT_EQ(fg, c.fg);
        EXPECT_EQ(bg, c.bg);
    }
    // ESC [m changes nothing and re-applies the colour.
    fake::fresh_door();
    Door.GraphMode = 1;
    GAPPUTS("\x1b[0;1;36m\x1b[mx");
    // Bright cyan, 3 + 8; a reset to the default colour would give 0x07 here.
    EXPECT_EQ(fake::attr_at(1, 1), 0x0B);
}

TEST(Gapputs, ShowsWhatItDoesNotUnderstandAsText) {
    fake::fresh_door();
    // Both the ESC and the final letter are lost; what was held between them is printed.
    GAPPUTS("\x1b[6n");
    EXPECT_EQ(fake::row(1), "[6");

    fake::fresh_door();
    GAPPUTS("\x1b[" + std::string(45, '7'));
    // "[" and 40 digits are held; the 41st digit shows them and is dropped.
    EXPECT_EQ(fake::row(1), "[" + std::string(40, '7') + "7777");

    fake::fresh_door();
    GAPPUTS("\x1b[12 x");  // a blank breaks the sequence and is dropped
    EXPECT_EQ(fake::row(1), "[12x");

    fake::fresh_door();
    // The explicit length is needed because the text starts with a NUL, which would otherwise end
    // it at once.
    GAPPUTS(std::string("\0\x07\x08", 3));  // control bytes are glyphs here
    EXPECT_EQ(fake::row(1), std::string("\0\x07\x08", 3));
}

// The unfinished sequence is held between calls, so the parameters join up as 0, 1 and 32: bright
// green, 2 + 8.
TEST(Gapputs, SequenceSplitOverTwoTexts) {
    fake::fresh_door();
    Door.GraphMode = 1;
    GAPPUTS("\x1b[0;1");
    GAPPUTS(";32mA");
    EXPECT_EQ(fake::row(1), "A");
    EXPECT_EQ(fake::attr_at(1, 1), 0x0A);
}

TEST(Gapputs, SavesAndRestoresThePosition) {
    fake::fresh_door();
    at(4, 9);
    // With no position saved yet, a restore leaves the cursor where it is.
    GAPPUTS("\x1b[u");
    EXPECT_EQ(terminal::screen().row, 4);
    GAPPUTS("\x1b[s\x1b[1;1Habc\x1b[u");
    EXPECT_EQ(terminal::screen().row, 4);
    EXPECT_EQ(terminal::screen().col, 9);
}

TEST(Gapputs, ClearsAndErases) {
    fake::fresh_door(true);
    Door.GraphMode = 1;
    GAPPUTS("old text\x1b[1J");
    EXPECT_EQ(fake::row(1), "");
    // The caller gets the door's clear first, then the text itself.
    EXPECT_EQ(fake::sent(), "\x1b[0;0m\x1b[2J\x1b[Hold text\x1b[1J");

    fake::fresh_door();
    // From column 7 the cursor goes back to 4, the erase clears "def", and X lands in the place of
    // "d".
    GAPPUTS("abcdef\x1b[3D\x1b[KX");
    EXPECT_EQ(fake::row(1), "abcX");
}

TEST(Gapputs, LineEndsWrapAndScroll) {
    fake::fresh_door(true);
    GAPPUTS("\r\n");
    EXPECT_EQ(terminal::screen().row, 2);
    EXPECT_EQ(terminal::screen().col, 1);
    EXPECT_EQ(fake::sent(), "\r\n");

    fake::fresh_door();
    GAPPUTS(std::string(80, 'a') + "b");
    EXPECT_EQ(fake::row(2), "b");

    fake::fresh_door();
    terminal::scr_poke(24, 1, 'S', 0x1F);  // the status bar stays put
    for (int i = 1; i <= 24; ++i) GAPPUTS("line " + std::to_string(i) + "\r\n");
    EXPECT_EQ(fake::row(1), "line 3");
    EXPECT_EQ(fake::row(22), "line 24");
    EXPECT_EQ(fake::row(23), "");
    EXPECT_EQ(fake::row(24), "S");
}

TEST(Gapputs, SendsNothingInALocalRun) {
    fake::fresh_door();
    // A local run has no line to lose, so GAPPUTS must return normally even now.
    fake::drop_carrier();
    GAPPUTS("hello");
    EXPECT_EQ(fake::sent(), "");
}

TEST(Gapputs, LostCarrierStopsTheTextAndEndsTheRun) {
    fake::fresh_door(true);
    GAPPUTS("first");
    fake::drop_carrier();
    // EXPECT_THROW checks just the type, so the inner catch looks at the exit code and throws
    // again.
    EXPECT_THROW(
        {
            try {
                GAPPUTS("second");
            } catch (const fake::ProgramExit& e) {
                EXPECT_EQ(e.code, 0);
                throw;
            }
        },
        fake::ProgramExit);
    EXPECT_EQ(fake::sent(), "first");
    EXPECT_FALSE(fake::line_open());
    // The message is 28 characters long, so 26 blanks centre it in 80 columns.
    EXPECT_EQ(fake::row(3), std::string(26, ' ') + "* Loss of Carrier Detected *");
    // The star in column 27 blinks in bright red; the words, from column 29 on, are checked at
    // column 30 for bright white.
    EXPECT_EQ(fake::attr_at(3, 27), 0x8C);
    EXPECT_EQ(fake::attr_at(3, 30), 0x0F);
}
