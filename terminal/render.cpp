// The renderer of the local screen.
#include "terminal/render.h"

#include "terminal/cp437.h"

namespace terminal {

namespace {

void append_number(std::string& out, int n) {
    if (n >= 10) append_number(out, n / 10);
    out += static_cast<char>('0' + n % 10);
}

// CUP: the cursor to a 1-based row and column.
void append_cup(std::string& out, int row, int col) {
    out += "\x1b[";
    append_number(out, row);
    out += ';';
    append_number(out, col);
    out += 'H';
}

}  // namespace

std::string sgr_of(uint8_t attr) {
    std::string out = "\x1b[0";
    int fg = attr & 7;
    if (attr & 0x08) out += ";1";
    if (attr & 0x80) out += ";5";
    out += (attr & 0x08) ? ";9" : ";3";
    out += static_cast<char>('0' + kAnsiPcColour[fg]);
    out += ";4";
    out += static_cast<char>('0' + kAnsiPcColour[(attr >> 4) & 7]);
    out += 'm';
    return out;
}

std::string render_screen(const TextScreen& now, DrawnScreen& drawn) {
    std::string out;
    const bool whole = !drawn.valid;
    if (whole) {
        // The terminal may hold anything (another size, a shell's leftovers).
        out += "\x1b[0m\x1b[H\x1b[2J";
        drawn.attr = -1;
    }
    // Where the next glyph would land without a cursor move; 0 when that is
    // not known (after column 80, where terminals differ).
    int pen_row = whole ? 0 : drawn.row;
    int pen_col = whole ? 0 : drawn.col;
    for (int r = 1; r <= kScreenRows; ++r) {
        for (int c = 1; c <= kScreenCols; ++c) {
            const Cell& cell = now.cells[r - 1][c - 1];
            Cell& old = drawn.cells[r - 1][c - 1];
            if (!whole && cell == old) continue;
            if (pen_row != r || pen_col != c) append_cup(out, r, c);
            if (drawn.attr != cell.attr) {
                out += sgr_of(cell.attr);
                drawn.attr = cell.attr;
            }
            append_utf8(out, cp437_to_unicode(cell.ch));
            old = cell;
            pen_row = r;
            pen_col = c + 1;
            if (pen_col > kScreenCols) pen_row = pen_col = 0;
        }
    }
    // The cursor goes back to where the door's cursor stands.
    if (pen_row != now.row || pen_col != now.col) append_cup(out, now.row, now.col);
    if (whole || drawn.cursor_visible != now.cursor_visible) out += now.cursor_visible ? "\x1b[?25h" : "\x1b[?25l";
    drawn.row = now.row;
    drawn.col = now.col;
    drawn.cursor_visible = now.cursor_visible;
    drawn.valid = true;
    return out;
}

}  // namespace terminal
