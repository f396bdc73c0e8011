// Clearing the screen, the pause prompt and the colour menu.
#include <gtest/gtest.h>

#include "fake/door_fixture.h"

using namespace door;

TEST(Clearscr, SpeaksTheCallersTerminal) {
    struct {
        int16_t graph;
        std::string rip;
        std::string sent;
    } cases[] = {
        {0, "", "\f"},
        {1, "", "\x1b[0;0m\x1b[2J\x1b[H"},
        {1, "ACTIVE", "\r\n\f\r\n!|*|1K|w0000270M12|#|#|#\r\n"},
        {0, "RIP", "\r\n\f\r\n!|*|1K|w0000270M12|#|#|#\r\n"},
        {2, "", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.graph);
        fake::fresh_door(true);
        Door.GraphMode = c.graph;
        Door.RipActive = c.rip;
        terminal::scr_write("text");
        terminal::scr_poke(24, 1, 'S', 0x1F);
        CLEARSCR();
        EXPECT_EQ(fake::sent(), c.sent);
        EXPECT_EQ(fake::row(1), "");
        EXPECT_EQ(fake::row(24), "S");
        EXPECT_EQ(terminal::screen().row, 1);
    }
    fake::fresh_door();
    CLEARSCR();
    EXPECT_EQ(fake::sent(), "");
}

TEST(Pausekey, PlainPromptWaitsForEnter) {
    struct {
        int16_t graph;
        int32_t bps;
        std::string_view words;
        std::string prompt;
    } cases[] = {
        {0, 38400, "", "Press [ENTER] to Continue : "},
        {1, 2400, "", "\x1b[0;1;37mPress \x1b[0;1;31m[\x1b[0;1;33mENTER\x1b[0;1;31m]\x1b[0;1;37m to Continue : "},
        {1, 38400, "fx=off",
         "\x1b[0;1;37mPress \x1b[0;1;31m[\x1b[0;1;33mENTER\x1b[0;1;31m]\x1b[0;1;37m to Continue : "},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.bps);
        fake::fresh_door(true);
        Door.GraphMode = c.graph;
        Door.ConnectBps = c.bps;
        fake::set_command_line(c.words);
        fake::caller_type("x", 5);  // a typed character is echoed first
        fake::caller_type("\r", 10);
        PAUSEKEY();
        EXPECT_EQ(fake::sent(), c.prompt + "X\r\n");
    }
}

TEST(Pausekey, AnimatesForFastColourCallers) {
    fake::fresh_door(true);
    Door.GraphMode = 1;
    Door.ConnectBps = 38400;
    fake::caller_type(" ", 700);
    PAUSEKEY();
    const std::string& sent = fake::sent();
    // The highlight sweeps: positions 4, 3, 2, 1, 2 ... one frame a few ticks.
    EXPECT_NE(sent.find("\x1b[22D\x1b[0;1;36mANY\x1b[0;36m \x1b[0;1;36mKEY\x1b[15C"), std::string::npos);
    EXPECT_NE(sent.find("\x1b[22D\x1b[0;1;36mAN\x1b[0;36my\x1b[0;1;36m KEY\x1b[15C"), std::string::npos);
    EXPECT_NE(sent.find("\x1b[22D\x1b[0;1;36m\x1b[0;36ma\x1b[0;1;36mNY KEY\x1b[15C"), std::string::npos);
    // Then the prompt is erased: 56 erase units from column 56.
    std::string units;
    for (int i = 0; i < 56; ++i) units += "\b \b";
    EXPECT_NE(sent.find(units + "\x1b[0;1;37m"), std::string::npos);
    EXPECT_EQ(fake::row(1), "");
}

TEST(Pausekey, AnimationRunsOutAfter1500Frames) {
    fake::fresh_door();
    Door.GraphMode = 1;
    PAUSEKEY();
    // 1500 frames of 3 ticks: about four minutes.
    EXPECT_NEAR(static_cast<double>(fake::now_ms() - 1'000'000), 1500 * 3 / 18.2065 * 1000, 200);
}

// A key in the middle of a frame is taken at once, not when the frame's
// three ticks (165 ms) are over: from the caller and from the sysop.
TEST(Pausekey, AKeyEndsTheFrameAtOnce) {
    for (bool caller : {true, false}) {
        SCOPED_TRACE(caller ? "the caller" : "the sysop");
        fake::fresh_door(caller);
        Door.GraphMode = 1;
        Door.ConnectBps = 38400;
        if (caller)
            fake::caller_type(" ", 1020);
        else
            fake::local_type(" ", 1020);
        const int64_t start = fake::now_ms();
        PAUSEKEY();
        EXPECT_EQ(fake::now_ms() - start, 1020);
    }
}

TEST(Pausekey, AnySysopKeyEndsTheWait) {
    fake::fresh_door();
    Door.GraphMode = 1;
    fake::local_ext(59, 500);  // F1
    PAUSEKEY();
    EXPECT_LT(fake::now_ms() - 1'000'000, 1000);
}

TEST(Colorsel, ChoosesTheTerminalMode) {
    struct {
        std::string_view answer;
        bool remote;
        int16_t graph;
        std::string rip;
    } cases[] = {
        {"1\r", true, 1, ""}, {"2\r", true, 1, "ACTIVE"}, {"2\r", false, 1, "OLD"},
        {"3\r", true, 0, ""}, {"\r", true, 0, "OLD"},     {"9\r", true, 0, "OLD"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + (c.remote ? " remote" : " local"));
        fake::fresh_door(c.remote);
        Door.RipActive = "OLD";
        if (c.remote)
            fake::caller_type(c.answer, 1);
        else
            fake::local_type(c.answer);
        COLORSEL();
        EXPECT_EQ(Door.GraphMode, c.graph);
        EXPECT_EQ(Door.RipActive, c.rip);
    }
    // A UTF-8 caller who picks RIP gets code page 437 from then on.
    fake::fresh_door(true);
    platform::com_charset(platform::Charset::kUtf8);
    fake::caller_type("2\r", 1);
    COLORSEL();
    EXPECT_EQ(fake::line_charset(), platform::Charset::kCp437);

    fake::fresh_door();
    fake::local_type("3\r");
    COLORSEL();
    EXPECT_EQ(fake::row(1), "Color Options");
    EXPECT_EQ(fake::row(5), "[2] RIP Graphics");
    EXPECT_EQ(fake::row(8), "Select : 3");
}

// The caller hangs up at the pause prompt, plain or animated: the run ends
// at that moment with the carrier notice, not after the animation's four
// minutes nor the inactivity check's five.
TEST(Pausekey, AHangUpEndsTheRunAtOnce) {
    struct {
        const char* what;
        int16_t graph;
    } cases[] = {{"waits for Enter", 0}, {"animates", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake::fresh_door(true);
        Door.GraphMode = c.graph;
        Door.ConnectBps = 38400;
        fake::drop_carrier(2000);
        const int64_t start = fake::now_ms();
        try {
            PAUSEKEY();
            ADD_FAILURE() << "the pause went on after the hang-up";
        } catch (const fake::ProgramExit& end) {
            EXPECT_EQ(end.code, 0);
        }
        EXPECT_EQ(fake::now_ms() - start, 2000);
        EXPECT_FALSE(fake::line_open());
        EXPECT_EQ(fake::row(3), std::string(26, ' ') + "* Loss of Carrier Detected *");
    }
}
