// The ways back to the BBS: the closing screen and the line released, or a hang-up.
#include <array>
#include <string_view>

#include "door/door.h"
#include "door/session_log.h"
#include "platform/serial.h"
#include "platform/system.h"
#include "terminal/screen.h"

namespace door {

namespace {

// The closing texts are kept scrambled in the program, each byte shifted;
// the box texts by one amount and the RIP scene's text by another.
constexpr int kBoxShift = 7;
constexpr int kRipShift = 11;

template <size_t N>
struct Scrambled {
    std::array<char, N - 1> bytes{};
};

template <int Shift, size_t N>
consteval Scrambled<N> scramble(const char (&text)[N]) {
    Scrambled<N> s;
    for (size_t i = 0; i + 1 < N; ++i) s.bytes[i] = static_cast<char>(static_cast<unsigned char>(text[i]) + Shift);
    return s;
}

template <size_t N>
Cp437 unscramble(const Scrambled<N>& s, int shift) {
    Cp437 text;
    for (char c : s.bytes) text += static_cast<char>(static_cast<unsigned char>(c) - shift);
    return text;
}

// Text A: the door's date is written over it from the 10th character on.
constexpr auto kTextA = scramble<kBoxShift>("Released 00-00-0000,  thanks for playing!");
constexpr auto kTextB = scramble<kBoxShift>("The Plumhall: a Kestrel door for your board.");
// Text R: characters 1-41, 44-61 and 65-76 go into the RIP scene.
constexpr auto kTextR =
    scramble<kRipShift>("Released 00-00-0000,  thanks for playing!  Come back soon!      Kestrel door");
static_assert(kTextA.bytes.size() <= 41 && kTextB.bytes.size() <= 45 && kTextR.bytes.size() >= 76);

constexpr std::string_view kWebAddress = "plumhall.example";

// Writes the date over the text from its 10th character, never past its end.
void put_date(Cp437& text) {
    for (size_t i = 0; i < Door.ProgDate.size() && i < 15 && 9 + i < text.size(); ++i) text[9 + i] = Door.ProgDate[i];
}

Cp437 fill(Cp437 text, size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text;
}

Cp437 title_line() {
    int side = (52 - static_cast<int>(Door.ProgTitle.size())) / 2;
    Cp437 pad(static_cast<size_t>(side > 0 ? side : 0), ' ');
    return (pad + Door.ProgTitle + pad).substr(0, 51);
}

Cp437 repeat(char c, size_t n) { return Cp437(n, c); }

Cp437 closing_box(const Cp437& a, const Cp437& b) {
    const Cp437 lead = "\x1b[7C\x1b[0;30;47m\x1b[0;30;47m \x1b[0;30;47m";
    const Cp437 right = "\x1b[0;1;47m\xB3 \x1b[0;1;30m\xDB";
    Cp437 web = Cp437(17, ' ') + "\x1b[0;1;30;47mInternet \xFE " + Cp437(kWebAddress);
    size_t web_width = 17 + 11 + kWebAddress.size();
    if (web_width < 59) web += Cp437(59 - web_width, ' ');
    const std::array<Cp437, 9> rows{
        "\x1b[0;1m" + lead + "\xDA" + repeat('\xC4', 59) + "\xBF \x1b[40m",
        "\x1b[0;1m\x1b[7C\x1b[0;30;47m \xB3" + Cp437(59, ' ') + right,
        lead + "\xB3 \x1b[0;1;44m\xFE " + title_line() + "\x1b[0;1;44m \xFE\x1b[0;1;30;47m\xDC  " + right,
        lead + "\xB3  \x1b[0;1;30;47m" + repeat('\xDF', 55) + "  " + right,
        lead + "\xB3" + Cp437(9, ' ') + "\x1b[0;1;30;47m" + fill(a, 41) + Cp437(9, ' ') + right,
        lead + "\xB3" + Cp437(7, ' ') + "\x1b[0;1;30;47m" + fill(b, 45) + Cp437(7, ' ') + right,
        lead + "\xB3" + web + right,
        lead + "\xC0\x1b[0;1;47m" + repeat('\xC4', 59) + "\xD9 \x1b[0;1;30m\xDB",
        "\x1b[9C" + repeat('\xDF', 62) + "\x1b[0m",
    };
    Cp437 box = "\x1b[40m\x1b[2J\x1b[40m";
    for (int i = 0; i < 4; ++i) box += Door.CrLf;
    for (const Cp437& row : rows) box += Door.CrLf + row;
    return box;
}

Cp437 rip_scene(const Cp437& r) {
    const Cp437& e = Door.CrLf;
    return "\f" + e + "!|1K|*|1B00000200LK030F000F080700000F07000000|w0010271610|W00|Y00000100" + e +
           "!|1B00000200740301000F080700000F07000000|1U5C1WCB2B0000<>" + Door.ProgTitle + "<>" + e +
           "!|1U4K3CD03R0000<>" + r.substr(0, 41) + "<>|c00|Y02000400" + e + "!|@7E3X" + r.substr(43, 18) +
           "|@7E4B   " + r.substr(64, 12) + "|w0000000000|#|#|#" + e;
}

// The closing box (plain text for a caller without colour), and two
// seconds to read it.
void closing_screen() {
    Cp437 a = unscramble(kTextA, kBoxShift);
    Cp437 b = unscramble(kTextB, kBoxShift);
    put_date(a);
    if (Door.GraphMode == 1) {
        DOORPUTS(closing_box(a, b), 0, 1);
    } else {
        const Cp437 indent(13, ' ');
        CLEARSCR();
        NEWLINES(5);
        DOORPUTS(indent + title_line(), 0, 1);
        NEWLINES(2);
        DOORPUTS(indent + Cp437(6, ' ') + a, 0, 1);
        NEWLINES(1);
        DOORPUTS(indent + Cp437(4, ' ') + b, 0, 1);
        NEWLINES(1);
        DOORPUTS(indent + Cp437(14, ' ') + "Internet \xFE " + Cp437(kWebAddress), 0, 1);
    }
    NEWLINES(1);
    WAITSECS(2);
}

}  // namespace

void LEAVE(int16_t exit_code) {
    terminal::scr_color(Door.TextColor, 0);
    if (!Door.ProgDate.empty()) {
        if (!Door.RipActive.empty()) {
            Cp437 r = unscramble(kTextR, kRipShift);
            put_date(r);
            platform::COMPUTS(rip_scene(r));
            {
                LocalScreenOnly sysop_only;  // the caller has the scene; the box is the sysop's
                closing_screen();
            }
            platform::COMPUTS("\f" + Door.CrLf + "!|*|1K|#|#|#" + Door.CrLf);
        } else {
            closing_screen();
        }
    }
    if (Door.LocalMode == 0) platform::COMCLOSE();
    // Blank the status bar: 160 blanks from row 24, and the screen scrolls up.
    terminal::scr_view(1, terminal::kScreenRows);
    terminal::scr_locate(24, 1);
    terminal::scr_cursor(true);
    terminal::scr_write(Cp437(160, ' ') + "\n");
    platform::exit_program(exit_code);
}

void LOSTCARR() {
    platform::COMCLOSE();
    CARRMSG();
}

void CARRMSG() {
    call_ending(CallEnd::kHangUp);
    // The local screen only: the line is already closed.
    terminal::CLRTOP();
    terminal::scr_write("\n\n");
    terminal::scr_color(28, 0);
    terminal::scr_write(Cp437(26, ' ') + "*");
    terminal::scr_color(15, 0);
    terminal::scr_write(" Loss of Carrier Detected ");
    terminal::scr_color(28, 0);
    terminal::scr_write("*\n");
    terminal::scr_color(15, 0);
    platform::exit_program(0);
}

}  // namespace door
