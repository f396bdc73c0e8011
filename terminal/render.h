// The local screen drawn on the sysop's terminal. Pure: it works out the
// bytes, the console host writes them.
#pragma once

#include <array>
#include <string>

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

// The bytes that bring the terminal from drawn to now, in one string, and
// drawn brought up to date with them: the cells that changed (every cell
// when drawn is not valid, after clearing the terminal), then the cursor's
// place and visibility. Empty when nothing changed. Every cell goes out as
// its glyph, so no byte of the screen ever reaches the terminal as a
// control code.
std::string render_screen(const TextScreen& now, DrawnScreen& drawn);

// The SGR sequence of a PC attribute: colours 0 to 7 as ANSI's, bright as
// bold with the bright colour, blink as blink.
std::string sgr_of(uint8_t attr);

}  // namespace terminal
