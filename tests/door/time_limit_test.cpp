// The caller's time limit, the time credit and the waits.
#include <gtest/gtest.h>

#include "fake/door_fixture.h"

using namespace door;

namespace {

bool ends_the_call() {
    try {
        TIMECHK();
    } catch (const fake::ProgramExit&) {
        return true;
    }
    return false;
}

}  // namespace

TEST(Timechk, CountsDownRoundingHalvesToEven) {
    struct {
        int64_t after_s;
        int16_t left;
        bool ends;
        int16_t warn;
    } cases[] = {
        {29 * 60 + 29, 1, false, 2}, {29 * 60 + 30, 0, true, 2},  {29 * 60 + 31, 0, true, 2},
        {24 * 60 + 31, 5, false, 2}, {24 * 60 + 30, 6, false, 1}, {0, 30, false, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.after_s);
        fake::timed_call(30);
        fake::advance_ms(c.after_s * 1000);
        EXPECT_EQ(ends_the_call(), c.ends);
        EXPECT_EQ(Door.TimeLeft, c.left);
        if (!c.ends) {
            EXPECT_EQ(Door.WarnState, c.warn);
        }
    }
}

TEST(Timechk, WarnsOnceAndExpiresWithItsTexts) {
    fake::timed_call(30);
    Door.GraphMode = 1;
    fake::advance_ms((24 * 60 + 31) * 1000);
    TIMECHK();
    TIMECHK();
    EXPECT_EQ(fake::sent(), "\r\nYou have less than 5 minutes left!\r\n\r\n");
    Door.TimeAdjust = 10;  // more time after the warning gives no second one
    fake::advance_ms(10 * 60 * 1000);
    TIMECHK();
    EXPECT_EQ(Door.WarnState, 2);
    fake::sent().clear();
    fake::advance_ms(10 * 60 * 1000);
    EXPECT_TRUE(ends_the_call());
    EXPECT_EQ(fake::sent().find("\x1b[0;1;31m\r\n\r\nYour time has expired...\r\n\x1b[0;1;33m"), 0u);
}

TEST(Timechk, LocalRunsAndChatsAreNotTimed) {
    fake::fresh_door();
    Door.TimeLimit = 1;
    fake::advance_ms(3600 * 1000);
    EXPECT_FALSE(ends_the_call());

    // LOCAL on the command line keeps the BBS's type: time runs, no warning.
    fake::fresh_door();
    Door.BbsType = "GAP";
    Door.TimeLimit = 10;
    Door.StartSecs = SECSNOW();
    fake::advance_ms(6 * 60 * 1000);
    TIMECHK();
    EXPECT_EQ(Door.WarnState, 0);
    fake::advance_ms(5 * 60 * 1000);
    EXPECT_TRUE(ends_the_call());

    fake::timed_call(1);
    Door.ChatActive = 1;
    fake::advance_ms(3600 * 1000);
    EXPECT_FALSE(ends_the_call());
}

// A door waiting at a prompt wakes for the warning and for the end at their
// seconds, and in between only for the clock's minute.
TEST(Timechk, AWaitingDoorActsAtItsSeconds) {
    struct {
        int16_t limit;
        bool idle_check;
        std::vector<int64_t> sent_at, wakes;
    } cases[] = {
        // 5 minutes: warned at once, back to the BBS after 270 s.
        {5, true, {0}, {60'000, 120'000, 180'000, 240'000, 270'000}},
        // 6 minutes: warned past 30 s, back after 330 s; the pause prompt
        // makes no inactivity check, so its second passes once.
        {6, false, {31'000}, {31'000, 60'000, 120'000, 180'000, 240'000, 300'000, 301'000, 330'000}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.limit);
        fake::timed_call(c.limit);
        fake::PromptWait w = fake::wait_at_prompt(3600'000, c.idle_check);
        EXPECT_TRUE(w.left);
        EXPECT_EQ(w.sent_at, c.sent_at);
        EXPECT_EQ(w.wakes, c.wakes);
        EXPECT_NE(fake::sent().find("less than 5 minutes"), std::string::npos);
        EXPECT_NE(fake::sent().find("Your time has expired"), std::string::npos);
    }
}

TEST(Timcred, CreditsWholeMinutesHalvesToEven) {
    struct {
        int64_t ms;
        int16_t adjust_before, adjust_after;
    } cases[] = {{440'000, 0, 7}, {450'000, 0, 8}, {450'000, 1, 8}, {29'000, 0, 0}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.ms);
        fake::timed_call(60);
        Door.TimeAdjust = c.adjust_before;
        TIMCRED(1);
        fake::advance_ms(c.ms);
        TIMCRED(0);
        EXPECT_EQ(Door.TimeAdjust, c.adjust_after);
    }
}

TEST(Waitsecs, WaitsEighteenTicksASecond) {
    fake::fresh_door();
    int64_t start = fake::now_ms();
    WAITSECS(2);
    int64_t waited = fake::now_ms() - start;
    EXPECT_GE(waited, 35 * 1000 / 18.2065);
    EXPECT_LE(waited, 36 * 1000 / 18.2065 + 1);
    start = fake::now_ms();
    WAITSECS(0);
    EXPECT_EQ(fake::now_ms(), start);
}

TEST(Waitsecs, AHangUpEndsTheRun) {
    // Lost during the wait, or before it began (then nothing is waited).
    for (int64_t drop_ms : {500, 0}) {
        SCOPED_TRACE(drop_ms);
        fake::timed_call(60);
        fake::drop_carrier(drop_ms);
        int64_t start = fake::now_ms();
        EXPECT_THROW(WAITSECS(2), fake::ProgramExit);
        EXPECT_FALSE(fake::line_open());
        EXPECT_EQ(fake::row(3), std::string(26, ' ') + "* Loss of Carrier Detected *");
        if (drop_ms == 0) {
            EXPECT_EQ(fake::now_ms(), start);
        }
    }
}
