// The house's clock and every way a game ends.
#include "game_fixture.h"

#include "door/config.h"
#include "door/session_log.h"
#include "fake/scratch_dir.h"
#include "game/gameclock.h"

using namespace game;
using namespace gametest;

TEST(Clocktick, OneMinuteACommandUntilMidnight) {
    struct {
        int16_t hour, minute;
        int16_t after_hour, after_minute;
        bool midnight;
    } cases[] = {
        {8, 0, 8, 1, false},
        {8, 59, 9, 0, false},
        {11, 58, 11, 59, false},
        {11, 59, 12, 0, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.hour * 100 + c.minute);
        fresh_game(1);
        Game.Hour = c.hour;
        Game.Minute = c.minute;
        EXPECT_EQ(CLOCKTICK(), c.midnight);
        EXPECT_EQ(Game.Hour, c.after_hour);
        EXPECT_EQ(Game.Minute, c.after_minute);
        EXPECT_EQ(fake::sent(), c.midnight ? "\x1b[0;1;34m It's midnight! The Plumhall is closed, so Bruno the "
                                             "Pimp throws you out!"
                                           : "");
    }
}

TEST(Clocktick, TheTwoHundredAndFortiethCommandMeetsMidnight) {
    fresh_game();
    for (int n = 1; n <= 239; ++n) ASSERT_EQ(command("JUMP"), Next::Prompt) << n;
    EXPECT_EQ(Game.Hour, 11);
    EXPECT_EQ(Game.Minute, 59);
    // Whatever it is, the command that meets midnight is not carried out.
    EXPECT_EQ(command("GET WATCH"), Next::Over);
    EXPECT_EQ(reply(), " It's midnight! The Plumhall is closed, so Bruno the Pimp throws you out!");
    EXPECT_EQ(Game.Loc[kWatch], kFrontRoom);
    EXPECT_EQ(last_ending(), Ending::Midnight);
}

TEST(Telltime, TheWatchCountsItsOwnMinute) {
    struct {
        int16_t hour, minute;
        std::string told;
    } cases[] = {
        {8, 0, "8:01"},
        {8, 59, "9:00"},
        {9, 9, "9:10"},
        {11, 58, "11:59"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.told);
        fresh_game(1);
        Game.Loc[kWatch] = kCarried;
        Game.Hour = c.hour;
        Game.Minute = c.minute;
        EXPECT_EQ(command(c.hour == 8 && c.minute == 0 ? "TIME" : "LOOK WATCH"), Next::Prompt);
        EXPECT_EQ(reply(), "\x1b[0;32m\r\nThe time is now " + c.told + " pm.\r\n");
    }
}

TEST(Gameover, EveryEndingHasItsWords) {
    const std::string with = "\x1b[0;1;32m\r\n           ...With what? ";
    struct {
        const char* what;
        int16_t room;
        void (*set_up)();
        std::string_view line;
        std::vector<std::string_view> answers;
        Ending ending;
        std::string words;
    } cases[] = {
        {"scalded, even in the dark",
         kTurkishBath,
         [] {},
         "SWIM",
         {},
         Ending::Scalded,
         "\x1b[0;1;31mYou are Scalded to Death in the Hot Turkish Baths! "},
        {"burned",
         kWaitingRoom,
         [] {},
         "GO FIREPLACE",
         {},
         Ending::Burned,
         "\x1b[0;1;31m\r\nAiyee!! You have Burned to Death! "},
        {"fell",
         kBalcony,
         [] {},
         "CLIMB DIRTY",
         {},
         Ending::Fell,  // RAILING would be the magazine
         "\x1b[0;1;31m\r\n You fell and Died "},
        {"failed",
         kSittingRoom,
         [] { Game.ObjName[kBedroomDoor] = "Vado in her Bed"; },
         "PAY BED",
         {"CHEESE"},
         Ending::Failed,
         with + "CHEESE\r\n\r\n\x1b[0;1;31m You Failed!  Vevode Voru leaves and you lose your Hard-On! "},
        {"won",
         kSittingRoom,
         [] {
             Game.ObjName[kBedroomDoor] = "Vado in her Bed";
             Game.ObjName[kSuitcase] = "Money";
             Game.Loc[kSuitcase] = kCarried;
         },
         "PAY FIFI",
         {"MONEY"},
         Ending::Won,
         with + "MONEY\r\n\r\n\x1b[0;1;32mCongratulations!  You just got screwed by Vevode Voru!\r\n"},
        {"quit", kFrontRoom, [] {}, "QUIT", {}, Ending::Quit, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_game(1);
        Game.Room = c.room;
        c.set_up();
        EXPECT_EQ(command(c.line, c.answers), Next::Over);
        EXPECT_EQ(last_ending(), c.ending);
        EXPECT_EQ(reply(), c.words);
    }
}

// The session log's line for each way a game ends, byte for byte; a caller
// who quits is logged by the door as the call ends, not here.
TEST(Gameover, EachEndingHasItsSessionLogLine) {
    fake::ScratchDir scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string log = scratch.path() + "/session.log";
    const std::string who = "1996-05-05 10:00:00 node 2 Anna Lee: ";
    struct {
        Ending ending;
        std::string line;
    } cases[] = {
        {Ending::Midnight, who + "The caller lost: thrown out at midnight.\n"},
        {Ending::Scalded, who + "The caller died: scalded in the Turkish bath.\n"},
        {Ending::Burned, who + "The caller died: burned in the fireplace.\n"},
        {Ending::Fell, who + "The caller died: fell over the railing.\n"},
        {Ending::Failed, who + "The caller lost: paid the madam with the wrong thing.\n"},
        {Ending::Won, who + "The caller won the game.\n"},
        {Ending::Quit, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        fresh_game(1);
        door::Door.NodeNum = 2;
        door::Config = {};
        door::Config.Loaded = true;
        door::Config.SessionLog = log;
        door::session_reset();
        std::filesystem::remove(log);
        EXPECT_EQ(GAMEOVER(c.ending), Next::Over);
        std::ifstream in(log, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, c.line);
    }
    door::Config = {};
}
