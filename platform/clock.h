// The host's clocks. The fake platform replaces these in tests with a
// clock the test moves.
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

}  // namespace platform
