// The local screen drawn on the sysop's terminal.
#include "terminal/render.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>

#include "terminal/cp437.h"

using terminal::Cell;
using terminal::ConsoleCharset;
using terminal::ConsoleSet;
using terminal::DrawnScreen;
using terminal::HighHalf;
using terminal::render_screen;
using terminal::TextScreen;

namespace {

#define ESC "\x1b"

// Upper halves of the single-byte sets: Latin-1's bytes are their own code
// points, ASCII has none, and of KOI8-R a few of its box pieces.
HighHalf latin1() {
    HighHalf set{};
    for (int b = 0x80; b < 0x100; ++b) set[b - 0x80] = static_cast<char32_t>(b);
    return set;
}
HighHalf koi8r_boxes() {
    HighHalf set{};
    set[0x80 - 0x80] = U'─';
    set[0x81 - 0x80] = U'│';
    set[0x8C - 0x80] = U'▄';
    set[0xA0 - 0x80] = U'═';
    return set;
}

// A screen and a terminal that already shows it.
struct Drawn {
    TextScreen now;
    DrawnScreen drawn;
    ConsoleCharset charset;
    explicit Drawn(ConsoleCharset cs = terminal::utf8_console()) : charset(std::move(cs)) {
        render_screen(now, drawn, charset);
    }
    void put(int row, int col, unsigned char ch, uint8_t attr = 0x07) { now.cells[row - 1][col - 1] = Cell{ch, attr}; }
    std::string render() { return render_screen(now, drawn, charset); }
};

}  // namespace

TEST(Render, FirstDrawingIsWhole) {
    TextScreen now;
    now.cells[0][0] = Cell{'H', 0x07};
    now.row = 2;
    now.col = 3;
    DrawnScreen drawn;
    const ConsoleCharset utf8 = terminal::utf8_console();
    std::string out = render_screen(now, drawn, utf8);
    EXPECT_TRUE(out.starts_with("\x1b[0m\x1b[H\x1b[2J\x1b[1;1H\x1b[0;37;40mH   "));
    EXPECT_TRUE(out.ends_with("\x1b[25;1H" + std::string(80, ' ') + "\x1b[2;3H\x1b[?25h"));
    EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 80 * 25 - 1);
    EXPECT_TRUE(drawn.valid);
    EXPECT_EQ(render_screen(now, drawn, utf8), "");  // nothing changed: not a byte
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

// The same cells on terminals of each set: a letter, the accented letter,
// a half block, box corners and lines, the shades, a smiley, an arrow, the
// house, sharp s, the degree, a half, the non-breaking space. A set draws
// what it has; for the rest an ASCII stand-in keeps the picture's shape.
TEST(Render, GlyphsInEachCharacterSet) {
    const std::string cells = "A\x82\xDC\xC9\xCD\xB3\xB0\xB2\x01\x1B\x7F\xE1\xF8\xAB\xFF";
    struct {
        const char* set;
        ConsoleCharset charset;
        std::string_view bytes;
    } cases[] = {
        {"UTF-8", terminal::utf8_console(), "Aé▄╔═│░▓☺←⌂ß°½\u00A0"},
        // A control code's byte would drive the terminal: its stand-in goes.
        {"CP437", terminal::single_byte_console(terminal::cp437_high_half()),
         "A\x82\xDC\xC9\xCD\xB3\xB0\xB2o<^\xE1\xF8\xAB\xFF"},
        {"Latin-1", terminal::single_byte_console(latin1()), "A\xE9#+=|.%o<^\xDF\xB0\xBD\xA0"},
        {"ASCII", terminal::single_byte_console(HighHalf{}), "Ae#+=|.%o<^Bo/ "},
        {"KOI8-R", terminal::single_byte_console(koi8r_boxes()), "Ae\x8C+\xA0\x81.%o<^Bo/ "},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.set);
        Drawn t(c.charset);
        for (size_t i = 0; i < cells.size(); ++i)
            t.put(1, static_cast<int>(i) + 1, static_cast<unsigned char>(cells[i]));
        EXPECT_EQ(t.render(), std::string(c.bytes) + "\x1b[1;1H");
    }
}

// Whatever bytes a caller got onto the screen, only glyphs reach the
// terminal, in every set: with our own sequences taken out, no byte is
// left that the terminal's set holds as a control code (C0, DEL, and C1 in
// the sets that have it), and a single-byte terminal gets one byte a cell.
TEST(Render, NoCellDrivesTheTerminal) {
    TextScreen now;
    std::string glyphs;
    for (int r = 0; r < terminal::kScreenRows; ++r)
        for (int c = 0; c < terminal::kScreenCols; ++c) {
            unsigned char ch = static_cast<unsigned char>((r * terminal::kScreenCols + c) % 256);
            now.cells[r][c] = Cell{ch, 0x07};
            terminal::append_utf8(glyphs, terminal::cp437_to_unicode(ch));
        }
    auto text_of = [&](const ConsoleCharset& cs) {
        DrawnScreen drawn;
        std::string out = render_screen(now, drawn, cs);
        return std::regex_replace(out, std::regex(ESC "\\[[0-9;?]*[A-Za-z]"), "");
    };
    std::string utf8 = text_of(terminal::utf8_console());
    EXPECT_EQ(utf8, glyphs);
    for (unsigned char b : utf8) EXPECT_TRUE(b >= 0x20 && b != 0x7F) << int(b);

    struct {
        const char* set;
        HighHalf high;
    } sets[] = {
        {"CP437", terminal::cp437_high_half()},
        {"Latin-1", latin1()},
        {"ASCII", HighHalf{}},
        {"KOI8-R", koi8r_boxes()},
    };
    for (const auto& [set, high] : sets) {
        SCOPED_TRACE(set);
        std::string text = text_of(terminal::single_byte_console(high));
        EXPECT_EQ(text.size(), size_t{terminal::kScreenRows * terminal::kScreenCols});
        for (unsigned char b : text) {
            const char32_t cp = b < 0x80 ? b : high[b - 0x80];
            EXPECT_TRUE(cp >= 0x20 && !(cp >= 0x7F && cp < 0xA0)) << int(b);
        }
    }
}

// The set a locale gives the terminal: only a locale that names a set
// other than UTF-8 leaves it. A name the C library has no locale for
// counts by its ".codeset", as a name forwarded by ssh often is.
TEST(Render, CharacterSetOfTheLocale) {
    struct {
        std::string_view locale, codeset;
        ConsoleSet set;
        std::string_view name;
    } cases[] = {
        {"", "", ConsoleSet::kUtf8, ""},
        {"C", "ANSI_X3.4-1968", ConsoleSet::kUtf8, ""},
        {"POSIX", "ANSI_X3.4-1968", ConsoleSet::kUtf8, ""},
        {"C.UTF-8", "UTF-8", ConsoleSet::kUtf8, ""},
        {"en_US.utf8", "UTF-8", ConsoleSet::kUtf8, ""},
        {"de_DE.UTF-8", "", ConsoleSet::kUtf8, ""},  // not installed
        {"fr_FR", "", ConsoleSet::kUtf8, ""},        // not installed, no set named
        {"en_US", "ISO-8859-1", ConsoleSet::kOther, "ISO-8859-1"},
        {"sysop", "IBM437", ConsoleSet::kCp437, "IBM437"},
        {"en_US.cp437", "", ConsoleSet::kCp437, "cp437"},
        {"C.IBM437", "", ConsoleSet::kCp437, "IBM437"},
        {"ru_RU.KOI8-R@cyrillic", "", ConsoleSet::kOther, "KOI8-R"},
        {"C.ANSI_X3.4-1968", "ANSI_X3.4-1968", ConsoleSet::kOther, "ANSI_X3.4-1968"},
    };
    for (auto [locale, codeset, set, name] : cases) {
        SCOPED_TRACE(locale);
        terminal::LocaleSet got = terminal::console_set_of(locale, codeset);
        EXPECT_EQ(got.set, set);
        EXPECT_EQ(got.codeset, name);
    }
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
