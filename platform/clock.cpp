// The BIOS clock's ticks and the wait for them, over the monotonic clock.
#include "platform/clock.h"

#include <cmath>

#include "platform/console.h"
#include "platform/serial.h"

namespace platform {

namespace {

constexpr double kTicksPerSecond = 18.2065;

}  // namespace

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

void tick_wait_or_key(int16_t ticks) {
    if (ticks <= 0) return;
    console_flush();
    uint64_t target = static_cast<uint64_t>(bios_ticks()) + static_cast<uint64_t>(ticks);
    for (;;) {
        if (bios_ticks() >= target) return;
        // A key waiting from the caller or either keyboard, or a hang-up,
        // ends the wait: its answer does not wait for the tick.
        if (COMREADY() != 0 || COMLOST() != 0 || local_key_peek().kind != LocalKey::kNone) return;
        double boundary_ms = std::ceil(static_cast<double>(target) * 1000.0 / kTicksPerSecond);
        int64_t wait = static_cast<int64_t>(boundary_ms) - monotonic_ms();
        idle_wait(wait > 0 ? wait : 1);
    }
}

}  // namespace platform
