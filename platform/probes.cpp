// The interrupts as the host answers them, and the probes that ask them.
#include "platform/probes.h"

namespace platform {

namespace {

std::map<InterruptKey, REGSET> answers;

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

}  // namespace platform
