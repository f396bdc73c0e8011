// The local text screen: writing, scrolling, clearing and reading its cells.
#include "terminal/screen.h"

#include <algorithm>

namespace terminal {

namespace {

// Rows and columns count from 1 in every call, while cells are stored from 0, hence the - 1 at
// each access.
TextScreen the_screen;

// Scrolls rows top..bottom up by one; the new bottom row takes the colour.
void scroll_window() {
    TextScreen& s = the_screen;
    // Copied from the top down, so that each row is read before it is overwritten. A window of one
    // row skips the loop and is only blanked.
    for (int r = s.top; r < s.bottom; ++r) s.cells[r - 1] = s.cells[r];
    s.cells[s.bottom - 1].fill(Cell{' ', s.attr});
}

void next_line() {
    TextScreen& s = the_screen;
    s.col = 1;
    s.wrap_pending = false;
    // scr_locate can put the cursor below the window; a new line from there pulls it back to the
    // bottom row and scrolls.
    if (s.row >= s.bottom) {
        s.row = s.bottom;
        scroll_window();
    } else {
        ++s.row;
    }
}

}  // namespace

TextScreen& screen() { return the_screen; }

uint8_t make_attr(int fg, int bg) {
    // For example, foreground 30 on background 1 gives 14 | 0x10 = 0x1E, and the blink bit makes
    // it 0x9E.
    uint8_t attr = static_cast<uint8_t>((fg & 15) | ((bg & 7) << 4));
    if (fg & 16) attr |= 0x80;
    return attr;
}

void scr_color(int fg, int bg) { the_screen.attr = make_attr(fg, bg); }

void scr_set_attr(uint8_t attr) { the_screen.attr = attr; }

void scr_locate(int row, int col) {
    the_screen.row = std::clamp(row, 1, kScreenRows);
    the_screen.col = std::clamp(col, 1, kScreenCols);
    the_screen.wrap_pending = false;
}

void scr_cursor(bool visible) { the_screen.cursor_visible = visible; }

void scr_view(int top, int bottom) {
    TextScreen& s = the_screen;
    s.top = std::clamp(top, 1, kScreenRows);
    // Clamped against the new top, so the window keeps at least one row: 10 to 5 becomes 10 to 10.
    s.bottom = std::clamp(bottom, s.top, kScreenRows);
    if (s.row < s.top || s.row > s.bottom) scr_locate(s.top, 1);
}

void scr_put(unsigned char ch) {
    TextScreen& s = the_screen;
    if (ch == '\n') {
        next_line();
        return;
    }
    // The wrap waits for the next character, so filling the window's last cell does not scroll it.
    // A LF after column 80 moves down one row, not two, since next_line drops the pending wrap.
    if (s.wrap_pending) next_line();
    s.cells[s.row - 1][s.col - 1] = Cell{ch, s.attr};
    if (s.col < kScreenCols)
        ++s.col;
    else
        s.wrap_pending = true;
}

void scr_write(std::string_view text) {
    for (char c : text) scr_put(static_cast<unsigned char>(c));
}

void scr_poke(int row, int col, unsigned char ch, uint8_t attr) {
    if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols) return;
    the_screen.cells[row - 1][col - 1] = Cell{ch, attr};
}

Cell scr_cell(int row, int col) {
    if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols) return Cell{};
    return the_screen.cells[row - 1][col - 1];
}

void scr_clear_rows(int first, int last, uint8_t attr) {
    first = std::clamp(first, 1, kScreenRows);
    last = std::clamp(last, first, kScreenRows);
    for (int r = first; r <= last; ++r) the_screen.cells[r - 1].fill(Cell{' ', attr});
    scr_locate(first, 1);
}

void scr_reset() { the_screen = TextScreen{}; }

void CLRTOP() { scr_clear_rows(1, 23, 0x07); }

void CLRALL() { scr_clear_rows(1, kScreenRows, 0x07); }

void SPLITATR(int16_t& fg, int16_t& bg, uint8_t attr) {
    fg = static_cast<int16_t>((attr & 0x0F) + ((attr & 0x80) ? 16 : 0));
    bg = static_cast<int16_t>((attr >> 4) & 0x07);
}

std::string scr_row_text(int row) {
    if (row < 1 || row > kScreenRows) return {};
    std::string text;
    for (const Cell& c : the_screen.cells[row - 1]) text += static_cast<char>(c.ch);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace terminal
