// The local text screen's attributes.
#include "terminal/screen.h"

#include <gtest/gtest.h>

using namespace terminal;

TEST(Screen, Splitatr) {
    int16_t fg = 0, bg = 0;
    SPLITATR(fg, bg, 0x9E);
    EXPECT_EQ(fg, 30);
    EXPECT_EQ(bg, 1);
}
