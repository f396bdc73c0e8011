// What the door reads: both keyboards, the input line and the caller's silence.
#include <algorithm>
#include <exception>
#include <optional>
#include <string_view>

#include "door/config.h"
#include "door/door.h"
#include "door/numbers.h"
#include "door/session_log.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/probes.h"
#include "platform/serial.h"
#include "terminal/screen.h"

namespace door {

namespace {

// How long one idle poll may sleep: -1 until the door next has work, 0 for
// a poll inside an animation that keeps its own pace.
int64_t idle_limit_ms = kIdleUntilNextSecond;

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

// The silence a caller is allowed: INACTIVITY= minutes of KESTREL.INI.
int32_t idle_limit_secs() { return static_cast<int32_t>(Config.InactivityMinutes) * 60; }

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

// SECSNOW of a reading of the clock.
int32_t secs_of(const platform::DateTime& now) {
    if (!have_first_date) {
        first_date = now;
        have_first_date = true;
    }
    int32_t secs = now.hour * 3600 + now.minute * 60 + now.second;
    // A call past midnight goes on counting from the day it began.
    if (now.year != first_date.year || now.month != first_date.month || now.day != first_date.day) secs += 86400;
    return secs;
}

// How long a poll with nothing typed may sleep: until the first moment the
// door has work, from its own state. The longest sleep is to the next
// minute of the clock, when the status bar's clock and minutes change; it
// also bounds a sleep over a change of the host's clock.
int64_t ms_to_next_work() {
    if (clockupd_due()) return 0;
    const platform::DateTime now = platform::local_now();
    const int64_t into_second = now.centis * 10;
    int64_t wait = (60 - now.second) * 1000 - into_second;
    const int32_t secs = secs_of(now);
    // Until SECSNOW reads at; 0 when it already has.
    auto until = [&](int32_t at) {
        int64_t ms = (static_cast<int64_t>(at) - secs) * 1000 - into_second;
        return ms > 0 ? ms : 0;
    };
    if (std::optional<int32_t> at = timechk_next_secs()) wait = std::min(wait, until(*at));
    // The inactivity check acts past the limit's silent seconds. A second
    // already gone by was checked, or belongs to a wait that does not check
    // it.
    const int32_t idle_end = Door.LastActive + idle_limit_secs() + 1;
    if (Door.BbsType != "LOCAL" && idle_end > secs) wait = std::min(wait, until(idle_end));
    return wait;
}

}  // namespace

RoutineName::RoutineName(std::string_view name) : caller_(Door.CurRoutine), unwinding_(std::uncaught_exceptions()) {
    Door.CurRoutine = name;
}

RoutineName::~RoutineName() {
    if (std::uncaught_exceptions() == unwinding_) Door.CurRoutine = caller_;
}

IdlePollLimit::IdlePollLimit(int64_t ms) : earlier_(idle_limit_ms) { idle_limit_ms = ms; }

IdlePollLimit::~IdlePollLimit() { idle_limit_ms = earlier_; }

int16_t GETKEY() {
    Cp437 routine = Door.CurRoutine;
    CLOCKUPD();
    TIMECHK();
    Door.CurRoutine = routine;
    terminal::scr_cursor(true);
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

    terminal::LocalKey key = platform::local_key();
    idle_release();
    if (key.kind == terminal::LocalKey::kNone) {
        // Nothing from either side: sleep until a byte comes or the door has
        // work again, instead of polling.
        int64_t wait = ms_to_next_work();
        if (idle_limit_ms >= 0) wait = std::min(wait, idle_limit_ms);
        if (wait > 0) platform::idle_wait(wait);
        return 0;
    }
    if (key.kind == terminal::LocalKey::kExtended) return SYSOPKEY(key.scan);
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
    if (Door.NowSecs - Door.LastActive > idle_limit_secs()) {
        call_ending(CallEnd::kInactivity);
        const int minutes = Config.InactivityMinutes;
        DOORPUTS(Door.CrLf + Door.CrLf + "^No Response In }" + num_bare(minutes) + "^ Minute" +
                     (minutes == 1 ? "" : "s") + "...}",
                 1, 1);
        WAITSECS(2);
        LEAVE(0);
    }
    TIMECHK();
}

int32_t SECSNOW() { return secs_of(platform::local_now()); }

void secsnow_reset() { have_first_date = false; }

void BACKSPC(int16_t n) {
    RoutineName name("Backspace");
    const std::string_view unit = "\b \b";
    Cp437 out(unit);
    terminal::TextScreen& s = terminal::screen();
    int row = s.row;
    int col = s.wrap_pending ? s.col + 1 : s.col;
    for (int i = 1; i < n; ++i) {
        --col;
        if (col > 0) out += unit;
        if (col < 1) col = 1;
        terminal::scr_poke(row, col, ' ', s.attr);
    }
    col = col - 1 < 1 ? 1 : col - 1;
    terminal::scr_poke(row, col, ' ', s.attr);
    terminal::scr_locate(row, col);
    if (Door.LocalMode == 0) platform::COMPUTS(out);
}

}  // namespace door
