// The local screen's ANSI interpreter: every text for the caller is shown
// here first, then sent unchanged.
#include <algorithm>
#include <array>

#include "door/door.h"
#include "platform/serial.h"
#include "terminal/screen.h"

namespace door {

namespace {

// A sequence longer than this is not one: it is shown as text.
constexpr size_t kSequenceMax = 40;
constexpr int kWindowBottom = 23;

struct Interpreter {
    bool in_sequence = false;
    Cp437 sequence;  // what followed the ESC, without the final letter
    int16_t saved_row = 0;
    int16_t saved_col = 0;
    int16_t fg = 0;
    int16_t bg = 0;
};

Interpreter ansi;

// A sequence's parameters, read once before its final letter is acted on:
// each piece between the ";"s as its leading number, rounded halves to even
// and clamped to +-kParamBound while it is read, so no number in a sequence
// can overflow what is done with it. A sequence holds at most kSequenceMax
// characters, so kParamsMax pieces hold all it can carry.
constexpr int kParamBound = 9999;
constexpr size_t kParamsMax = kSequenceMax;

struct Params {
    std::array<int, kParamsMax> value{};
    size_t count = 0;       // pieces read; an empty text has none
    bool has_semi = false;  // a ";" stands in the text
    int first() const { return count > 0 ? value[0] : 0; }
    int second() const { return count > 1 ? value[1] : 0; }
};

// The leading decimal number of a piece (blanks, a sign, digits, a point
// and more digits; nothing of that reads as 0), rounded to the nearest
// integer with halves to the even one, within +-kParamBound.
int leading_number(std::string_view piece) {
    size_t i = 0;
    while (i < piece.size() && piece[i] == ' ') ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '-' || piece[i] == '+')) negative = piece[i++] == '-';
    auto digit = [&](size_t at) { return at < piece.size() && piece[at] >= '0' && piece[at] <= '9'; };
    int whole = 0;
    bool saturated = false;
    for (; digit(i); ++i) {
        whole = whole * 10 + (piece[i] - '0');
        if (whole > kParamBound) {
            whole = kParamBound;
            saturated = true;
        }
    }
    if (!saturated && i < piece.size() && piece[i] == '.') {
        // The first decimal decides, the rest only break a tie.
        ++i;
        int tenths = digit(i) ? piece[i++] - '0' : 0;
        bool beyond_half = false;
        for (; digit(i); ++i) beyond_half = beyond_half || piece[i] != '0';
        if (tenths > 5 || (tenths == 5 && (beyond_half || whole % 2 == 1))) whole = std::min(whole + 1, kParamBound);
    }
    return negative ? -whole : whole;
}

Params parse_params(std::string_view text) {
    Params p;
    p.has_semi = text.find(';') != std::string_view::npos;
    while (!text.empty() && p.count < kParamsMax) {
        size_t semi = text.find(';');
        p.value[p.count++] = leading_number(text.substr(0, semi));
        text = semi == std::string_view::npos ? std::string_view() : text.substr(semi + 1);
    }
    return p;
}

// The count of a cursor move: at least 1.
int count_of(const Params& p) { return std::max(1, p.first()); }

void apply_colour() {
    if (Door.GraphMode == 1)
        terminal::scr_color(ansi.fg, ansi.bg);
    else
        terminal::scr_color(Door.TextColor, 0);
}

void select_graphic_rendition(const Params& params) {
    for (size_t i = 0; i < params.count; ++i) {
        int v = params.value[i];
        switch (v) {
            case 0:
                ansi.fg = 7;
                ansi.bg = 0;
                break;
            case 1: ansi.fg |= 8; break;
            case 2: ansi.fg &= ~8; break;
            case 5: ansi.fg |= 16; break;
            case 7:
                ansi.fg = 0;
                ansi.bg = 7;
                break;
            case 8:
                ansi.fg = 0;
                ansi.bg = 0;
                break;
            default:
                if (v >= 30 && v <= 37)
                    ansi.fg = static_cast<int16_t>((ansi.fg & 24) | terminal::kAnsiPcColour[v - 30]);
                else if (v >= 40 && v <= 47)
                    ansi.bg = static_cast<int16_t>(terminal::kAnsiPcColour[v - 40]);
        }
    }
    apply_colour();
}

void final_character(unsigned char ch) {
    terminal::TextScreen& s = terminal::screen();
    const Params params = parse_params(std::string_view(ansi.sequence).substr(ansi.sequence.empty() ? 0 : 1));
    int row = s.row;
    int col = s.col;
    switch (ch) {
        case 'A':  // CUU
            terminal::scr_locate(std::max(1, row - count_of(params)), col);
            break;
        case 'B':  // CUD: never below the text window
            terminal::scr_locate(std::min(kWindowBottom, row + count_of(params)), col);
            break;
        case 'C':  // CUF
            terminal::scr_locate(row, std::min(80, col + count_of(params)));
            break;
        case 'D':  // CUB
            terminal::scr_locate(row, std::max(1, col - count_of(params)));
            break;
        case 'H':  // CUP
        case 'F': {
            // The column is the number after the first ";", 1 without one.
            int r = params.first();
            int c = params.has_semi ? params.second() : 1;
            terminal::scr_locate(std::clamp(r, 1, kWindowBottom), std::clamp(c, 1, 80));
            break;
        }
        case 's':  // SCP
            ansi.saved_row = static_cast<int16_t>(row);
            ansi.saved_col = static_cast<int16_t>(col);
            break;
        case 'u':  // RCP, only once a position was saved
            if (ansi.saved_row > 0) terminal::scr_locate(ansi.saved_row, ansi.saved_col);
            break;
        case 'J':  // ED: every form clears the whole window
            CLEARSCR();
            terminal::scr_locate(1, 1);
            break;
        case 'K': {  // EL: to the end of the line
            bool pending = s.wrap_pending;
            for (int c = col; c <= 80; ++c) terminal::scr_poke(row, c, ' ', s.attr);
            terminal::scr_locate(row, col);
            s.wrap_pending = pending;
            break;
        }
        case 'h':  // SM and RM have no meaning here
        case 'l': break;
        case 'm':  // SGR
            select_graphic_rendition(params);
            break;
        default:  // shown as it came, without its final letter
            terminal::scr_write(ansi.sequence);
            break;
    }
}

void interpret(unsigned char ch) {
    if (!ansi.in_sequence) {
        if (ch == 27) {
            ansi.in_sequence = true;
            ansi.sequence.clear();
        } else {
            terminal::scr_put(ch);
        }
        return;
    }
    unsigned char up = (ch >= 'a' && ch <= 'z') ? static_cast<unsigned char>(ch - 32) : ch;
    if (up >= 'A' && up <= 'Z') {
        final_character(ch);
        ansi.sequence.clear();
        ansi.in_sequence = false;
    } else if (ch <= 32 || ansi.sequence.size() > kSequenceMax) {
        // A broken or over-long sequence is shown as text; ch is dropped.
        terminal::scr_write(ansi.sequence);
        ansi.sequence.clear();
        ansi.in_sequence = false;
    } else {
        ansi.sequence += static_cast<char>(ch);
    }
}

}  // namespace

void gapputs_reset() { ansi = Interpreter{}; }

void GAPPUTS(std::string_view text) {
    for (char c : text) {
        unsigned char ch = static_cast<unsigned char>(c);
        if (ch == 13) continue;  // CR has no effect on the local screen
        interpret(ch);
    }
    if (Door.LocalMode != 0) return;
    if (platform::COMLOST() != 0) LOSTCARR();
    platform::COMPUTS(text);
}

}  // namespace door
