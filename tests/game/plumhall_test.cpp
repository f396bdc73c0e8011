// The run: the offers, playing again, and a whole game played to the win.
#include "game_fixture.h"

#include "game/gameclock.h"
#include "game/plumhall.h"

using namespace game;
using namespace gametest;
namespace fs = std::filesystem;

namespace {

size_t count(const std::string& text, std::string_view what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Plays until the caller leaves; the exit code the door ended with.
int play(const std::vector<std::string>& lines) {
    caller_lines(lines);
    try {
        PLAYGAME();
    } catch (const fake::ProgramExit& e) {
        return e.code;
    }
}

class Run : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_dir("plumhall-run");
        ASSERT_FALSE(dir_.empty());
        fresh_game();
        fake::set_env("KESTREL", dir_ + "/KESTREL.INI");
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string dir_;
};

}  // namespace

TEST_F(Run, PlayAgainStartsAFreshGameAndNLeaves) {
    int code = play({
        "",   // no colour
        "N",  // no instructions
        "GET WATCH", "W", "Q",
        "",  // play again
        "", "N", "INVENTORY", "TIME", "Q",
        "n",  // enough
    });
    EXPECT_EQ(code, 0);
    const std::string& sent = fake::sent();
    EXPECT_EQ(count(sent, "Bruno says: Hi there... Would you like COLOR? (y/N) : "), 2u);
    EXPECT_EQ(count(sent, "Vevode Voru Welcomes Anna Lee to The Plumhall Adventure!"), 2u);
    EXPECT_EQ(count(sent, "\r\n\r\n\r\nBruno says: Would you like to try again? (Y/n) : "), 2u);
    // The second game starts where the first did, with nothing carried.
    EXPECT_NE(sent.find("You are carrying: \r\nnothing\r\n"), std::string::npos);
    EXPECT_NE(sent.find("TIME\r\n\r\nYou don't have it..."), std::string::npos);
    EXPECT_EQ(Game.Room, kFrontRoom);
    EXPECT_EQ(Game.Minute, 2);
    EXPECT_NE(sent.find("N\r\n\r\nVevode Voru says: Come back and see me sometime...\r\n"), std::string::npos);
    EXPECT_FALSE(fake::line_open());
}

TEST_F(Run, TheOffersBeforeEachGame) {
    // Empty answers: plain text, and the instructions with their pause.
    play({"", "", "", "Q", "N"});
    EXPECT_NE(fake::sent().find("(y/N) : \r\n"), std::string::npos);
    EXPECT_NE(fake::sent().find("Bruno says: Hey Hot Stuff! Care For Instructions? (Y/n) : \r\n\f"
                                "The Plumhall has a concealed goal."),
              std::string::npos);
    EXPECT_EQ(door::Door.GraphMode, 0);

    // Colour chosen in the first game is kept, and not offered again.
    fresh_game();
    fake::set_env("KESTREL", dir_ + "/KESTREL.INI");
    play({"y", "1", "n", "Q", "", "N", "Q", "N"});
    EXPECT_EQ(door::Door.GraphMode, 1);
    EXPECT_EQ(count(fake::sent(), "Would you like COLOR?"), 1u);
    EXPECT_EQ(count(fake::sent(), "Color Options"), 1u);
    EXPECT_EQ(count(fake::sent(), "Welcome to Vevode Voru's"), 2u);
    // "N" to the instructions gives one line end and no instructions.
    EXPECT_EQ(count(fake::sent(), "concealed goal"), 0u);
    EXPECT_NE(fake::sent().find("\x1b[0;1;33m Hey Hot Stuff! Care For Instructions? \x1b[0;1;37m("
                                "\x1b[0;1;33mY/n\x1b[0;1;37m) : N\r\n\r\n"),
              std::string::npos);

    // A caller who has colour from the BBS is never asked.
    fresh_game(1);
    fake::set_env("KESTREL", dir_ + "/KESTREL.INI");
    play({"N", "Q", "N"});
    EXPECT_EQ(count(fake::sent(), "Would you like COLOR?"), 0u);
}

TEST_F(Run, TheWholeWalkToVado) {
    // Each command, then the answers to its question and the Enter its
    // pause waits for.
    const std::vector<std::vector<std::string_view>> walk = {
        {"W"},
        {"GET CHEESE"},
        {"E"},
        {"E"},
        {"PUSH TOILET", ""},
        {"E"},
        {"E"},
        {"GET HAMMER"},
        {"W"},
        {"W"},
        {"D"},
        {"GET WHIP"},
        {"TIE WHIP", "RAILING", ""},
        {"N"},
        {"GET OIL"},
        {"N"},
        {"GET BUCKET"},
        {"GET SUITCASE"},
        {"U"},
        {"E"},
        {"E"},
        {"E"},
        {"E"},
        {"CLIMB WHIP", ""},
        {"GET OAR"},
        {"S"},
        {"GET BEER", "BUCKET"},
        {"U"},
        {"W"},
        {"W"},
        {"W"},
        {"THROW BEER", ""},
        {"DROP BUCKET"},
        {"E"},
        {"E"},
        {"E"},
        {"GET SWITCHBLADE"},
        {"W"},
        {"W"},
        {"W"},
        {"GO FIREPLACE"},
        {"HIT FIREPLACE", "HAMMER", ""},
        {"N"},
        {"W"},
        {"DROP CHEESE"},
        {"LOOK RAT"},
        {"GET KEY"},
        {"E"},
        {"N"},
        {"GO RAFT"},
        {"ROW", ""},
        {"DROP SUITCASE"},
        {"GO LOFT"},
        {"GET NAILS"},
        {"D"},
        {"GET CURTAIN"},
        {"CUT SUITCASE", "SWITCHBLADE"},
        {"DROP CURTAIN"},
        {"DROP NAILS"},
        {"GET MONEY"},
        {"N"},
        {"OIL GATE", ""},
        {"N"},
        {"OPEN DOOR"},
        {"PAY BED", "MONEY"},
    };
    std::vector<std::string> lines = {"", "N"};
    for (auto& step : walk)
        for (std::string_view line : step) lines.emplace_back(line);
    lines.emplace_back("N");
    EXPECT_EQ(play(lines), 0);
    EXPECT_EQ(last_ending(), Ending::Won);
    EXPECT_EQ(walk.size(), 65u);
    EXPECT_EQ(Game.Hour, 9);
    EXPECT_EQ(Game.Minute, 5);
    const std::string& sent = fake::sent();
    EXPECT_EQ(count(sent, "What do you want to do?"), walk.size());
    EXPECT_EQ(count(sent, "Sorry Anna"), 0u);
    EXPECT_EQ(count(sent, "I don't know"), 0u);
    EXPECT_EQ(count(sent, "... yet."), 0u);
    EXPECT_EQ(count(sent, "Nothing happened"), 0u);
    EXPECT_NE(sent.find("Congratulations!  You just got screwed by Vevode Voru!\r\n\r\n\r\n\r\nBruno says:"),
              std::string::npos);
}
