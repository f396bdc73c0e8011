// Asking the caller's terminal.
#include <gtest/gtest.h>

#include "fake/door_fixture.h"

using namespace door;

TEST(Detect, RipTerminalAnswersTheFirstQuery) {
    fake::fresh_door(true);
    fake::caller_type("RIPSCRIP015400\r", 300);
    DETECT();
    EXPECT_EQ(Door.RipActive, "RIPSCRIP015400\r");
    EXPECT_EQ(Door.GraphMode, 1);
    EXPECT_EQ(fake::sent(), "\r\n\x1b[!\b \b\b \b\b \b");  // no ANSI request
}

TEST(Detect, AnsiTerminalAnswersTheCursorRequest) {
    fake::fresh_door(true);
    fake::caller_type("\x1b[1;1R", 2500);
    DETECT();
    EXPECT_EQ(Door.RipActive, "");
    EXPECT_EQ(Door.GraphMode, 1);
    EXPECT_NE(fake::sent().find("\x1b[6n\b \b\b \b\b \b"), std::string::npos);
}

TEST(Detect, PlainTerminalTakesAboutFourSeconds) {
    fake::fresh_door(true);
    platform::scr_write("ab");
    DETECT();
    EXPECT_EQ(Door.GraphMode, 0);
    EXPECT_EQ(Door.RipActive, "");
    EXPECT_NEAR(static_cast<double>(fake::now_ms() - 1'000'000), 4000, 100);
    EXPECT_EQ(fake::row(1), "");
}

TEST(Detect, OtherAnswerStillCountsAsRipInUse) {
    fake::fresh_door(true);
    fake::caller_type("0\r", 100);
    DETECT();
    EXPECT_EQ(Door.RipActive, "0\r");
    EXPECT_EQ(Door.GraphMode, 0);
    EXPECT_NE(fake::sent().find("\x1b[6n"), std::string::npos);

    fake::fresh_door(true);
    Door.GraphMode = 1;  // the drop file said ANSI: only the RIP query
    DETECT();
    EXPECT_EQ(fake::sent().find("\x1b[6n"), std::string::npos);
}

TEST(Detect, AHangUpEndsTheWaitAndAFloodIsBounded) {
    fake::fresh_door(true);
    fake::drop_carrier(500);
    DETECT();
    EXPECT_LT(fake::now_ms() - 1'000'000, 1000);  // not the four seconds of a silent terminal
    EXPECT_EQ(Door.GraphMode, 0);

    fake::fresh_door(true);
    std::string flood;
    for (int i = 0; i < 30000; ++i) flood += "RIP";
    fake::caller_type(flood, 100);
    DETECT();
    EXPECT_LE(Door.RipActive.size(), 80u);
    EXPECT_EQ(Door.GraphMode, 1);  // "RIP" is in it
}
