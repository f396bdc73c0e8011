// The local screen drawn on the sysop's terminal.
#include "terminal/render.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "terminal/cp437.h"

using terminal::Cell;
using terminal::DrawnScreen;
using terminal::render_screen;
using terminal::TextScreen;

namespace {

#define ESC "\x1b"

// A screen and a terminal that already shows it.
struct Drawn {
    TextScreen now;
    DrawnScreen drawn;
    Drawn() { render_screen(now, drawn); }
    void put(int row, int col, unsigned char ch, uint8_t attr = 0x07) { now.cells[row - 1][col - 1] = Cell{ch, attr}; }
    std::string render() { return render_screen(now, drawn); }
};

}  // namespace

TEST(Render, FirstDrawingIsWhole) {
    TextScreen now;
    now.cells[0][0] = Cell{'H', 0x07};
    now.row = 2;
    now.col = 3;
    DrawnScreen drawn;
    std::string out = render_screen(now, drawn);
    EXPECT_TRUE(out.starts_with("\x1b[0m\x1b[H\x1b[2J\x1b[1;1H\x1b[0;37;40mH   "));
    EXPECT_TRUE(out.ends_with("\x1b[25;1H" + std::string(80, ' ') + "\x1b[2;3H\x1b[?25h"));
    EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 80 * 25 - 1);
    EXPECT_TRUE(drawn.valid);
    EXPECT_EQ(render_screen(now, drawn), "");  // nothing changed: not a byte
}

TEST(Render, SendsOnlyWhatChanged) {
    struct {
        const char* name;
        void (*change)(Drawn&);
        std::string_view bytes;
    } cases[] = {
        {"one cell", [](Drawn& t) { t.put(5, 10, 'A'); }, "\x1b[5;10HA\x1b[1;1H"},
        {"a run", [](Drawn& t) { t.put(5, 10, 'A'), t.put(5, 11, 'B'); }, "\x1b[5;10HAB\x1b[1;1H"},
        {"two rows", [](Drawn& t) { t.put(2, 1, 'a'), t.put(3, 1, 'b'); }, "\x1b[2;1Ha\x1b[3;1Hb\x1b[1;1H"},
        // Past column 80 terminals differ: the next row is reached by a move.
        {"a row's end", [](Drawn& t) { t.put(3, 80, 'a'), t.put(4, 1, 'b'); }, "\x1b[3;80Ha\x1b[4;1Hb\x1b[1;1H"},
        {"the cursor behind the text",
         [](Drawn& t) {
             t.put(1, 1, 'o'), t.put(1, 2, 'k');
             t.now.col = 3;
         },
         "ok"},
        {"the same again", [](Drawn& t) { t.put(1, 1, ' '); }, ""},
        {"the cursor only", [](Drawn& t) { t.now.row = 23, t.now.col = 80; }, "\x1b[23;80H"},
        {"the cursor hidden", [](Drawn& t) { t.now.cursor_visible = false; }, "\x1b[?25l"},
        {"a colour", [](Drawn& t) { t.put(1, 1, 'x', 0x1E); }, "\x1b[0;1;93;44mx\x1b[1;1H"},
        {"colours in a run", [](Drawn& t) { t.put(1, 1, 'a', 0x0C), t.put(1, 2, 'b', 0x0C), t.put(1, 3, 'c', 0x07); },
         "\x1b[0;1;91;40mab\x1b[0;37;40mc\x1b[1;1H"},
        {"a glyph", [](Drawn& t) { t.put(1, 1, 0xB0); }, "\xE2\x96\x91\x1b[1;1H"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn t;
        c.change(t);
        EXPECT_EQ(t.render(), c.bytes);
        EXPECT_EQ(t.render(), "");
    }
}

TEST(Render, ColoursOfTheAttributes) {
    struct {
        uint8_t attr;
        std::string_view sgr;
    } cases[] = {
        {0x07, "\x1b[0;37;40m"},     {0x0F, "\x1b[0;1;97;40m"}, {0x1E, "\x1b[0;1;93;44m"},
        {0x8C, "\x1b[0;1;5;91;40m"}, {0x70, "\x1b[0;30;47m"},   {0x41, "\x1b[0;34;41m"},
        {0x63, "\x1b[0;36;43m"},     {0xF5, "\x1b[0;5;35;47m"}, {0x00, "\x1b[0;30;40m"},
    };
    for (auto [attr, sgr] : cases) {
        SCOPED_TRACE(int(attr));
        EXPECT_EQ(terminal::sgr_of(attr), sgr);
    }
}

// Whatever bytes a caller got onto the screen, only glyphs reach the
// terminal: with our own sequences taken out, no control code is left.
TEST(Render, NoCellDrivesTheTerminal) {
    TextScreen now;
    std::string glyphs;
    for (int r = 0; r < terminal::kScreenRows; ++r)
        for (int c = 0; c < terminal::kScreenCols; ++c) {
            unsigned char ch = static_cast<unsigned char>((r * terminal::kScreenCols + c) % 256);
            now.cells[r][c] = Cell{ch, 0x07};
            terminal::append_utf8(glyphs, terminal::cp437_to_unicode(ch));
        }
    DrawnScreen drawn;
    std::string out = render_screen(now, drawn);
    std::string text = std::regex_replace(out, std::regex(ESC "\\[[0-9;?]*[A-Za-z]"), "");
    EXPECT_EQ(text, glyphs);
    for (unsigned char b : text) EXPECT_TRUE(b >= 0x20 && b != 0x7F) << int(b);
}

TEST(Render, InvalidDrawingStartsAgain) {
    Drawn t;
    t.put(4, 4, '*');
    t.drawn.valid = false;  // the terminal was resized or handed to a shell
    std::string out = t.render();
    EXPECT_TRUE(out.starts_with("\x1b[0m\x1b[H\x1b[2J"));
    EXPECT_NE(out.find("*"), std::string::npos);
    EXPECT_EQ(t.render(), "");
}
