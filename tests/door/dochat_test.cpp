// The sysop's chat.
#include <gtest/gtest.h>

#include "fake/door_fixture.h"

using namespace door;

namespace {

void chat_call() {
    fake::fresh_door(true);
    Door.TimeLimit = 60;
    Door.StartSecs = SECSNOW();
}

}  // namespace

TEST(Dochat, BannerNamesTheSysopAndTheCallerEndsIt) {
    chat_call();
    fake::caller_type("hi\x1b", 100);
    DOCHAT();
    EXPECT_EQ(Door.SysopName, "The Sysop");
    EXPECT_EQ(Door.ChatActive, 0);
    const std::string& sent = fake::sent();
    EXPECT_EQ(sent.find("\r\n\r\n[Chat Mode * The Sysop is Online * Hit ESC to Exit]\r\n\r\n\a"), 0u);
    EXPECT_NE(sent.find("hi"), std::string::npos);
    EXPECT_NE(sent.find("[Chat Mode * The Sysop has Exited. * ]\r\n\r\n"), std::string::npos);
}

TEST(Dochat, EscInsideABurstDoesNotEndIt) {
    chat_call();
    fake::caller_type(
        "a\x1b"
        "b",
        100);
    fake::local_type("\x18", 2000);  // the sysop's Ctrl-X
    DOCHAT();
    EXPECT_NE(fake::sent().find("ab"), std::string::npos);
    EXPECT_GE(fake::now_ms() - 1'000'000, 2000);
}

// Nobody types when the caller hangs up: the run ends at that moment with
// the carrier notice, not when the sysop next presses a key.
TEST(Dochat, AHangUpEndsTheRunAtOnce) {
    chat_call();
    fake::drop_carrier(1500);
    fake::local_type("\x1b", 60'000);
    const int64_t start = fake::now_ms();
    try {
        DOCHAT();
        ADD_FAILURE() << "the chat went on after the hang-up";
    } catch (const fake::ProgramExit& end) {
        EXPECT_EQ(end.code, 0);
    }
    EXPECT_EQ(fake::now_ms() - start, 1500);
    EXPECT_EQ(fake::row(3), std::string(26, ' ') + "* Loss of Carrier Detected *");
}

TEST(Dochat, ChatMinutesAreGivenBack) {
    chat_call();
    fake::local_type("\x1b", 3 * 60 * 1000);
    DOCHAT();
    EXPECT_EQ(Door.TimeAdjust, 3);
    EXPECT_EQ(Door.LastActive, SECSNOW());
}

TEST(Chatchar, WrapsAWordAtTheMargin) {
    chat_call();
    for (int i = 0; i < 69; ++i) CHATCHAR('x');
    CHATCHAR(' ');  // count 70
    fake::sent().clear();
    for (char c : std::string("abcdefghij")) CHATCHAR(c);
    std::string erase;
    for (int i = 0; i < 5; ++i) erase += "\b \b";
    EXPECT_EQ(fake::sent(), "abcde" + erase + "\r\nabcdefghij");
    EXPECT_EQ(fake::row(2), "abcdefghij");
}

TEST(Chatchar, BlankAtTheMarginEndsTheLine) {
    chat_call();
    for (int i = 0; i < 75; ++i) CHATCHAR('x');
    fake::sent().clear();
    CHATCHAR(' ');
    EXPECT_EQ(fake::sent(), "\r\n");
    CHATCHAR('y');
    EXPECT_EQ(fake::row(2), "y");
}

TEST(Chatchar, ALetterAfterABlankAtTheMarginStartsTheNextLine) {
    chat_call();
    for (int i = 0; i < 74; ++i) CHATCHAR('x');
    CHATCHAR(' ');  // count 75, a word begins
    fake::sent().clear();
    CHATCHAR('a');
    // Nothing of the word was shown yet: one erase takes the blank back.
    EXPECT_EQ(fake::sent(), "\b \b\r\na");
    EXPECT_EQ(fake::row(2), "a");
}

TEST(Chatchar, BackspaceAtTheStartDoesNothing) {
    chat_call();
    CHATCHAR(8);
    CHATCHAR(127);
    EXPECT_EQ(fake::sent(), "");
    CHATCHAR('a');
    CHATCHAR(127);
    EXPECT_EQ(fake::sent(), "a\b \b");
}

TEST(Chatchar, AWordWithoutBlanksBreaksWhereItStands) {
    chat_call();
    CHATCHAR(' ');
    for (int i = 0; i < 80; ++i) CHATCHAR('w');
    EXPECT_EQ(fake::row(1), " " + std::string(74, 'w'));
    EXPECT_EQ(fake::row(2), std::string(6, 'w'));
}
