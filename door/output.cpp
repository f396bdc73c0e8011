// What the door shows: the colour markup, line ends and raw colour codes.
#include <array>
#include <string_view>
#include <utility>

#include "door/door.h"
#include "platform/serial.h"
#include "terminal/screen.h"

namespace door {

namespace {

// The colour markup, in the order it is applied: every "%*" code before the
// "%" and "*" codes, and those before the bare ones.
constexpr std::array<std::pair<std::string_view, std::string_view>, 30> kMarkup{{
    {"%*~", "\x1b[0;34m\x1b[5m"},   {"%*`", "\x1b[0;32m\x1b[5m"},  {"%*//", "\x1b[0;36m\x1b[5m"},
    {"%*^", "\x1b[0;31m\x1b[5m"},   {"%*|", "\x1b[0;35m\x1b[5m"},  {"%*{", "\x1b[0;33m\x1b[5m"},
    {"%*}", "\x1b[0;37m\x1b[5m"},   {"%~", "\x1b[0;1;34m\x1b[5m"}, {"%`", "\x1b[0;1;32m\x1b[5m"},
    {"%//", "\x1b[0;1;36m\x1b[5m"}, {"%^", "\x1b[0;1;31m\x1b[5m"}, {"%|", "\x1b[0;1;35m\x1b[5m"},
    {"%{", "\x1b[0;1;33m\x1b[5m"},  {"%}", "\x1b[0;1;37m\x1b[5m"}, {"%\\", "\x1b[0;30;47m\x1b[5m"},
    {"*~", "\x1b[0;34m"},           {"*`", "\x1b[0;32m"},          {"*//", "\x1b[0;36m"},
    {"*^", "\x1b[0;31m"},           {"*|", "\x1b[0;35m"},          {"*{", "\x1b[0;33m"},
    {"*}", "\x1b[0;37m"},           {"~", "\x1b[0;1;34m"},         {"`", "\x1b[0;1;32m"},
    {"//", "\x1b[0;1;36m"},         {"^", "\x1b[0;1;31m"},         {"|", "\x1b[0;1;35m"},
    {"{", "\x1b[0;1;33m"},          {"}", "\x1b[0;1;37m"},         {"\\\\", "\x1b[0;30;47m"},
}};

}  // namespace

LocalScreenOnly::LocalScreenOnly() : earlier_(Door.LocalMode) { Door.LocalMode = 1; }

LocalScreenOnly::~LocalScreenOnly() { Door.LocalMode = earlier_; }

void DOORPUTS(std::string_view text, int16_t mode, int16_t newline) {
    Cp437 out(text);
    if (mode != -1) {
        size_t bars = out.find("||");
        if (bars != Cp437::npos) {
            Cp437 rest = out.substr(bars + 2);
            int pad = 39 - static_cast<int>(rest.size() / 2);
            out = Cp437(static_cast<size_t>(pad > 0 ? pad : 0), ' ') + rest;
        }
    }
    if (mode != -1 && mode != 2) {
        int16_t found = 0, empty = 0;
        REPLACST(out, "``", Door.CrLf, found, empty);
        if (Door.GraphMode == 1) {
            for (auto [code, ansi] : kMarkup) REPLACST(out, code, ansi, found, empty);
        } else {
            if (Door.TextColor == 0) Door.TextColor = 15;
            terminal::scr_color(Door.TextColor, 0);
            for (auto [code, ansi] : kMarkup) REPLACST(out, code, "", found, empty);
        }
    }
    GAPPUTS(out);
    if (newline == 1) NEWLINES(1);
    if (mode == 1 && Door.LocalMode == 0) platform::COMPUTC(7);
}

void NEWLINES(int16_t n) {
    if (n <= 0) n = 1;
    for (int16_t i = 0; i < n; ++i) GAPPUTS(Door.CrLf);
}

void COLORPUT(std::string_view code) {
    if (Door.GraphMode != 0) GAPPUTS(code);
}

void GETCOLOR(int16_t& fg, int16_t& bg) { terminal::SPLITATR(fg, bg, terminal::screen().attr); }

}  // namespace door
