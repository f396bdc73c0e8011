// The local text screen: 80 x 25 cells of a code page 437 byte and a PC
// attribute, a cursor and the window of rows that writing and scrolling
// keep to. This is the BIOS text screen of the door; the console renderer
// draws it and tests read it back.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace terminal {

constexpr int kScreenCols = 80;

// ANSI colour 0..7 (SGR 30-37, 40-47) to the PC's colour number, and the PC's
// back to ANSI: the PC counts blue, green, red from the low bit, ANSI red,
// green, blue, so the map is its own inverse.
constexpr std::array<int, 8> kAnsiPcColour = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kScreenRows = 25;

struct Cell {
    unsigned char ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

struct TextScreen {
    std::array<std::array<Cell, kScreenCols>, kScreenRows> cells{};
    int row = 1;  // 1-based cursor
    int col = 1;
    bool cursor_visible = true;
    int top = 1;  // writing and scrolling are kept to rows top..bottom
    int bottom = kScreenRows;
    uint8_t attr = 0x07;  // the colour the next written character gets
    // A character written in column 80 leaves the cursor there; the next
    // one continues on the following row.
    bool wrap_pending = false;
};

// The one screen of the run.
TextScreen& screen();

// PC attribute from a 0..31 foreground (16 = blink) and 0..7 background.
uint8_t make_attr(int fg, int bg);

void scr_color(int fg, int bg);
void scr_set_attr(uint8_t attr);
void scr_locate(int row, int col);
void scr_cursor(bool visible);
// Rows that writing and scrolling keep to (the status bar lies outside).
void scr_view(int top, int bottom);
// Writes one character as a teletype would: LF goes to column 1 of the next
// row, every other byte is a glyph; past the bottom the window scrolls.
void scr_put(unsigned char ch);
void scr_write(std::string_view text);
// Writes at a place without moving the cursor or looking at the window.
void scr_poke(int row, int col, unsigned char ch, uint8_t attr);
Cell scr_cell(int row, int col);
// Blanks rows first..last in the attribute and homes the cursor to first.
void scr_clear_rows(int first, int last, uint8_t attr);
void scr_reset();

// The BIOS clears: the rows above the status bar, and the whole screen.
void CLRTOP();
void CLRALL();

// A PC attribute back into its 0..31 foreground (16 = blink) and 0..7
// background.
void SPLITATR(int16_t& fg, int16_t& bg, uint8_t attr);

// Text of one row, trailing blanks removed (for tests and diagnostics).
std::string scr_row_text(int row);

}  // namespace terminal
