// Whole games end to end: the real binary in a local run, played on the
// sysop's console from the first room to the play-again question.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "play.h"
#include "tmux.h"

using namespace e2e;

namespace {

constexpr std::string_view kPlayAgain = "Bruno says: Would you like to try again? (Y/n) :";

// A local run without a drop file: the caller is the sysop, with 99
// minutes and colour; FX=OFF gives the Enter prompt at every pause.
void start_local(e2e::Tmux& t, const std::string& args = "FX=OFF") {
    std::ofstream(t.dir() + "/KESTREL.INI")
        << "BBS NAME=End To End BBS\r\nBBS TYPE=LOCAL\r\nNODES=1\r\nNODE1=DOOR.SYS\r\n";
    ASSERT_TRUE(t.start({.env = {{"KESTREL", t.dir() + "/KESTREL.INI"}}, .args = args}));
    ASSERT_TRUE(t.wait_for("Care For Instructions? (Y/n) :")) << t.screen();
}

// From the instructions offer, declined, to the first room of a game.
void skip_instructions(e2e::Tmux& t) {
    std::string room = answer(t, "N");
    ASSERT_NE(room.find("You are in the Front Room."), std::string::npos) << room;
}

// The shortest walk that wins, from a new game: 65 commands, the answers
// to the follow-up questions after the slashes.
constexpr std::string_view kWinningWalk =
    "W; GET CHEESE; E; E; PUSH TOILET; E; E; GET HAMMER; W; W; D; GET WHIP; TIE WHIP / RAILING; N; GET OIL; N; "
    "GET BUCKET; GET SUITCASE; U; E; E; E; E; CLIMB WHIP; GET OAR; S; GET BEER / BUCKET; U; W; W; W; THROW BEER; "
    "DROP BUCKET; E; E; E; GET SWITCHBLADE; W; W; W; GO FIREPLACE; HIT FIREPLACE / HAMMER; N; W; DROP CHEESE; "
    "LOOK RAT; GET KEY; E; N; GO RAFT; ROW; DROP SUITCASE; GO LOFT; GET NAILS; D; GET CURTAIN; "
    "CUT SUITCASE / SWITCHBLADE; DROP CURTAIN; DROP NAILS; GET MONEY; N; OIL GATE; N; OPEN DOOR; PAY BED / MONEY";

// The replies of a step that went wrong; a walk that meets one is lost.
constexpr std::string_view kRefusals[] = {"I don't know",    "Sorry ",   "You can't go",     "You can't get",
                                          "You can't carry", "... yet.", "Nothing happened", "You don't have it"};

// Plays the walk's steps up to and including the step named last.
void walk(e2e::Tmux& t, std::string_view last) {
    for (std::string_view step : steps(kWinningWalk)) {
        SCOPED_TRACE(step);
        std::string screens = play(t, step);
        for (std::string_view refusal : kRefusals) ASSERT_EQ(screens.find(refusal), std::string::npos) << screens;
        if (step == last) return;
    }
    ADD_FAILURE() << "the walk has no step " << last;
}

}  // namespace

// The walk wins; an empty answer then starts a game from the beginning:
// the welcome again, the clock at 8:00, nothing carried, the fire burning.
TEST(Game, WinningWalkThenANewGame) {
    e2e::Tmux t;
    ASSERT_NO_FATAL_FAILURE(start_local(t));
    ASSERT_NO_FATAL_FAILURE(skip_instructions(t));
    ASSERT_NO_FATAL_FAILURE(walk(t, "OPEN DOOR"));
    std::string end = play(t, "PAY BED / MONEY");
    EXPECT_NE(end.find("Congratulations!  You just got screwed by Vevode Voru!"), std::string::npos) << end;
    EXPECT_TRUE(last_written_row(end).ends_with(kPlayAgain)) << end;

    answer(t, "");
    ASSERT_TRUE(t.wait_for("Care For Instructions? (Y/n) :")) << t.screen();
    EXPECT_NE(t.screen().find("P L U M H A L L"), std::string::npos) << t.screen();
    ASSERT_NO_FATAL_FAILURE(skip_instructions(t));
    std::string inventory = play(t, "I");
    EXPECT_NE(inventory.find("You are carrying:\nnothing"), std::string::npos) << inventory;
    play(t, "GET WATCH");
    std::string time = play(t, "TIME");
    EXPECT_NE(time.find("The time is now 8:03 pm."), std::string::npos) << time;
    std::string waiting = play(t, "W");
    EXPECT_NE(waiting.find("  Fire in the Fireplace\n"), std::string::npos) << waiting;
    EXPECT_EQ(waiting.find("Smoldering Ashes"), std::string::npos) << waiting;
}

namespace {

// Every other way a game ends reaches the same play-again question.
struct Ending {
    const char* name;
    std::string_view walk_until;  // the winning walk up to this step first, "" for none
    std::vector<std::string_view> steps;
    std::string_view text;
};
void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

}  // namespace

class Endings : public testing::TestWithParam<Ending> {};

TEST_P(Endings, ReachThePlayAgainQuestion) {
    const Ending& ending = GetParam();
    e2e::Tmux t;
    ASSERT_NO_FATAL_FAILURE(start_local(t));
    ASSERT_NO_FATAL_FAILURE(skip_instructions(t));
    if (!ending.walk_until.empty()) {
        ASSERT_NO_FATAL_FAILURE(walk(t, ending.walk_until));
    }
    std::string screens;
    for (std::string_view step : ending.steps) screens = play(t, step);
    EXPECT_NE(screens.find(ending.text), std::string::npos) << screens;
    EXPECT_TRUE(last_written_row(screens).ends_with(kPlayAgain)) << screens;
}

INSTANTIATE_TEST_SUITE_P(
    Game, Endings,
    testing::Values(Ending{"Burned", "", {"W", "GO FIREPLACE"}, "\nAiyee!! You have Burned to Death!"},
                    // Before the whip is tied only DIRTY names the railing's word.
                    Ending{"Fell", "", {"E", "E", "E", "CLIMB DIRTY"}, "\n You fell and Died"},
                    // The bath kills in the dark as well.
                    Ending{"Scalded",
                           "HIT FIREPLACE / HAMMER",
                           {"N", "N", "SWIM"},
                           "You are Scalded to Death in the Hot Turkish Baths!"},
                    Ending{"PaidWithTheWrongThing",
                           "OPEN DOOR",
                           {"PAY BED / WINE"},
                           " You Failed!  Vevode Voru leaves and you lose your Hard-On!"},
                    // QUIT prints nothing: the question follows the typed line.
                    Ending{"Quit", "", {"QUIT"}, "What do you want to do? QUIT\n\n\n\nBruno says: Would you like"}),
    [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// Every command costs a minute: the one counted at 11:59 is carried out,
// the next one meets midnight instead. Commands are typed ahead in batches
// that end with TIME, so the screen tells how far the door has come.
TEST(Game, MidnightEndsTheGame) {
    e2e::Tmux t;
    ASSERT_NO_FATAL_FAILURE(start_local(t));
    ASSERT_NO_FATAL_FAILURE(skip_instructions(t));
    play(t, "GET WATCH");
    int minutes = 1;
    while (minutes < 239) {
        int batch = std::min(20, 239 - minutes);
        minutes += batch;
        std::string keys;
        for (int i = 1; i < batch; ++i) keys += "\r";  // an empty line costs a minute too
        t.send_bytes(keys + "TIME\r");
        char told[40];
        std::snprintf(told, sizeof told, "The time is now %d:%02d pm.", 8 + minutes / 60, minutes % 60);
        ASSERT_TRUE(t.wait_for(told)) << told << "\n" << t.screen();
    }
    std::string end = play(t, "TIME");
    EXPECT_NE(end.find(" It's midnight! The Plumhall is closed, so Bruno the Pimp throws you out!"), std::string::npos)
        << end;
    EXPECT_EQ(end.find("12:00"), std::string::npos) << end;
    EXPECT_TRUE(last_written_row(end).ends_with(kPlayAgain)) << end;
}

// N at the play-again question sends the caller back through the closing
// box, with exit code 0 and the terminal as it was. The animated pause
// after the instructions is passed with any key.
TEST(Game, NoMoreGamesLeavesTheDoor) {
    e2e::Tmux t;
    ASSERT_NO_FATAL_FAILURE(start_local(t, ""));
    t.send_keys({"Enter"});  // the instructions, then the animated pause
    ASSERT_TRUE(t.wait_for("] To Continue")) << t.screen();
    t.send_keys({"x"});
    ASSERT_TRUE(t.wait_for("You are in the Front Room.")) << t.screen();
    play(t, "Q");
    t.send_keys({"n", "Enter"});
    ASSERT_TRUE(t.wait_for("Internet ")) << t.screen();
    expect_given_back(t);
}
