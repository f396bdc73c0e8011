// The local screen's ANSI interpreter: every text for the caller is shown
// here first, then sent unchanged.
#include <algorithm>

#include "door/door.h"
#include "door/numbers.h"
#include "platform/screen.h"
#include "platform/serial.h"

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

// ANSI colour digit 0..7 to the PC's colour number.
constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The leading number of the parameters, as a count: at least 1.
int count_of(std::string_view params) {
    int n = round_half_even(text_value(params));
    return n < 1 ? 1 : n;
}

void apply_colour() {
    if (Door.GraphMode == 1)
        platform::scr_color(ansi.fg, ansi.bg);
    else
        platform::scr_color(Door.TextColor, 0);
}

void select_graphic_rendition(std::string_view params) {
    while (!params.empty()) {
        int v = round_half_even(text_value(params));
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
                    ansi.fg = static_cast<int16_t>((ansi.fg & 24) | kPcColour[v - 30]);
                else if (v >= 40 && v <= 47)
                    ansi.bg = static_cast<int16_t>(kPcColour[v - 40]);
        }
        auto semi = params.find(';');
        params = semi == std::string_view::npos ? std::string_view() : params.substr(semi + 1);
    }
    apply_colour();
}

void final_character(unsigned char ch) {
    platform::TextScreen& s = platform::screen();
    std::string_view params = std::string_view(ansi.sequence).substr(ansi.sequence.empty() ? 0 : 1);
    int row = s.row;
    int col = s.col;
    switch (ch) {
        case 'A':  // CUU
            platform::scr_locate(std::max(1, row - count_of(params)), col);
            break;
        case 'B':  // CUD: never below the text window
            platform::scr_locate(std::min(kWindowBottom, row + count_of(params)), col);
            break;
        case 'C':  // CUF
            platform::scr_locate(row, std::min(80, col + count_of(params)));
            break;
        case 'D':  // CUB
            platform::scr_locate(row, std::max(1, col - count_of(params)));
            break;
        case 'H':  // CUP
        case 'F': {
            int r = round_half_even(text_value(params));
            auto semi = params.find(';');
            int c = semi == std::string_view::npos ? 1 : round_half_even(text_value(params.substr(semi + 1)));
            platform::scr_locate(std::clamp(r, 1, kWindowBottom), std::clamp(c, 1, 80));
            break;
        }
        case 's':  // SCP
            ansi.saved_row = static_cast<int16_t>(row);
            ansi.saved_col = static_cast<int16_t>(col);
            break;
        case 'u':  // RCP, only once a position was saved
            if (ansi.saved_row > 0) platform::scr_locate(ansi.saved_row, ansi.saved_col);
            break;
        case 'J':  // ED: every form clears the whole window
            CLEARSCR();
            platform::scr_locate(1, 1);
            break;
        case 'K': {  // EL: to the end of the line
            bool pending = s.wrap_pending;
            for (int c = col; c <= 80; ++c) platform::scr_poke(row, c, ' ', s.attr);
            platform::scr_locate(row, col);
            s.wrap_pending = pending;
            break;
        }
        case 'h':  // SM and RM have no meaning here
        case 'l': break;
        case 'm':  // SGR
            select_graphic_rendition(params);
            break;
        default:  // shown as it came, without its final letter
            platform::scr_write(ansi.sequence);
            break;
    }
}

void interpret(unsigned char ch) {
    if (!ansi.in_sequence) {
        if (ch == 27) {
            ansi.in_sequence = true;
            ansi.sequence.clear();
        } else {
            platform::scr_put(ch);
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
        platform::scr_write(ansi.sequence);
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
