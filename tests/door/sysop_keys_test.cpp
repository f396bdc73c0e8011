// The sysop's keys: the time, F8, the shell and the keys without a function.
#include <gtest/gtest.h>

#include "door/config.h"
#include "fake/door_fixture.h"

using namespace door;

TEST(Sysopkey, UpAndDownChangeTheTime) {
    fake::timed_call(60);
    for (unsigned char scan : {72, 72, 72, 80}) {
        fake::local_ext(scan);
        EXPECT_EQ(GETKEY(), kKeyStatus);
    }
    EXPECT_EQ(Door.TimeAdjust, 10);

    // Lowered below what was used: the time check that follows ends the call.
    fake::timed_call(5);
    fake::advance_ms(2 * 60 * 1000);
    fake::local_ext(80);
    EXPECT_THROW(GETKEY(), fake::ProgramExit);
}

TEST(Sysopkey, F8SendsTheCallerBack) {
    fake::timed_call(60);
    Door.GraphMode = 1;
    fake::local_ext(66);
    EXPECT_THROW(GETKEY(), fake::ProgramExit);
    EXPECT_EQ(fake::sent(), "\x1b[0;1;31m\r\n\r\nReturning You To The BBS\r\n\a");
    EXPECT_FALSE(fake::line_open());
}

TEST(Sysopkey, KeysWithoutAFunctionDoNothing) {
    // Home, PgUp, Left, Right, Ins, Del, F2 to F4, F6, F7, F9, F11, F12,
    // and scan codes no key of ours has.
    for (unsigned char scan : {71, 73, 75, 77, 82, 83, 60, 61, 62, 64, 65, 67, 133, 134, 1, 200}) {
        SCOPED_TRACE(scan);
        fake::timed_call(60);
        fake::local_ext(scan);
        fake::local_type("a\r");
        Cp437 line = "  ";
        DOORGETS(line);
        EXPECT_EQ(line, "A");
        EXPECT_EQ(fake::sent(), "A\r\n");
    }
    // F10 in a chat starts no second one and is no letter.
    fake::timed_call(60);
    Door.ChatActive = 1;
    fake::local_ext(68);
    EXPECT_EQ(GETKEY(), 0);
}

TEST(Sysopkey, F5WithTheShellOffTellsOnlyTheSysop) {
    fake::timed_call(60);
    Config = {};
    fake::caller_type("ab", 1);
    fake::local_ext(63, 2);
    fake::caller_type("c\r", 3);
    Cp437 line = "   ";
    DOORGETS(line);
    EXPECT_EQ(line, "ABC");  // the line being typed goes on
    EXPECT_EQ(fake::shell_runs(), 0);
    EXPECT_EQ(fake::sent(), "ABC\r\n");
    EXPECT_EQ(fake::row(24), " [F5] The sysop's shell is turned off for this door.");
    EXPECT_EQ(fake::row(25), " SYSOP SHELL=ON in KESTREL.INI turns it on.");
    EXPECT_EQ(fake::row(1), "ABC");
}

TEST(Sysopkey, F5ShellIsNotChargedToTheCaller) {
    fake::timed_call(60);
    Config = {};
    Config.SysopShell = true;
    Door.SysopName = "Joe Sysop";
    fake::set_shell_ms(7 * 60 * 1000 + 30'000);
    fake::local_ext(63);
    EXPECT_EQ(GETKEY(), kKeyEnter);
    EXPECT_EQ(fake::shell_runs(), 1);
    EXPECT_EQ(Door.TimeAdjust, 8);
    EXPECT_EQ(Door.TimeLeft, 60);
    EXPECT_EQ(Door.LastActive, SECSNOW());
    EXPECT_EQ(fake::sent(),
              "\r\n\r\nJoe Sysop Has Exited To Dos, Please Wait ...\r\n\a"
              "\r\nJoe Sysop has returned from DOS!\r\n\a");
    Config = {};
}
