// The renderer of the local screen.
#include "terminal/render.h"

#include "terminal/cp437.h"

namespace terminal {

namespace {

// The stand-in of each code page 437 byte, for a terminal whose set lacks
// its glyph: the shape it is drawn with, or the letter without its accent.
// ASCII stands for itself.
// clang-format off
constexpr std::array<char, 256> kStandIns = {
    // 00-1F: blank, smileys and card suits, arrows
    ' ', 'o', 'o', '*', '*', '*', '*', '*', '#', 'o', '#', '*', '*', '*', '*', '*',
    '>', '<', '|', '!', 'P', 'S', '-', '|', '^', 'v', '>', '<', 'L', '-', '^', 'v',
    // 20-7F: ASCII, the house at 7F
    ' ', '!', '"', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/',
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ':', ';', '<', '=', '>', '?',
    '@', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
    'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '[', '\\', ']', '^', '_',
    '`', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o',
    'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '{', '|', '}', '~', '^',
    // 80-AF: accented letters, currency, fractions, guillemets
    'C', 'u', 'e', 'a', 'a', 'a', 'a', 'c', 'e', 'e', 'e', 'i', 'i', 'i', 'A', 'A',
    'E', 'a', 'A', 'o', 'o', 'o', 'u', 'u', 'y', 'O', 'U', 'c', 'L', 'Y', 'P', 'f',
    'a', 'i', 'o', 'u', 'n', 'N', 'a', 'o', '?', '-', '-', '/', '/', '!', '<', '>',
    // B0-DF: the shades, then the box drawing with the blocks at DB-DF
    '.', ':', '%', '|', '+', '+', '+', '+', '+', '+', '|', '+', '+', '+', '+', '+',
    '+', '+', '+', '+', '-', '+', '+', '+', '+', '+', '+', '+', '+', '=', '+', '+',
    '+', '+', '+', '+', '+', '+', '+', '+', '+', '+', '+', '#', '#', '#', '#', '#',
    // E0-FF: Greek and mathematics, the square, the non-breaking space
    'a', 'B', 'G', 'p', 'S', 's', 'u', 't', 'F', 'O', 'O', 'd', '8', 'o', 'e', 'n',
    '=', '+', '>', '<', '|', '|', '/', '~', 'o', '.', '.', 'v', 'n', '2', '*', ' ',
};
// clang-format on
static_assert(kStandIns.size() == 256);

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

// A locale's codeset as the C library compares them: capitals and digits
// only ("utf8", "UTF-8" and "UTF_8" are one set).
std::string folded(std::string_view codeset) {
    std::string out;
    for (char c : codeset) {
        if (c >= 'a' && c <= 'z') out += static_cast<char>(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
    }
    return out;
}

}  // namespace

LocaleSet console_set_of(std::string_view locale, std::string_view codeset) {
    if (locale.empty() || locale == "C" || locale == "POSIX") return {};
    if (codeset.empty()) {
        // language_territory.codeset@modifier
        size_t dot = locale.find('.');
        if (dot == std::string_view::npos) return {};
        codeset = locale.substr(dot + 1);
        codeset = codeset.substr(0, codeset.find('@'));
    }
    std::string name = folded(codeset);
    if (name.empty() || name == "UTF8") return {};
    if (name == "IBM437" || name == "CP437" || name == "437" || name == "CSPC8CODEPAGE437")
        return {ConsoleSet::kCp437, std::string(codeset)};
    return {ConsoleSet::kOther, std::string(codeset)};
}

HighHalf cp437_high_half() {
    HighHalf set{};
    for (int b = 0x80; b < 0x100; ++b) set[b - 0x80] = cp437_to_unicode(static_cast<unsigned char>(b));
    return set;
}

char ascii_stand_in(unsigned char ch) { return kStandIns[ch]; }

ConsoleCharset utf8_console() {
    ConsoleCharset cs;
    for (int ch = 0; ch < 256; ++ch) append_utf8(cs.glyphs[ch], cp437_to_unicode(static_cast<unsigned char>(ch)));
    return cs;
}

ConsoleCharset single_byte_console(const HighHalf& set) {
    ConsoleCharset cs;
    cs.utf8 = false;
    for (int ch = 0; ch < 256; ++ch) {
        std::string& out = cs.glyphs[ch];
        if (ch >= 0x20 && ch < 0x7F) {
            out = static_cast<char>(ch);
            continue;
        }
        // No glyph is a control code, so the byte found is none either
        // (Latin-1's C1 codes at 0x80 to 0x9F stand for no glyph).
        const char32_t glyph = cp437_to_unicode(static_cast<unsigned char>(ch));
        for (int b = 0x80; b < 0x100 && out.empty(); ++b)
            if (set[b - 0x80] == glyph) out = static_cast<char>(b);
        if (out.empty()) out = kStandIns[ch];
    }
    // A key the PC would take for a control code (a smiley's byte) is no
    // key the sysop pressed.
    for (int b = 0x80; b < 0x100; ++b) {
        const unsigned char ch = unicode_to_cp437(set[b - 0x80]);
        cs.keys[b - 0x80] = ch >= 0x80 ? ch : 0;
    }
    return cs;
}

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

std::string render_screen(const TextScreen& now, DrawnScreen& drawn, const ConsoleCharset& charset) {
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
            out += charset.glyphs[cell.ch];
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
