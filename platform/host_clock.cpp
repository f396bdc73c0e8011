// The host's clocks.
#include <time.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/console.h"

namespace platform {

// Reads the wall clock for calendar time and the monotonic clock for a millisecond count, and
// sleeps only after flushing the console.
DateTime local_now() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    ::localtime_r(&ts.tv_sec, &local);
    DateTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
    // Cut, not rounded, to 0..99: 987,654,321 ns gives 98.
    t.centis = static_cast<int>(ts.tv_nsec / 10'000'000);
    return t;
}

int64_t monotonic_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

void sleep_ms(int64_t ms) {
    // What the door showed stays visible while it waits.
    console_flush();
    // Zero or less has still flushed.
    if (ms <= 0) return;
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000};
    // An interrupting signal leaves the unslept time in ts, so the loop sleeps the remainder only.
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

}  // namespace platform
