// The prompt, and how a typed line becomes a command.
#include "game_fixture.h"

#include "game/gameclock.h"
#include "game/savegame.h"

using namespace game;
using namespace gametest;

TEST(Prompt, ShowsTheCallersMinutes) {
    fresh_game(1);
    command("JUMP");
    EXPECT_EQ(fake::sent().substr(0, fake::sent().find("JUMP")),
              "\x1b[0;31m\r\n[45 mins]  \x1b[0;1;36mWhat do you want to do? \x1b[0;1;37m");
    fresh_game();
    door::Door.TimeLeft = 7;
    command("JUMP");
    EXPECT_EQ(fake::sent().substr(0, 36), "\r\n[7 mins]  What do you want to do? ");
}

TEST(Prompt, FirstAndLastWordsMakeTheCommand) {
    const std::string noword = "\r\nI don't know that word!\r\n";
    const std::string nohow = "\r\nI don't know how to do that.\r\n";
    struct {
        std::string_view line;
        std::string answer;
    } cases[] = {
        {"GO", noword},
        {"GO XYZZY", noword},
        {"XYZZY", nohow},
        {"", nohow},
        {"NORTH", nohow},  // the verb NOR
        {"SAVE GAME", nohow},
        {"LOAD 2", nohow},
        {"SWIM", nohow},  // only the bath chamber's water scalds
        {"get the old watch", "\r\nYou got the Watch.\r\n"},
        {"READ THE SIGN", "\r\n< The Plumhall Closes At Midnight! >\r\n             -Vevode Voru\r\n"},
        {"EXAMINE THE SIGN", "\r\n< The Plumhall Closes At Midnight! >\r\n             -Vevode Voru\r\n"},
        {"MOVE TOILET", "\r\nI can't do that to the Toilet... yet.\r\n"},
        {"TIME", "\r\nYou don't have it...\r\n"},
        {"INVENTORY", "\r\nYou are carrying: \r\nnothing\r\n"},
        {"I", "\r\nYou are carrying: \r\nnothing\r\n"},
        {"EAT THE CHEESE", "\r\nYou are not hungry!\r\n"},
        {"DRINK WINE", "\r\nYou are not thirsty!\r\n"},
        {"FUCK", "\r\nYou got a dirty mouth!\r\n"},
        {"SHIT", "\r\nYou are not in the mood!\r\n"},
        {"PISS", "\r\nYou are too nervous!\r\n"},
        {"PEE", "\r\nYou are too nervous!\r\n"},
        {"SIT DOWN", "\r\nYou take a seat...\r\n"},
        {"JUMP", "\r\nWeeee!  >thud<  Nothing happens...\r\n"},
        {"S", "\r\nYou can't go that way!\r\n"},
        {"X", noword},  // GO X
        {"GO TO THE WATCH", "\r\nSorry Anna... You can't go there.\r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        fresh_game();
        EXPECT_EQ(command(c.line), Next::Prompt);
        EXPECT_EQ(reply(), c.answer);
        EXPECT_EQ(Game.Minute, 1);  // every one of them costs a minute
    }
}

TEST(Prompt, TheLineHoldsFortyOneCharacters) {
    // The 42nd character is never taken, so the last word is cut to WA.
    struct {
        std::string line;
        std::string answer;
    } cases[] = {
        {"GET" + std::string(35, ' ') + "WATCH", "\r\nYou got the Watch.\r\n"},
        {"GET" + std::string(36, ' ') + "WATCH", "\r\nI don't know that word!\r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line.size());
        fresh_game();
        command(c.line);
        EXPECT_EQ(reply(), c.answer);
    }
}

TEST(Prompt, LooksAndMovesShowTheRoomAgain) {
    struct {
        int16_t room;
        std::string_view line;
        int16_t to;
    } cases[] = {
        {kFrontRoom, "W", kWaitingRoom},         {kFrontRoom, "GO EAST", kBathroom},
        {kAlley, "CLIMB UP", kBalcony},          {kAlley, "u", kBalcony},
        {kSecretPassage, "S", kInsideFireplace},  // in the dark too
        {kFrontRoom, "L", kFrontRoom},           {kFrontRoom, "LOOK AT THE NORTH", kFrontRoom},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        fresh_game();
        Game.Room = c.room;
        EXPECT_EQ(command(c.line), Next::Room);
        EXPECT_EQ(Game.Room, c.to);
        EXPECT_EQ(Game.Minute, 1);
    }
}

TEST(Prompt, QuitHelpAndSaveCostNoTime) {
    fresh_game();
    EXPECT_EQ(command("Q"), Next::Over);
    EXPECT_EQ(reply(), "");
    EXPECT_EQ(Game.Minute, 0);
    fresh_game();
    EXPECT_EQ(command("QUIT"), Next::Over);
    EXPECT_EQ(last_ending(), Ending::Quit);

    // HELP: the instructions, a key, and the room again.
    fresh_game();
    EXPECT_EQ(command("HELP", {""}), Next::Room);
    EXPECT_NE(fake::sent().find("only looks at the first 3 letters of each word."), std::string::npos);
    EXPECT_EQ(Game.Minute, 0);

    // SAVE and LOAD in the game's own directory.
    GameDir = temp_dir("plumhall-parser");
    ASSERT_FALSE(GameDir.empty());
    fresh_game();
    EXPECT_EQ(command("SAVE", {"1"}), Next::Prompt);
    EXPECT_EQ(Game.Minute, 0);
    // LOAD carries on as LOOK, and that is counted.
    EXPECT_EQ(command("LOAD", {"2"}), Next::Room);
    EXPECT_NE(fake::sent().find("No Game Stored In Area 2"), std::string::npos);
    EXPECT_EQ(Game.Minute, 1);
    std::filesystem::remove_all(GameDir);
    GameDir.clear();
}
