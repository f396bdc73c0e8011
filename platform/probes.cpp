#include "platform/probes.h"

#include <cmath>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/serial.h"

namespace platform {

namespace {

std::map<InterruptKey, REGSET> answers;

constexpr double kTicksPerSecond = 18.2065;

REGSET call(int number, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    REGSET in;
    in.ax = ax;
    in.bx = bx;
    in.cx = cx;
    in.dx = dx;
    REGSET out;
    int16_t n = static_cast<int16_t>(number);
    SOFTINT(n, in, out);
    return out;
}

uint8_t low(uint16_t reg) { return static_cast<uint8_t>(reg & 0xFF); }
uint8_t high(uint16_t reg) { return static_cast<uint8_t>(reg >> 8); }

}  // namespace

std::map<InterruptKey, REGSET>& interrupt_answers() { return answers; }

void SOFTINT(int16_t& number, const REGSET& in, REGSET& out) {
    if (number < 0 || number > 255) {
        number = -1;
        return;
    }
    auto it = answers.find(InterruptKey{number, in.ax});
    out = it != answers.end() ? it->second : in;
}

ProbeResult probe_dos() {
    ProbeResult r;
    // The true version first; a DOS that does not know the call leaves BX 0.
    REGSET v = call(0x21, 0x3306);
    r.DosVersion = static_cast<float>(low(v.bx) * 100 + high(v.bx));
    if (r.DosVersion == 0) {
        v = call(0x21, 0x3000);
        r.DosVersion = static_cast<float>(low(v.ax) * 100 + high(v.ax));
    }
    if (r.DosVersion >= 300) {
        REGSET w = call(0x2F, 0x160A);
        r.WinMode = w.ax == 0 ? static_cast<int16_t>(w.cx) : 0;
    }
    // The DOS box of OS/2 2.x reports version 20.
    r.Os2Flag = r.DosVersion >= 2000 ? -1 : 0;
    return r;
}

void DVVER(int16_t& major, int16_t& minor) {
    // DESQview answers the set-date call with a date no DOS accepts.
    REGSET r = call(0x21, 0x2B01, 0, 0x4445, 0x5351);
    major = 0;
    minor = 0;
    if (low(r.ax) == 0xFF) return;
    if (r.bx == 0x0002) {
        major = 2;
        return;
    }
    major = high(r.bx);
    minor = low(r.bx);
}

void WINVER(int16_t& major, int16_t& minor) {
    major = 0;
    minor = 0;
    if (call(0x21, 0x352F).bx == 0) return;  // no multiplex handler at all
    REGSET r = call(0x2F, 0x1600);
    switch (low(r.ax)) {
        case 0x00:
        case 0x80: return;
        case 0x01:
        case 0xFF: major = 2; return;  // Windows/386 2.x
        default: major = low(r.ax); minor = high(r.ax);
    }
}

void GIVETIME() { call(0x15, 0x1000); }

// The break keys reach nothing: the console is in raw mode with signals off.
void NOBREAK() { call(0x21, 0x2523); }

void CLRTOP() { scr_clear_rows(1, 23, 0x07); }

void CLRALL() { scr_clear_rows(1, kScreenRows, 0x07); }

uint32_t bios_ticks() { return static_cast<uint32_t>(static_cast<double>(monotonic_ms()) * kTicksPerSecond / 1000.0); }

void TICKWAIT(int16_t ticks) {
    if (ticks <= 0) return;
    // What the door showed stays visible while it waits.
    console_flush();
    // Ends on the n-th tick boundary: between n-1 and n ticks from now, or
    // at once when the caller hangs up meanwhile.
    uint64_t target = static_cast<uint64_t>(bios_ticks()) + static_cast<uint64_t>(ticks);
    for (;;) {
        uint64_t now = bios_ticks();
        if (now >= target) return;
        double boundary_ms = std::ceil(static_cast<double>(target) * 1000.0 / kTicksPerSecond);
        int64_t wait = static_cast<int64_t>(boundary_ms) - monotonic_ms();
        if (com_wait_hangup(wait > 0 ? wait : 1)) return;
    }
}

uint16_t KEYPEEK() {
    LocalKey k = local_key_peek();
    switch (k.kind) {
        case LocalKey::kNone: return 0;
        case LocalKey::kChar: return k.ch != 0 ? k.ch : 0x0100;
        case LocalKey::kExtended: return static_cast<uint16_t>(k.scan << 8);
    }
    return 0;
}

void SPLITATR(int16_t& fg, int16_t& bg, uint8_t attr) {
    fg = static_cast<int16_t>((attr & 0x0F) + ((attr & 0x80) ? 16 : 0));
    bg = static_cast<int16_t>((attr >> 4) & 0x07);
}

void PROPCASE(Cp437& text) {
    bool in_word = false;
    for (char& c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) {
            if (in_word) {
                if (u <= 'Z') c = static_cast<char>(u + 32);
            } else {
                if (u >= 'a') c = static_cast<char>(u - 32);
                in_word = true;
            }
        } else {
            in_word = u >= '0' && u <= '9';
        }
    }
}

// Paths are not cut to a DOS buffer: on the host they are often longer.
void DIREXIST(std::string_view path, int16_t& result) {
    result = 0;
    if (path.empty()) return;
    if (path.find_first_of("?*") != std::string_view::npos) return;
    if (path == "\\" || path == "/") {
        result = -1;
        return;
    }
    char last = path.back();
    if (last == '\\' || last == '/') return;
    result = dir_exists(path) ? -1 : 0;
}

int16_t CANOPEN(std::string_view path) { return can_open(path) ? -1 : 0; }

}  // namespace platform
