// The way back to the BBS.
#include <gtest/gtest.h>

#include "fake/door_fixture.h"

using namespace door;

namespace {

int leave() {
    try {
        LEAVE(0);
    } catch (const fake::ProgramExit& e) {
        return e.code;
    }
    return -1;
}

void caller() {
    fake::fresh_door(true);
    Door.ProgTitle = "The Plumhall";
    Door.ProgDate = "05-05-1996";
}

}  // namespace

TEST(Leave, ColourCallerGetsTheBox) {
    caller();
    Door.GraphMode = 1;
    int64_t start = fake::now_ms();
    EXPECT_EQ(leave(), 0);
    const std::string& sent = fake::sent();
    // The clear inside the box reaches the caller twice: the door's own first.
    EXPECT_EQ(sent.substr(0, 29), "\x1b[0;0m\x1b[2J\x1b[H\x1b[40m\x1b[2J\x1b[40m\r\n");
    EXPECT_NE(sent.find(std::string(20, ' ') + "The Plumhall" + std::string(19, ' ') + "\x1b[0;1;44m"),
              std::string::npos);
    EXPECT_NE(sent.find("Released 05-05-1996,  thanks for playing!"), std::string::npos);
    EXPECT_NE(sent.find("\x1b[9C" + std::string(62, '\xDF') + "\x1b[0m"), std::string::npos);
    EXPECT_GE(fake::now_ms() - start, 1900);  // two seconds to read it
    EXPECT_FALSE(fake::line_open());
    // The status bar rows are blanked and the screen scrolled once.
    EXPECT_EQ(fake::row(24), "");
    EXPECT_EQ(fake::row(25), "");
}

TEST(Leave, PlainCallerGetsTextWithoutFrame) {
    caller();
    Door.GraphMode = 0;
    leave();
    const std::string& sent = fake::sent();
    EXPECT_EQ(sent.substr(0, 1), "\f");
    EXPECT_EQ(sent.find('\x1b'), std::string::npos);
    EXPECT_NE(sent.find(std::string(19, ' ') + "Released 05-05-1996"), std::string::npos);
    EXPECT_NE(sent.find(std::string(27, ' ') + "Internet \xFE plumhall.example"), std::string::npos);
}

TEST(Leave, RipCallerGetsTheSceneAndReset) {
    caller();
    Door.GraphMode = 1;
    Door.RipActive = "RIPSCRIP015400";
    leave();
    const std::string& sent = fake::sent();
    EXPECT_EQ(sent.find("\x1b[40m"), std::string::npos);  // the box is the sysop's only
    EXPECT_NE(sent.find("<>The Plumhall<>"), std::string::npos);
    EXPECT_NE(sent.find("!|1U4K3CD03R0000<>Released 05-05-1996,  thanks for playing!<>|c00|Y02000400"),
              std::string::npos);
    EXPECT_NE(sent.find("!|@7E3XCome back soon!   |@7E4B   Kestrel door|w0000000000|#|#|#"), std::string::npos);
    EXPECT_EQ(sent.substr(sent.size() - 17), "\f\r\n!|*|1K|#|#|#\r\n");
    EXPECT_NE(fake::window_text().find("Released 05-05-1996"), std::string::npos);
}

TEST(Leave, NoDateNoScreenNoPause) {
    caller();
    Door.ProgDate = "";
    int64_t start = fake::now_ms();
    EXPECT_EQ(leave(), 0);
    EXPECT_EQ(fake::sent(), "");
    EXPECT_EQ(fake::now_ms(), start);
    EXPECT_FALSE(fake::line_open());
}

TEST(Leave, LocalRunShowsTheBoxLocally) {
    fake::fresh_door();
    Door.ProgTitle = "The Plumhall";
    Door.ProgDate = "05-05-1996";
    Door.GraphMode = 1;
    leave();
    EXPECT_NE(fake::window_text().find("The Plumhall"), std::string::npos);
    EXPECT_EQ(fake::line_opens(), 0);
}
