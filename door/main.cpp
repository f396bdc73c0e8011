// The door's console: output with the colour markup, both keyboards, the
// input line, the inactivity and time checks, the sysop's keys and the
// ready-made prompts.
#include <array>
#include <exception>
#include <string_view>
#include <utility>

#include "door/config.h"
#include "door/door.h"
#include "door/numbers.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/probes.h"
#include "platform/screen.h"
#include "platform/serial.h"
#include "platform/system.h"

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

// How long one idle poll may sleep: -1 until the next second of the clock
// (when the status-bar clock and the time checks have work), 0 for a poll
// inside an animation that keeps its own pace.
int64_t idle_limit_ms = -1;

// The date SECSNOW saw first.
bool have_first_date = false;
platform::DateTime first_date;

// The caller's byte behind the key GETKEY returned last; -1 when the key
// came from the local keyboard or there was none.
int16_t caller_byte = -1;

// A caller's terminal sends its arrow and function keys as escape
// sequences; the input line drops each whole. A sequence's bytes come in
// one burst: a byte after a longer pause is typed, so a lone ESC does not
// eat the key that follows it. A sequence longer than kEscapeMax bytes is
// not a key: the bytes after the bound are typed.
constexpr int64_t kEscapeGapMs = 250;
constexpr int kEscapeMax = 32;

struct EscapeFilter {
    enum State {
        kGround,        // not in a sequence
        kEscape,        // ESC seen
        kCsi,           // ESC [: parameters and intermediates up to a final byte
        kOneMore,       // ESC O (SS3), or ESC [ [ of the Linux console: one byte follows
        kIntermediate,  // ESC and 0x20..0x2F: up to a final byte
    };
    State state = kGround;
    int length = 0;  // bytes since the ESC
    int64_t last_ms = 0;
};

// True when the caller's byte belongs to an escape sequence and is dropped;
// false when it is a key for the line.
bool in_escape(EscapeFilter& f, int16_t byte) {
    int64_t now = platform::monotonic_ms();
    if (f.state != EscapeFilter::kGround && now - f.last_ms > kEscapeGapMs) f.state = EscapeFilter::kGround;
    if (byte == 27) {
        f = {EscapeFilter::kEscape, 0, now};
        return true;
    }
    if (f.state == EscapeFilter::kGround) return false;
    f.last_ms = now;
    // A control byte, DEL or a byte past the bound ends the sequence and
    // counts as typed.
    if (byte < 0x20 || byte > 0x7E || ++f.length > kEscapeMax) {
        f.state = EscapeFilter::kGround;
        return false;
    }
    switch (f.state) {
        case EscapeFilter::kEscape:
            if (byte == '[')
                f.state = EscapeFilter::kCsi;
            else if (byte == 'O')
                f.state = EscapeFilter::kOneMore;
            else if (byte < 0x30)
                f.state = EscapeFilter::kIntermediate;
            else
                f.state = EscapeFilter::kGround;  // ESC and one character: a Meta key
            return true;
        case EscapeFilter::kCsi:
            if (byte == '[' && f.length == 2)
                f.state = EscapeFilter::kOneMore;  // the Linux console's F1 to F5
            else if (byte >= 0x40)
                f.state = EscapeFilter::kGround;  // the final byte
            return true;
        case EscapeFilter::kOneMore: f.state = EscapeFilter::kGround; return true;
        case EscapeFilter::kIntermediate:
            if (byte >= 0x30) f.state = EscapeFilter::kGround;
            return true;
        case EscapeFilter::kGround: break;
    }
    return false;
}

unsigned char upcase(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

void idle_release() {
    // What a multitasker would be given; the real wait follows.
    if (Door.WinMode == 3 || Door.Os2Flag != 0) {
        platform::REGSET in, out;
        in.ax = 0x1680;
        int16_t n = 0x2F;
        platform::SOFTINT(n, in, out);
    } else if (Door.DvVersion != 0) {
        platform::GIVETIME();
    }
}

int64_t ms_to_next_second() {
    platform::DateTime now = platform::local_now();
    return 1000 - now.centis * 10;
}

// F5 with the shell turned off: the sysop reads why on the status bar; the
// caller sees nothing and the call goes on. Columns 75 to 80 keep the
// minutes left and the clock.
void shell_refused() {
    const uint8_t attr = platform::make_attr(15, 4);  // bright white on red
    auto write_row = [&](int row, std::string_view text) {
        Cp437 field(text);
        field.resize(74, ' ');
        for (size_t i = 0; i < field.size(); ++i)
            platform::scr_poke(row, static_cast<int>(i) + 1, static_cast<unsigned char>(field[i]), attr);
    };
    write_row(24, " [F5] The sysop's shell is turned off for this door.");
    write_row(25, " SYSOP SHELL=ON in KESTREL.INI turns it on.");
}

void dos_shell() {
    TIMCRED(1);
    DOORPUTS(Door.CrLf + Door.CrLf + Door.SysopName + " Has Exited To Dos, Please Wait ...", 1, 1);
    std::string dir = platform::current_dir();
    platform::run_shell();
    platform::change_dir(dir);
    platform::CLRALL();
    STATUS(0);
    Door.LastActive = SECSNOW();
    TIMCRED(0);
    DOORPUTS(Door.CrLf + Door.SysopName + " has returned from DOS!", 1, 1);
}

}  // namespace

// ---- Output ----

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
            platform::scr_color(Door.TextColor, 0);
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

// ---- Input ----

RoutineName::RoutineName(std::string_view name) : caller_(Door.CurRoutine), unwinding_(std::uncaught_exceptions()) {
    Door.CurRoutine = name;
}

RoutineName::~RoutineName() {
    if (std::uncaught_exceptions() == unwinding_) Door.CurRoutine = caller_;
}

int16_t GETKEY() {
    Cp437 routine = Door.CurRoutine;
    CLOCKUPD();
    TIMECHK();
    Door.CurRoutine = routine;
    platform::scr_cursor(true);
    caller_byte = -1;

    if (Door.LocalMode == 0) {
        if (platform::COMLOST() != 0) LOSTCARR();
        if (platform::COMREADY() != 0) {
            // A byte from the caller is never a sysop key.
            unsigned char b = static_cast<unsigned char>(platform::COMGETC());
            if (b == 0) return 0;
            caller_byte = b;
            if (Door.KeepCase == 1 || Door.ChatActive == 1) return b;
            return upcase(b);
        }
    }

    platform::LocalKey key = platform::local_key();
    idle_release();
    if (key.kind == platform::LocalKey::kNone) {
        // Nothing from either side: sleep until a byte comes or the clock
        // has work again, instead of polling.
        int64_t wait = idle_limit_ms >= 0 ? idle_limit_ms : ms_to_next_second();
        if (wait > 0) platform::idle_wait(wait);
        return 0;
    }
    if (key.kind == platform::LocalKey::kExtended) return SYSOPKEY(key.scan);
    if (key.ch == 27) return SYSOPKEY(27);
    if (key.ch == 255) return 0;
    if (Door.ChatActive == 1 || Door.KeepCase == 1) return key.ch;
    return upcase(key.ch);
}

void DOORGETS(Cp437& buffer) {
    if (Door.LocalMode == 0) platform::COMPURGE();  // type-ahead is thrown away
    size_t max = buffer.size();
    size_t pos = 0;
    EscapeFilter escape;
    for (;;) {
        Door.LastActive = SECSNOW();
        int16_t key = GETKEY();
        while (key == 0) {
            IDLECHK();
            key = GETKEY();
        }
        if (caller_byte >= 0 && in_escape(escape, caller_byte)) continue;
        if (key == kKeyStatus) {
            COLORPUT("\x1b[0;1;37m");
            continue;
        }
        if (key == kKeyEnter) break;
        if (key == 8 || key == 127) {
            // Backspace erases on both screens; an empty line has nothing to
            // erase. Most terminals send DEL for it.
            if (pos > 0) {
                BACKSPC(1);
                --pos;
                buffer[pos] = ' ';
            }
            continue;
        }
        if (pos < max && key >= 32 && key <= 126) {
            unsigned char ch = static_cast<unsigned char>(key);
            if (Door.KeepCase != 1) ch = upcase(ch);
            buffer[pos] = static_cast<char>(ch);
            GAPPUTS(std::string_view(&buffer[pos], 1));
            ++pos;
        }
    }
    buffer = TRIMNUL(buffer);
    NEWLINES(1);
}

void IDLECHK() {
    if (Door.BbsType == "LOCAL") return;
    Door.NowSecs = SECSNOW();
    if (Door.NowSecs - Door.LastActive > 300) {
        DOORPUTS(Door.CrLf + Door.CrLf + "^No Response In }5^ Minutes...}", 1, 1);
        WAITSECS(2);
        LEAVE(0);
    }
    TIMECHK();
}

int32_t SECSNOW() {
    platform::DateTime now = platform::local_now();
    if (!have_first_date) {
        first_date = now;
        have_first_date = true;
    }
    int32_t secs = now.hour * 3600 + now.minute * 60 + now.second;
    // A call past midnight goes on counting from the day it began.
    if (now.year != first_date.year || now.month != first_date.month || now.day != first_date.day) secs += 86400;
    return secs;
}

void secsnow_reset() { have_first_date = false; }

void BACKSPC(int16_t n) {
    RoutineName name("Backspace");
    const std::string_view unit = "\b \b";
    Cp437 out(unit);
    platform::TextScreen& s = platform::screen();
    int row = s.row;
    int col = s.wrap_pending ? s.col + 1 : s.col;
    for (int i = 1; i < n; ++i) {
        --col;
        if (col > 0) out += unit;
        if (col < 1) col = 1;
        platform::scr_poke(row, col, ' ', s.attr);
    }
    col = col - 1 < 1 ? 1 : col - 1;
    platform::scr_poke(row, col, ' ', s.attr);
    platform::scr_locate(row, col);
    if (Door.LocalMode == 0) platform::COMPUTS(out);
}

// ---- Screens and prompts ----

void CLEARSCR() {
    platform::CLRTOP();
    if (Door.LocalMode == 1) return;
    if (!Door.RipActive.empty()) {
        // Resets the RIP windows and mouse fields, a text window of 80 x 23.
        platform::COMPUTS("\r\n\f\r\n!|*|1K|w0000270M12|#|#|#\r\n");
    } else if (Door.GraphMode == 0) {
        platform::COMPUTS("\f");
    } else if (Door.GraphMode == 1) {
        platform::COMPUTS("\x1b[0;0m\x1b[2J");
    }
}

void PAUSEKEY() {
    bool fx_off = command_has("FX=OFF");
    if (fx_off || Door.GraphMode == 0 || (Door.LocalMode == 0 && Door.ConnectBps < 9600)) {
        DOORPUTS("}Press ^[{ENTER^]} to Continue : ", 0, 0);
        Cp437 answer = " ";
        DOORGETS(answer);
        return;
    }
    DOORPUTS("}\x1b[25C*//Press *}[ //ANY KEY *}] *//To Continue }", 0, 0);
    platform::COMPURGE();
    Door.LastActive = SECSNOW();
    const std::string_view words = "ANY KEY";
    int pos = 5, step = -1, frames = 0;
    int16_t key = 0;
    bool animate = !fx_off && Door.GraphMode == 1;
    while (key == 0 && frames != 1500) {
        if (animate) {
            pos += step;
            if (pos > 6) step = -1;
            if (pos < 2) step = 1;
            unsigned char lit = static_cast<unsigned char>(words[static_cast<size_t>(pos - 1)]);
            if (lit >= 'A' && lit <= 'Z') lit = static_cast<unsigned char>(lit + 32);
            Cp437 frame = "\x1b[22D//";
            frame += words.substr(0, static_cast<size_t>(pos - 1));
            frame += "*//";
            frame += static_cast<char>(lit);
            frame += "//";
            frame += words.substr(static_cast<size_t>(pos));
            frame += "\x1b[15C";
            DOORPUTS(frame, 0, 0);
            platform::TICKWAIT(3);
            ++frames;
        }
        // The frame's own wait paces the animation; the poll must not sleep.
        idle_limit_ms = animate ? 0 : -1;
        key = GETKEY();
        idle_limit_ms = -1;
    }
    BACKSPC(57);
    COLORPUT("\x1b[0;1;37m");
}

void COLORSEL() {
    CLEARSCR();
    DOORPUTS("//Color Options", 0, 1);
    DOORPUTS("}=============``", 0, 1);
    DOORPUTS("^[{1^]} ANSI Color", 0, 1);
    DOORPUTS("^[{2^]} RIP Graphics", 0, 1);
    DOORPUTS("^[{3^]} ASCII Plain Text``", 0, 1);
    DOORPUTS("//Select }: ", 0, 0);
    Cp437 answer = " ";
    DOORGETS(answer);
    if (answer == "1") {
        Door.RipActive.clear();
        Door.GraphMode = 1;
    } else if (answer == "2") {
        // A local run has no RIP terminal: it gets ANSI.
        if (Door.LocalMode == 0) Door.RipActive = "ACTIVE";
        Door.GraphMode = 1;
    } else if (answer == "3") {
        Door.RipActive.clear();
        Door.GraphMode = 0;
    }
}

// ---- Time limit and sysop keys ----

void TIMECHK() {
    if (Door.BbsType == "LOCAL" || Door.ChatActive == 1) return;
    if (Door.LocalMode != 1 && Door.WarnState == 0) Door.WarnState = 1;
    Door.NowSecs = SECSNOW();
    double left = (static_cast<double>(Door.TimeAdjust) + Door.TimeLimit) -
                  static_cast<double>(Door.NowSecs - Door.StartSecs) / 60.0;
    int32_t rounded = round_half_even(left);
    Door.TimeLeft = static_cast<int16_t>(rounded < -32768 ? -32768 : rounded > 32767 ? 32767 : rounded);
    if (Door.TimeLeft <= 0) {
        COLORPUT("\x1b[0;1;31m");
        GAPPUTS(Door.ExpireText);
        COLORPUT("\x1b[0;1;33m");
        LEAVE(0);
    }
    if (Door.TimeLeft <= 5 && Door.WarnState == 1) {
        Door.WarnState = 2;  // once per call
        GAPPUTS(Door.WarnText);
    }
}

void WAITSECS(int16_t n) {
    if (n <= 0) return;
    // A caller who hangs up during the wait is not waited for.
    if (Door.LocalMode == 0 && platform::COMLOST() != 0) LOSTCARR();
    platform::TICKWAIT(static_cast<int16_t>(n * 18));
    if (Door.LocalMode == 0 && platform::COMLOST() != 0) LOSTCARR();
}

int16_t SYSOPKEY(int16_t scan) {
    switch (scan) {
        case 27: return kKeyEsc;
        case 59: return kKeyF1;
        case 63:  // F5: only where the sysop turned the shell on
            if (!Config.SysopShell) {
                shell_refused();
                return 0;
            }
            dos_shell();
            return kKeyEnter;
        case 66:  // F8: the caller goes back to the BBS
            COLORPUT("\x1b[0;1;31m");
            DOORPUTS(Door.CrLf + Door.CrLf + "Returning You To The BBS", 1, 1);
            WAITSECS(2);
            LEAVE(0);
        case 68:  // F10; during a chat it has no function
            if (Door.ChatActive == 1) return 0;
            DOCHAT();
            return kKeyEnter;
        case 103: return kKeyCtrlF10;
        case 79:  // End
            STATUS(2);
            return kKeyStatus;
        case 81:  // PgDn
            STATUS(4);
            return kKeyStatus;
        case 72:  // Up
            Door.TimeAdjust = static_cast<int16_t>(Door.TimeAdjust + 5);
            STATUS(0);
            return kKeyStatus;
        case 80:  // Down
            Door.TimeAdjust = static_cast<int16_t>(Door.TimeAdjust - 5);
            STATUS(0);
            return kKeyStatus;
        default: return 0;  // keys without a function do nothing
    }
}

}  // namespace door
