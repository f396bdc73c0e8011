// Both keyboards, the input line, the inactivity check and the door clock.
#include <gtest/gtest.h>

#include "door/config.h"
#include "fake/door_fixture.h"
#include "platform/run_error.h"

using namespace door;

#define ESC "\x1b"

namespace {

std::string gets(std::string buffer) {
    DOORGETS(buffer);
    return buffer;
}

}  // namespace

TEST(Doorgets, EditsALine) {
    struct {
        std::string_view typed;
        std::string buffer;
        std::string result;
    } cases[] = {
        {"y\r", " ", "Y"},
        {"\r", " ", ""},
        {"get key\r", "          ", "GET KEY"},
        {"abcdef\r", "   ", "ABC"},  // a full line ignores more keys
        {"ab\bc\r", "   ", "AC"},
        {"\b\ba\r", "  ", "A"},
        {"\x7f"
         "a" ESC "\x01~\r",
         "     ", "A~"},        // DEL, ESC, controls are ignored
        {"x\r", "ZZZ", "XZZ"},  // untyped places keep what was there
        {std::string_view("a\0b\r", 4), "   ", "AB"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed));
        fake::fresh_door();
        fake::local_type(c.typed);
        EXPECT_EQ(gets(c.buffer), c.result);
    }
}

TEST(Doorgets, EchoesToBothScreensAndErases) {
    fake::fresh_door(true);
    fake::caller_type("ab\b\bc\r", 1);
    EXPECT_EQ(gets("   "), "C");
    EXPECT_EQ(fake::sent(), "AB\b \b\b \bC\r\n");
    EXPECT_EQ(fake::row(1), "C");

    // Backspace on an empty line sends nothing.
    fake::fresh_door(true);
    fake::caller_type("\b\r", 1);
    gets(" ");
    EXPECT_EQ(fake::sent(), "\r\n");
}

TEST(Doorgets, DropsTheCallersEscapeSequences) {
    const std::string long_csi = ESC "[" + std::string(40, '1');  // 31 digits fit the bound
    const std::string many_params = ESC "[" + std::string(100, ';');
    struct {
        std::string typed;
        std::string buffer;
        std::string result;
    } cases[] = {
        {ESC "[Da\r", "    ", "A"},               // an arrow key
        {ESC "[1;5Cb\r", "    ", "B"},            // with parameters
        {ESC "[11~" ESC "[24~c\r", "    ", "C"},  // function keys
        {ESC "OAd" ESC "OP\r", "    ", "D"},      // SS3
        {ESC "[[Ae\r", "    ", "E"},              // the Linux console's F1
        {ESC ESC "[Af\r", "    ", "F"},           // Alt and an arrow
        {ESC "(Bg\r", "    ", "G"},               // ESC, an intermediate, a final
        {ESC "[?25$ph\r", "    ", "H"},           // private and intermediate bytes
        {"ab" ESC "[\x7f"
         "c\r",
         "    ", "AC"},                                  // DEL ends the sequence and erases
        {"ab" ESC "\r", "    ", "AB"},                   // CR ends the sequence and the line
        {long_csi + "\r", "            ", "111111111"},  // past the bound the line goes on
        {many_params + "x\r", "     ", ";;;;;"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.typed);
        fake::fresh_door(true);
        fake::caller_type(c.typed, 1);
        EXPECT_EQ(gets(c.buffer), c.result);
    }
    // Nothing of a sequence is echoed.
    fake::fresh_door(true);
    fake::caller_type(ESC "[Da\r", 1);
    gets("  ");
    EXPECT_EQ(fake::sent(), "A\r\n");
}

TEST(Doorgets, ALoneEscDoesNotEatTheNextKey) {
    // The caller's ESC, and a key a moment later.
    fake::fresh_door(true);
    fake::caller_type(ESC, 1);
    fake::caller_type("y\r", 2000);
    EXPECT_EQ(gets("  "), "Y");

    // The sysop's ESC key is never the start of a sequence.
    fake::fresh_door();
    fake::local_type(ESC "[x\r");
    EXPECT_EQ(gets("   "), "[X");
}

TEST(Doorgets, DelErasesLikeBackspace) {
    fake::fresh_door(true);
    fake::caller_type(
        "ab\x7f"
        "c\r",
        1);
    EXPECT_EQ(gets("   "), "AC");
    EXPECT_EQ(fake::sent(), "AB\b \bC\r\n");
}

TEST(Doorgets, ThrowsAwayTypeAhead) {
    fake::fresh_door(true);
    fake::caller_type("junk");
    fake::caller_type("ok\r", 10);
    EXPECT_EQ(gets("    "), "OK");
}

TEST(Doorgets, StatusKeyRestoresTheInputColour) {
    fake::fresh_door(true);
    Door.GraphMode = 1;
    fake::local_ext(79);  // End: the key help on the status bar
    fake::local_type("\r");
    gets(" ");
    EXPECT_EQ(fake::sent(), "\x1b[0;1;37m\r\n");
}

TEST(Getkey, KeyValues) {
    struct {
        bool ext;
        unsigned char key;
        int16_t value;
    } cases[] = {
        {false, 'a', 'A'}, {false, 27, 27}, {false, 255, 0}, {true, 59, -1}, {true, 103, 359}, {true, 71, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.key);
        fake::fresh_door();
        if (c.ext)
            fake::local_ext(c.key);
        else
            fake::local_type(std::string(1, static_cast<char>(c.key)));
        EXPECT_EQ(GETKEY(), c.value);
    }
    fake::fresh_door();
    Door.KeepCase = 1;
    fake::local_type("a");
    EXPECT_EQ(GETKEY(), 'a');

    fake::fresh_door(true);
    fake::caller_type(std::string("\0b", 2));
    EXPECT_EQ(GETKEY(), 0);  // a received 0 is no key
    EXPECT_EQ(GETKEY(), 'B');
    Door.ChatActive = 1;
    fake::caller_type("c");
    EXPECT_EQ(GETKEY(), 'c');
}

TEST(Getkey, CallersBytesAreNeverSysopKeys) {
    fake::fresh_door(true);
    fake::caller_type(std::string("\0B", 2));  // what a PC sends for F8 is just bytes
    EXPECT_EQ(GETKEY(), 0);
    EXPECT_EQ(GETKEY(), 'B');
    EXPECT_EQ(fake::sent(), "");
}

// One poll with nothing typed sleeps until the first moment the door has
// work: the clock's next minute at the latest.
TEST(Getkey, SleepsUntilTheDoorHasWork) {
    struct {
        std::string_view what;
        bool remote;
        int second, centis;  // the time of day is 10:00 and these
        int32_t silent, used;
        int16_t limit, local_mode, warn_state, chat;
        int64_t slept;
    } cases[] = {
        {"a local run: the clock's minute", false, 0, 0, 0, 0, 0, 1, 0, 0, 60'000},
        {"a local run near the minute", false, 59, 50, 0, 0, 0, 1, 0, 0, 500},
        {"a caller who just typed", true, 0, 0, 0, 0, 60, 0, 0, 0, 60'000},
        {"silent 290 s: the inactivity second", true, 0, 0, 290, 0, 60, 0, 0, 0, 11'000},
        {"silent 300 s, into the second", true, 10, 40, 300, 0, 60, 0, 0, 0, 600},
        {"silent longer than the check: not again", true, 0, 0, 400, 0, 60, 0, 0, 0, 60'000},
        {"the warning's second", true, 0, 0, 0, 1461, 30, 0, 0, 0, 10'000},
        {"no warning without a line", true, 0, 0, 0, 1461, 30, 1, 0, 0, 60'000},
        {"warned: the end's second", true, 0, 0, 0, 1750, 30, 0, 2, 0, 20'000},
        {"a chat is not timed", true, 0, 0, 0, 1750, 30, 0, 2, 1, 60'000},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake::fresh_door(c.remote);
        fake::set_time({1996, 5, 5, 10, 0, c.second, c.centis});
        Door.LastActive = SECSNOW() - c.silent;
        Door.StartSecs = SECSNOW() - c.used;
        Door.TimeLimit = c.limit;
        Door.LocalMode = c.local_mode;
        Door.WarnState = c.warn_state;
        Door.ChatActive = c.chat;
        const int64_t start = fake::now_ms();
        EXPECT_EQ(GETKEY(), 0);
        EXPECT_EQ(fake::now_ms() - start, c.slept);
        EXPECT_EQ(fake::idle_waits(), 1);
    }
}

TEST(Getkey, AtAPromptWakesOnlyForTheClocksMinute) {
    fake::fresh_door();
    std::vector<int64_t> minutes;
    for (int64_t m = 1; m <= 10; ++m) minutes.push_back(m * 60'000);
    EXPECT_EQ(fake::wait_at_prompt(10 * 60'000).wakes, minutes);

    // A caller's status bar is redrawn at each minute without a sleep more.
    fake::fresh_door(true);
    fake::PromptWait w = fake::wait_at_prompt(4 * 60'000);
    EXPECT_EQ(w.wakes, (std::vector<int64_t>{60'000, 120'000, 180'000, 240'000}));
    EXPECT_FALSE(w.left);
    EXPECT_EQ(fake::sent(), "");
}

TEST(Getkey, AnIdlePollLimitHoldsWhileItLives) {
    fake::fresh_door();
    auto slept = [start = fake::now_ms()] { return fake::now_ms() - start; };
    {
        IdlePollLimit quarter(250);
        EXPECT_EQ(GETKEY(), 0);
        EXPECT_EQ(slept(), 250);
        {
            IdlePollLimit pace(0);  // an animation's poll does not sleep
            EXPECT_EQ(GETKEY(), 0);
            EXPECT_EQ(slept(), 250);
        }
        EXPECT_EQ(GETKEY(), 0);
        EXPECT_EQ(slept(), 500);
    }
    EXPECT_EQ(GETKEY(), 0);  // to the clock's next minute again
    EXPECT_EQ(slept(), 60'000);
}

TEST(Idlechk, SendsASilentCallerBackAfterFiveMinutes) {
    for (int64_t after : {300'000LL, 300'999LL}) {
        SCOPED_TRACE(after);
        fake::fresh_door(true);
        Door.TimeLimit = 60;
        Door.StartSecs = SECSNOW();
        fake::caller_type("\r", after);
        EXPECT_NO_THROW(gets(" "));
    }
    fake::fresh_door(true);
    Door.TimeLimit = 60;
    Door.StartSecs = SECSNOW();
    fake::caller_type("\r", 301'000);
    EXPECT_THROW(gets(" "), fake::ProgramExit);
    EXPECT_NE(fake::sent().find("\r\n\r\nNo Response In 5 Minutes...\r\n\a"), std::string::npos);
}

TEST(Idlechk, ASilentPromptWakesForTheCheckAtItsSecond) {
    fake::fresh_door(true);
    fake::PromptWait w = fake::wait_at_prompt(10 * 60'000);
    EXPECT_TRUE(w.left);
    EXPECT_EQ(w.wakes, (std::vector<int64_t>{60'000, 120'000, 180'000, 240'000, 300'000, 301'000}));
    EXPECT_NE(fake::sent().find("No Response In 5 Minutes..."), std::string::npos);
}

// INACTIVITY= in KESTREL.INI sets the silence allowed; the prompt wakes for
// the check at that limit's second, and the caller reads the limit.
TEST(Idlechk, ConfiguredLimit) {
    struct {
        int minutes;
        std::vector<int64_t> wakes;
        std::string text;
    } cases[] = {
        {1, {60'000, 61'000}, "No Response In 1 Minute..."},
        {2, {60'000, 120'000, 121'000}, "No Response In 2 Minutes..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        fake::fresh_door(true);
        Config.InactivityMinutes = c.minutes;
        fake::PromptWait w = fake::wait_at_prompt(10 * 60'000);
        Config.InactivityMinutes = 5;
        EXPECT_TRUE(w.left);
        EXPECT_EQ(w.wakes, c.wakes);
        EXPECT_NE(fake::sent().find("\r\n\r\n" + c.text + "\r\n\a"), std::string::npos) << fake::sent();
    }
}

TEST(Idlechk, ALocalRunNeverTimesOut) {
    fake::fresh_door();
    fake::local_type("\r", 3 * 3600 * 1000);
    EXPECT_EQ(gets(" "), "");
}

TEST(Secsnow, CountsFromTheFirstDayPastMidnight) {
    fake::fresh_door();
    fake::set_time({1996, 5, 5, 23, 59, 58, 0});
    EXPECT_EQ(SECSNOW(), 86398);
    fake::advance_ms(3000);
    EXPECT_EQ(SECSNOW(), 86401);
    fake::advance_ms(3LL * 86400 * 1000);
    EXPECT_EQ(SECSNOW(), 86401);  // 86400 is added once, however many days
}

TEST(Backspc, ErasesOnBothScreens) {
    fake::fresh_door(true);
    terminal::scr_write(std::string(55, 'x'));
    ASSERT_EQ(terminal::screen().col, 56);
    BACKSPC(57);
    std::string sent = fake::sent();
    EXPECT_EQ(sent.size(), 56u * 3);
    EXPECT_EQ(fake::row(1), "");
    EXPECT_EQ(terminal::screen().col, 1);

    for (int16_t n : {0, 1}) {
        fake::fresh_door(true);
        terminal::scr_write("ab");
        BACKSPC(n);
        EXPECT_EQ(fake::sent(), "\b \b");
        EXPECT_EQ(fake::row(1), "a");
    }
}

TEST(Backspc, KeepsTheNameOfTheRoutineThatCalledIt) {
    fake::fresh_door(true);
    Door.CurRoutine = "UserDirName";
    terminal::scr_write("ab");
    BACKSPC(1);
    EXPECT_EQ(Door.CurRoutine, "UserDirName");
}

TEST(RoutineName, AFailureLeavesTheNameForTheErrorLog) {
    Door.CurRoutine = "Main";
    {
        RoutineName inner("Inner");
        EXPECT_EQ(Door.CurRoutine, "Inner");
    }
    EXPECT_EQ(Door.CurRoutine, "Main");
    try {
        RoutineName inner("Inner");
        throw platform::RunError(platform::kInputPastEnd, "input past end");
    } catch (const platform::RunError&) {
        EXPECT_EQ(Door.CurRoutine, "Inner");
    }
}

namespace {

// Runs a wait for the caller, who hangs up drop_ms after it begins: the run
// ends at that moment with the carrier notice, not at the next key nor when
// the inactivity check would have sent him back.
template <typename Wait>
void expect_hang_up_ends(Wait wait, int64_t drop_ms) {
    fake::drop_carrier(drop_ms);
    const int64_t start = fake::now_ms();
    try {
        wait();
        ADD_FAILURE() << "the wait went on after the hang-up";
    } catch (const fake::ProgramExit& end) {
        EXPECT_EQ(end.code, 0);
    }
    EXPECT_EQ(fake::now_ms() - start, drop_ms);
    EXPECT_FALSE(fake::line_open());
    EXPECT_EQ(fake::row(3), std::string(26, ' ') + "* Loss of Carrier Detected *");
}

}  // namespace

TEST(Getkey, AHangUpEndsTheRunAtOnce) {
    fake::fresh_door(true);
    expect_hang_up_ends(
        [] {
            // A poll with nothing typed returns 0; the door polls again.
            for (int polls = 0; polls < 100; ++polls) GETKEY();
        },
        1500);
}

TEST(Doorgets, AHangUpEndsTheRunAtOnce) {
    fake::fresh_door(true);
    fake::caller_type("ab", 100);
    expect_hang_up_ends([] { gets("     "); }, 2500);
    EXPECT_EQ(fake::sent(), "AB");
}
