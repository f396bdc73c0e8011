// The house at eight o'clock and the words the game knows.
#include "game_fixture.h"

using namespace game;
using namespace gametest;

// Checks the shared global Game after a reset, then the lookups that turn a three-character code
// into a word or verb number. Each test calls fresh_game() first, because Game outlives a test and
// earlier changes would leak into the next. The reset test dirties Game by hand and expects
// WORLDSET to undo it, while the others mostly walk tables of cases against a fresh world.
TEST(Worldset, EveryGameStartsAtEightInTheFrontRoom) {
    fresh_game();
    // A game well under way: things carried, puzzles solved, words learnt.
    Game.Room = kSauna;
    Game.Hour = 11;
    Game.Minute = 42;
    Game.RaftSide = kSauna;
    Game.Carried = 5;
    Game.FireOut = Game.CurtainLoose = Game.GateOiled = 1;
    Game.Loc[kWatch] = kCarried;
    Game.Loc[kKey] = kSmChamber;
    Game.ObjName[kSuitcase] = "Money";
    Game.RoomName[kInsideFireplace] = "Broken Fireplace";
    Game.Exit[kSauna][kNorth] = kVadosApartment;
    // Each entry is three letters and two digits, so this adds two entries, ten characters in all.
    Game.AliasCodes += "MON16WHI27";

    WORLDSET();

    EXPECT_EQ(Game.Room, kFrontRoom);
    EXPECT_EQ(Game.Hour, 8);
    EXPECT_EQ(Game.Minute, 0);
    EXPECT_EQ(Game.RaftSide, kTurkishBath);
    EXPECT_EQ(Game.Carried, 0);
    // Each flag was set to 1 above, so one left standing makes the sum at least 1.
    EXPECT_EQ(Game.FireOut + Game.CurtainLoose + Game.GateOiled, 0);
    EXPECT_EQ(Game.Loc[kWatch], kFrontRoom);
    EXPECT_EQ(Game.Loc[kKey], kOutOfPlay);
    EXPECT_EQ(Game.ObjName[kSuitcase], "Suitcase");
    EXPECT_EQ(Game.ObjName[kFire], "Fire in the Fireplace");
    EXPECT_EQ(Game.RoomName[kInsideFireplace], "Brick Fireplace");
    EXPECT_EQ(Game.Exit[kSauna][kNorth], 0);
    // 75 characters are fifteen entries of five; had the two learnt ones stayed, the size would be
    // 85.
    EXPECT_EQ(Game.AliasCodes.size(), 75u);
    EXPECT_EQ(word_number("MON"), 0);
}

TEST(Worldset, TheHouseAsItStands) {
    fresh_game();
    EXPECT_EQ(Game.RoomName[kSmChamber], "S&M Chamber");
    EXPECT_EQ(Game.ObjName[kUp], "Up ");
    EXPECT_EQ(Game.ObjName[kCheese], "Cheddar Cheese");
    // Every object lies in a room but the key, which the rat has.
    int in_rooms = 0;
    // The range test yields 0 or 1 and is added whole, since && binds tighter than +=.
    for (int obj = kFirstObject; obj <= kWords; ++obj) in_rooms += Game.Loc[obj] >= 1 && Game.Loc[obj] <= kRooms;
    EXPECT_EQ(in_rooms, 24);
    // North, South, East, West, Up, Down of a few rooms.
    struct {
        int16_t room;
        // Seven slots for six directions: slot 0 is 0 in every row and North is slot 1, so the
        // loft's 16 in slot 6 is its way down.
        std::array<int16_t, 7> exits;
    } cases[] = {
        {kFrontRoom, {0, 0, 0, 3, 2, 0, 0}},       {kAlley, {0, 0, 7, 0, 0, 5, 0}},
        {kSecretPassage, {0, 11, 8, 0, 19, 0, 0}}, {kStoreroom, {0, 0, 13, 0, 0, 2, 0}},
        {kLoft, {0, 0, 0, 0, 0, 0, 16}},           {kSauna, {0, 0, 0, 0, 0, 0, 0}},
        {kSmChamber, {0, 0, 0, 10, 13, 0, 0}},
    };
    for (auto& c : cases) {
        // EXPECT_EQ lets the loop run on after a failure, so the trace tells which room was wrong.
        SCOPED_TRACE(c.room);
        EXPECT_EQ(Game.Exit[c.room], c.exits);
    }
}

TEST(WordLookup, OnlyThreeLettersCountAndTheAliasesComeFirst) {
    fresh_game();
    struct {
        std::string_view code;
        int16_t word;
    } cases[] = {
        {"RAI", kMagazine},  // RAILING: the magazine's code
        {"DIR", kRailing},   // DIRTY: the railing's code
        {"MAG", kMagazine},
        {"FIR", kFireplace},  // FIRE and FIREPLACE alike; nothing reaches the fire
        {"BED", kBedroomDoor},
        {"DOO", kBedroomDoor},
        {"FIF", kBedroomDoor},
        {"VAD", 0},
        {"N  ", kNorth},
        {"S  ", kSouth},
        {"E  ", kEast},
        {"W  ", kWest},
        {"U  ", kUp},
        {"D  ", kDown},
        {"NOR", kNorth},
        {"HAM", kHammer},
        {"SLE", kHammer},
        {"KEY", kKey},
        {"CHE", kCheese},
        {"OIL", kBodyOil},
        {"GAT", kGate},
        {"RUS", kGate},
        {"WHI", kWhip},
        {"MON", 0},
        {"ESU", 0},  // straddles West and Up
        {"   ", 0},
    };
    for (auto [code, word] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(word_number(code), word);
    }
}

TEST(WordLookup, EntriesLearntDuringPlayTakeOver) {
    fresh_game();
    Game.AliasCodes += "MON16";
    // On a fresh game WHI gives kWhip, as the table above shows; the appended entry must win over
    // that.
    Game.AliasCodes += "WHI27";
    EXPECT_EQ(word_number("MON"), kSuitcase);
    EXPECT_EQ(word_number("WHI"), kRailing);
}

TEST(VerbLookup, SynonymsFoldOntoTheirVerbs) {
    fresh_game();
    struct {
        std::string_view code;
        // 0 means no verb. TOP lies across the join of HIT and OPE, so a match counts only where
        // an entry begins.
        int16_t verb;
    } cases[] =
        {
            {"GO ", 1}, {"GET", 2}, {"LOO", 3}, {"DRO", 4},  {"HIT", 5},  {"OPE", 6},
            {"TIE", 7}, {"PUS", 8}, {"PAY", 9}, {"OIL", 10}, {"ROW", 11}, {"CLI", 1},
            {"TAK", 2}, {"REA", 3}, {"THR", 4}, {"CUT", 5},  {"TOP", 0},  // HIT and OPEN run together
            {"INV", 0}, {"   ", 0},
        };
    for (auto [code, verb] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(verb_number(code), verb);
    }
}
