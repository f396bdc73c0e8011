// The local screen drawn on the sysop's terminal, in the character set its
// locale names. Pure: it works out the bytes, the console host writes them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/screen.h"

namespace terminal {

// What the terminal shows, as far as the bytes sent so far made it.
struct DrawnScreen {
    bool valid = false;  // false: nothing is known, the next drawing is whole
    std::array<std::array<Cell, kScreenCols>, kScreenRows> cells{};
    int row = 1;  // where the terminal's cursor stands
    int col = 1;
    bool cursor_visible = true;
    int attr = -1;  // the colour the terminal writes in; -1 unknown
};

// The character sets a locale can give the sysop's terminal.
enum class ConsoleSet : uint8_t { kUtf8, kCp437, kOther };

struct LocaleSet {
    ConsoleSet set = ConsoleSet::kUtf8;
    std::string codeset;  // kOther: the set's name, for the C library
};

// The set for a locale: its name (as the C library chose it, or as the
// environment gives it when the library has no such locale) and the
// codeset the library reports for it (empty when it has none; the name's
// ".codeset" then counts). Only a locale that names a set other than UTF-8
// leaves UTF-8: none, "C" and "POSIX" keep it, since terminals that are
// UTF-8 are run with no locale at all (daemons, cron, a bare su).
LocaleSet console_set_of(std::string_view locale, std::string_view codeset);

// The code point each byte from 0x80 up stands for in a single-byte set;
// 0 where the set has none.
using HighHalf = std::array<char32_t, 128>;

// Code page 437's own upper half.
HighHalf cp437_high_half();

// How the sysop's terminal takes and gives its characters; made by one of
// the two below.
struct ConsoleCharset {
    bool utf8 = true;
    // Each code page 437 byte as the terminal is sent it: its glyph in the
    // terminal's set, or else an ASCII stand-in. Never empty, and never a
    // byte the terminal's set holds as a control code.
    std::array<std::string, 256> glyphs;
    // For a single-byte set: the code page 437 character each byte from
    // 0x80 up is as a key, 0 for none.
    std::array<unsigned char, 128> keys{};
};

// UTF-8: each byte as its Unicode glyph, the control codes' smileys and
// arrows included.
ConsoleCharset utf8_console();

// A single-byte set (code page 437, Latin-1, KOI8-R, ASCII...): ASCII as
// it is, every other glyph as the byte the set has for it, or else its
// stand-in. On a code page 437 terminal that sends each byte from 0x80 up
// as itself; a control code's glyph (the smileys, the arrows, the house)
// has no byte a terminal draws, and goes as its stand-in too.
ConsoleCharset single_byte_console(const HighHalf& set);

// The ASCII character that stands in for a glyph a terminal's set lacks:
// '#' for the blocks, '.', ':' and '%' for the shades, '+', '-', '|' and
// '=' for the box drawing, the letter without its accent.
char ascii_stand_in(unsigned char ch);

// The bytes that bring the terminal from drawn to now, in one string, and
// drawn brought up to date with them: the cells that changed (every cell
// when drawn is not valid, after clearing the terminal), then the cursor's
// place and visibility. Empty when nothing changed. Every cell goes out as
// its glyph in the terminal's set, so no byte of the screen ever reaches
// the terminal as a control code.
std::string render_screen(const TextScreen& now, DrawnScreen& drawn, const ConsoleCharset& charset);

// The SGR sequence of a PC attribute: colours 0 to 7 as ANSI's, bright as
// bold with the bright colour, blink as blink.
std::string sgr_of(uint8_t attr);

}  // namespace terminal
