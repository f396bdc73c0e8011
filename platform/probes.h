// The interrupts, and the probes for DOS and the multitaskers through them.
#pragma once

#include <cstdint>
#include <map>

namespace platform {

struct REGSET {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, flags = 0;
};

// The machine that SOFTINT talks to. On the host nothing answers, so every
// call comes back as DOS leaves an unknown one: the registers unchanged.
// Tests fill in the answers of a DOS, Windows, OS/2 or DESQview.
struct InterruptKey {
    int number;
    uint16_t ax;
    auto operator<=>(const InterruptKey&) const = default;
};
std::map<InterruptKey, REGSET>& interrupt_answers();

void SOFTINT(int16_t& number, const REGSET& in, REGSET& out);

// What the probes found, for the start-up screen and the idle release.
struct ProbeResult {
    float DosVersion = 0;
    int16_t WinMode = 0;
    int16_t Os2Flag = 0;
};
ProbeResult probe_dos();

void DVVER(int16_t& major, int16_t& minor);
void WINVER(int16_t& major, int16_t& minor);
void GIVETIME();
void NOBREAK();

}  // namespace platform
