// The BIOS ticks and the wait for them, on the fake platform's clock.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "fake/fake_platform.h"
#include "platform/serial.h"

using namespace platform;
using namespace terminal;

TEST(Clock, TickwaitEndsOnTheTickBoundary) {
    fake::reset();
    int64_t start = fake::now_ms();
    TICKWAIT(18);
    // The fake clock starts half way into tick 18206; tick 18224 begins at
    // 1000961.2 ms, and the first whole millisecond in it is 962 ms on.
    EXPECT_EQ(fake::now_ms() - start, 962);
    // From just past a boundary the wait is 18 whole ticks, to 18242 at
    // 1001949.8 ms.
    start = fake::now_ms();
    TICKWAIT(18);
    EXPECT_EQ(fake::now_ms() - start, 988);
    start = fake::now_ms();
    TICKWAIT(0);
    EXPECT_EQ(fake::now_ms(), start);
}

// A hang-up ends the wait at its moment, not at its end; a line already
// lost does not wait at all.
TEST(Clock, TickwaitEndsWhenTheCallerHangsUp) {
    fake::reset();
    int16_t irq = 0;
    ASSERT_TRUE(COMOPEN(1, irq, 8, 0, 1, 0, 0, 0));
    fake::drop_carrier(1200);
    int64_t start = fake::now_ms();
    TICKWAIT(5 * 18);
    EXPECT_EQ(fake::now_ms() - start, 1200);
    start = fake::now_ms();
    TICKWAIT(18);
    EXPECT_EQ(fake::now_ms(), start);
}
