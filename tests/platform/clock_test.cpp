// The BIOS ticks and the wait for them, on the fake platform's clock.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "fake/fake_platform.h"
#include "platform/serial.h"

using namespace platform;

TEST(Clock, TickwaitEndsOnTheTickBoundary) {
    fake::reset();
    int64_t start = fake::now_ms();
    TICKWAIT(18);
    EXPECT_NEAR(static_cast<double>(fake::now_ms() - start), 1000, 60);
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
