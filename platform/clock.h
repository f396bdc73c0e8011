// The clocks: the host's local time and monotonic clock (the fake platform
// replaces them in tests with a clock the test moves), and the BIOS ticks
// counted from them.
#pragma once

#include <cstdint>

namespace platform {

struct DateTime {
    int year = 1996;
    int month = 5;
    int day = 5;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int centis = 0;  // hundredths of the second
};

// The local time of day and date.
DateTime local_now();

// Milliseconds of a clock that never goes back.
int64_t monotonic_ms();

// Sleeps; the waiting door costs nothing.
void sleep_ms(int64_t ms);

// BIOS clock ticks, 18.2065 a second, from the monotonic clock.
uint32_t bios_ticks();

// Waits to the given tick boundary from now, or until the caller hangs up.
void TICKWAIT(int16_t ticks);
// The same, ended at once also by a key that waits from the caller, the
// local keyboard or a spy: an animation's frame that a key cuts short.
void tick_wait_or_key(int16_t ticks);

}  // namespace platform
