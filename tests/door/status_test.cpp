// The sysop's status bar.
#include <gtest/gtest.h>

#include "fake/door_fixture.h"

using namespace door;

namespace {

void caller() {
    fake::fresh_door(true);
    Door.NodeNum = 1;
    Door.ProgTitle = "The Plumhall";
    Door.UserName = "PAT CALLER";
    Door.EntryTime = "10:32";
    Door.ConnectBps = 2400;
    Door.TimeLimit = 30;
    Door.StartSecs = SECSNOW();
}

}  // namespace

TEST(Status, MainPage) {
    caller();
    terminal::scr_locate(7, 9);
    terminal::scr_color(14, 0);
    STATUS(0);
    EXPECT_EQ(fake::row(24).substr(0, 74),
              std::string(" Node 1  \xFE The Plumhall \xFE  Pat Caller on 10:32 at 2400 baud.") + std::string(14, ' '));
    EXPECT_EQ(fake::row(24).substr(74), "  30");
    EXPECT_EQ(fake::attr_at(24, 1), 0x1F);
    EXPECT_EQ(fake::attr_at(24, 77), 0x30);
    EXPECT_EQ(fake::row(25).substr(0, 53), " Port 1  ON: 0  SL: 0  UL: 0  DL: 0  [End]=Keys  RAM=");
    EXPECT_EQ(fake::row(25).substr(74), "10:00");
    EXPECT_EQ(fake::attr_at(25, 77), 0x9F);
    EXPECT_EQ(Door.StatusPage, 1);
    // The cursor and the writing colour are as they were.
    EXPECT_EQ(terminal::screen().row, 7);
    EXPECT_EQ(terminal::screen().col, 9);
    EXPECT_EQ(terminal::screen().attr, 0x0E);
    EXPECT_EQ(fake::sent(), "");
}

TEST(Status, MinutesLeftTurnRedBelowSix) {
    caller();
    fake::advance_ms(25 * 60 * 1000);
    STATUS(0);
    EXPECT_EQ(fake::row(24).substr(74), "   5");
    EXPECT_EQ(fake::attr_at(24, 78), 0x40);
}

TEST(Status, WarningFromItsTimeCheckStaysInTheTextWindow) {
    caller();
    Door.WarnText = "\r\nYou have less than 5 minutes left!\r\n\r\n";
    fake::advance_ms(25 * 60 * 1000);
    STATUS(0);
    EXPECT_EQ(fake::row(2), "You have less than 5 minutes left!");
    EXPECT_EQ(terminal::screen().row, 4);  // the next text goes below it
    EXPECT_EQ(fake::row(24).substr(74), "   5");
}

TEST(Status, OtherPages) {
    caller();
    Door.UserCity = std::string(35, 'C');
    Door.HomePhone = "555-1212";
    Door.UserPassword = "SECRET";
    Door.SubDate = "12-31-99";
    Door.PageLength = 24;
    STATUS(4);
    // A long city pushes the rest right; the row is cut at 80.
    EXPECT_EQ(fake::row(24), " From: " + std::string(35, 'C') + "  Home: 555-1212 Data:");
    EXPECT_EQ(fake::row(25).substr(0, 50), " Pwrd: ******                 Subscription: 12-31-");
    EXPECT_EQ(Door.StatusPage, 0);
    STATUS(2);
    EXPECT_EQ(fake::row(24), " [F5] = Dos Shell   [F8] = Twit - Bye!   [F10] = Chat  [PgDn]= Stats");
}

TEST(Status, NamesAndSpeeds) {
    caller();
    Door.UserName = "PAT CALLER III";
    Door.LocalMode = 1;
    STATUS(0);
    EXPECT_NE(fake::row(24).find("Pat Caller III on 10:32 at the Keyboard."), std::string::npos);
    caller();
    Door.RipActive = "RIPSCRIP015400";
    STATUS(0);
    EXPECT_NE(fake::row(24).find("2400 baud. [RIP]"), std::string::npos);
}

TEST(Status, NoneInALocalRun) {
    fake::fresh_door();
    STATUS(0);
    CLOCKUPD();
    EXPECT_EQ(fake::row(24), "");
    EXPECT_EQ(fake::row(25), "");
}

TEST(Clockupd, AWaitingDoorRedrawsAtTheMinute) {
    caller();
    fake::set_time({1996, 5, 5, 10, 0, 30, 0});
    const int64_t start = fake::now_ms();
    GETKEY();  // arms with 10:00 and sleeps to 10:01
    EXPECT_EQ(fake::now_ms() - start, 30'000);
    GETKEY();  // redraws at once
    EXPECT_EQ(fake::row(25).substr(74), "10:01");
    EXPECT_EQ(fake::now_ms() - start, 30'000);
    GETKEY();  // arms with 10:01, a whole minute's sleep
    GETKEY();
    EXPECT_EQ(fake::row(25).substr(74), "10:02");
    EXPECT_EQ(fake::now_ms() - start, 90'000);
    EXPECT_EQ(fake::idle_waits(), 2);
}

TEST(Clockupd, RedrawsOncePerMinute) {
    caller();
    CLOCKUPD();  // arms with 10:00
    EXPECT_EQ(fake::row(25), "");
    fake::advance_ms(60 * 1000);
    Door.CurRoutine = "Main";
    CLOCKUPD();
    EXPECT_EQ(fake::row(25).substr(74), "10:01");
    EXPECT_EQ(fake::row(24).substr(74), "  29");
    EXPECT_EQ(Door.CurRoutine, "Main");
}
