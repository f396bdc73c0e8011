// The verbs and the puzzles: what each command answers, and what it changes.
#include "game_fixture.h"

#include "game/actions.h"
#include "game/gameclock.h"
#include "game/screens.h"

using namespace game;
using namespace gametest;

namespace {

// One command in a prepared house and the answer it must give.
struct Case {
    const char* what;
    int16_t room;
    void (*set_up)();
    std::string_view line;
    std::vector<std::string_view> answers;
    Next next;
    std::string reply;
};

const std::string kCantDo = "\x1b[0;1;31m\r\nSorry Anna... You can't do that.\r\n";
const std::string kNoEffect = "\r\nHmmm... Nothing happened...\r\n";
const std::string kNotHave = "\r\nYou don't have it...\r\n";
const std::string kNoWord = "\r\nI don't know that word!\r\n";
const std::string kCantGet = "\x1b[0;1;31m\r\nYou can't get it.\r\n";
// The pause prompt as a caller under 9600 bps sees it, and the Enter.
const std::string kPause =
    "\x1b[0;1;37mPress \x1b[0;1;31m[\x1b[0;1;33mENTER\x1b[0;1;31m]"
    "\x1b[0;1;37m to Continue : \r\n";

void nothing() {}
void carry(int16_t obj) {
    Game.Loc[obj] = kCarried;
    ++Game.Carried;
}

std::string got(std::string_view name) { return "\x1b[0;1;33m\r\nYou got the " + std::string(name) + ".\r\n"; }
std::string asked(std::string_view question, std::string_view answer) {
    return "\x1b[0;1;32m\r\n           ..." + std::string(question) + " what? " + std::string(answer) + "\r\n\r\n";
}

// Run in colour, so that the colours of the answers show.
void run(const Case& c) {
    SCOPED_TRACE(c.what);
    fresh_game(1);
    Game.Room = c.room;
    c.set_up();
    EXPECT_EQ(command(c.line, c.answers), c.next);
    EXPECT_EQ(reply(), c.reply);
}

}  // namespace

TEST(Go, TheWaysThatAreNoDirection) {
    struct {
        std::string_view what;
        void (*set_up)();
        int16_t room;
        std::string_view line;
        Next next;
        int16_t to;
        std::string answer;
    } cases[] = {
        {"the fire is out", [] { Game.FireOut = 1; }, kWaitingRoom, "GO FIREPLACE", Next::Room, kInsideFireplace, ""},
        {"the whip is tied", [] { Game.ObjName[kRailing] = "Whip tied to the Railing"; }, kBalcony, "CLIMB DIRTY",
         Next::Room, kAlley, "\r\nYou skillfully climb down the whip!\r\n\r\nPress [ENTER] to Continue : \r\n"},
        {"the raft is here", [] {}, kTurkishBath, "GO RAFT", Next::Room, kOnTheRaft, ""},
        {"the raft is across", [] {}, kSauna, "GO RAFT", Next::Prompt, kSauna,
         "\r\nSorry Anna... You can't go there.\r\n"},
        {"the suitcase to stand on", [] { Game.Loc[kSuitcase] = kSauna; }, kSauna, "GO LOFT", Next::Room, kLoft, ""},
        {"no suitcase", [] {}, kSauna, "CLIMB TO THE LOFT", Next::Prompt, kSauna, "It's a little too high...\r\n"},
        {"the suitcase cut open",
         [] {
             Game.Loc[kSuitcase] = kSauna;
             Game.ObjName[kSuitcase] = "Money";
         },
         kSauna, "GO LOFT", Next::Prompt, kSauna, "It's a little too high...\r\n"},
        {"the loft from elsewhere", [] {}, kStoreroom, "GO LOFT", Next::Prompt, kStoreroom,
         "\r\nI don't know that word!\r\n"},
        {"the railing by name", [] {}, kBalcony, "CLIMB RAILING", Next::Prompt, kBalcony,
         "\r\nSorry Anna... You can't go there.\r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_game();
        Game.Room = c.room;
        c.set_up();
        EXPECT_EQ(command(c.line, {""}), c.next);
        EXPECT_EQ(Game.Room, c.to);
        EXPECT_EQ(reply(), c.answer);
    }
}

TEST(Get, TakesWhatLiesHereAndRefusesTheRest) {
    const Case cases[] = {
        {"nothing named", kFrontRoom, nothing, "GET", {}, Next::Prompt, kNoWord},
        {"a direction", kFrontRoom, nothing, "GET NORTH", {}, Next::Prompt, kNoWord},
        {"the watch", kFrontRoom, nothing, "TAKE WATCH", {}, Next::Prompt, got("Watch")},
        {"already carried",
         kFrontRoom,
         [] { carry(kWatch); },
         "GET WATCH",
         {},
         Next::Prompt,
         "\r\nI can't do that to the Watch... yet.\r\n"},
        {"elsewhere", kFrontRoom, nothing, "GET OAR", {}, Next::Prompt, "\r\nI can't do that to the Oar... yet.\r\n"},
        {"seven carried, even what is not here",
         kFrontRoom,
         [] { Game.Carried = 7; },
         "GET OAR",
         {},
         Next::Prompt,
         "\x1b[0;1;31m\r\nYou can't carry any more.\r\n"},
        {"six carried", kFrontRoom, [] { Game.Carried = 6; }, "GET WATCH", {}, Next::Prompt, got("Watch")},
        {"the railing by name", kBalcony, nothing, "GET RAILING", {}, Next::Prompt, kCantGet},
        {"the railing as DIRTY", kBalcony, nothing, "GET DIRTY", {}, Next::Prompt, kCantGet},
        {"the toilet", kBathroom, nothing, "GET TOILET", {}, Next::Prompt, kCantGet},
        {"the fireplace", kWaitingRoom, nothing, "GET FIRE", {}, Next::Prompt, kCantGet},
        {"beer in the carried bucket",
         kBar,
         [] { carry(kBucket); },
         "GET BEER",
         {"bucket"},
         Next::Prompt,
         asked("In", "BUCKET") + got("Beer")},
        {"beer in a bucket on the floor",
         kBar,
         [] { Game.Loc[kBucket] = kBar; },
         "GET BEER",
         {"BUCKET"},
         Next::Prompt,
         asked("In", "BUCKET") + kCantDo},
        {"beer in the hands",
         kBar,
         [] { carry(kBucket); },
         "GET BEER",
         {"HANDS"},
         Next::Prompt,
         asked("In", "HANDS") + kCantDo},
        {"the nailed curtain", kSauna, nothing, "GET CURTAIN", {}, Next::Prompt, "\r\nIt's nailed to the loft.\r\n"},
        {"the loose curtain",
         kSauna,
         [] { Game.CurtainLoose = 1; },
         "GET CURTAIN",
         {},
         Next::Prompt,
         "\r\nAHA! - A hole in the wall...\r\n\r\n" + got("Curtain")},
        {"nails without a hammer", kLoft, nothing, "GET NAILS", {}, Next::Prompt, "\r\nYou have no hammer!\r\n"},
        {"nails with it",
         kLoft,
         [] { carry(kHammer); },
         "GET NAILS",
         {},
         Next::Prompt,
         "\r\nThe Curtain is loose!\r\n" + got("Nails")},
        {"nails dropped elsewhere",
         kOffice,
         [] {
             carry(kHammer);
             Game.Loc[kNails] = kOffice;
         },
         "GET NAILS",
         {},
         Next::Prompt,
         got("Nails")},
        {"the key before the rat is looked at",
         kSmChamber,
         nothing,
         "GET KEY",
         {},
         Next::Prompt,
         "\r\nI can't do that to the Key... yet.\r\n"},
        {"the key in the rat's mouth",
         kSmChamber,
         [] { Game.Loc[kKey] = kSmChamber; },
         "GET KEY",
         {},
         Next::Prompt,
         "\r\nThe Rat has it!\r\n"},
        {"the key for the cheese",
         kSmChamber,
         [] {
             Game.Loc[kKey] = kSmChamber;
             Game.Loc[kCheese] = kSmChamber;
         },
         "GET KEY",
         {},
         Next::Prompt,
         got("Key")},
    };
    for (const Case& c : cases) run(c);
}

TEST(Get, CountsWhatIsCarriedAndTheRatFollows) {
    fresh_game();
    command("GET WATCH");
    EXPECT_EQ(Game.Loc[kWatch], kCarried);
    EXPECT_EQ(Game.Carried, 1);
    // The rat goes where the key was picked up from.
    Game.Room = kOffice;
    Game.Loc[kKey] = kOffice;
    command("GET KEY");
    EXPECT_EQ(Game.Loc[kRat], kOffice);
    EXPECT_EQ(Game.Loc[kKey], kOffice);
    // The curtain opens the sauna's wall; the nails free the curtain.
    Game.Room = kLoft;
    carry(kHammer);
    command("GET NAILS");
    EXPECT_EQ(Game.CurtainLoose, 1);
    Game.Room = kSauna;
    command("GET CURTAIN");
    EXPECT_EQ(Game.Exit[kSauna][kNorth], kVadosApartment);
    EXPECT_EQ(Game.Carried, 4);
}

TEST(Look, TheThingsWorthLookingAt) {
    const Case cases[] = {
        {"no object", kFrontRoom, nothing, "LOOK", {}, Next::Room, ""},
        {"a direction", kFrontRoom, nothing, "LOOK NORTH", {}, Next::Room, ""},
        {"the railing by name",
         kBalcony,
         nothing,
         "LOOK RAILING",
         {},
         Next::Prompt,
         "\r\nYou see nothing special.\r\n"},
        {"the magazine on the floor", kBathroom, nothing, "LOOK MAGAZINE", {}, Next::Prompt, kNotHave},
        {"the sign elsewhere",
         kOffice,
         [] { Game.Loc[kSign] = kOffice; },
         "READ SIGN",
         {},
         Next::Prompt,
         "\r\nYou see nothing special.\r\n"},
        {"the watch on the table", kFrontRoom, nothing, "LOOK WATCH", {}, Next::Prompt, kNotHave},
        {"the hammer", kBalcony, nothing, "EXAMINE HAMMER", {}, Next::Prompt, "\r\nYou see nothing special.\r\n"},
        {"the rat elsewhere",
         kFrontRoom,
         nothing,
         "LOOK RAT",
         {},
         Next::Prompt,
         "\r\nI can't do that to the Rat... yet.\r\n"},
        {"the rat", kSmChamber, nothing, "LOOK RAT", {}, Next::Prompt, "\r\nA key is in its mouth!\r\n"},
    };
    for (const Case& c : cases) run(c);
}

TEST(Look, TheRatGivesUpTheKeyAndTheMagazineItsNote) {
    fresh_game();
    Game.Room = kSmChamber;
    command("LOOK RAT");
    EXPECT_EQ(Game.Loc[kKey], kSmChamber);
    EXPECT_EQ(Game.Carried, 0);
    carry(kMagazine);
    command("READ THE DIRTY MAGAZINE");
    EXPECT_EQ(reply(), "\r\nA note stuck in the Dirty Magazine reads:\r\n  = Not All Exits Are Obvious =\r\n");
}

TEST(Drop, PutsThingsDownAndTheBeerOutTheFire) {
    const Case cases[] = {
        {"nothing named", kFrontRoom, nothing, "DROP", {}, Next::Prompt, kNoWord},
        {"not carried", kFrontRoom, nothing, "DROP WATCH", {}, Next::Prompt, kNotHave},
        {"the watch",
         kFrontRoom,
         [] { carry(kWatch); },
         "DROP WATCH",
         {},
         Next::Prompt,
         "\x1b[0;1;33m\r\nOkay, the Watch is on the Front Room floor.\r\n"},
        {"beer in the bar",
         kBar,
         [] { carry(kBeer); },
         "THROW BEER",
         {},
         Next::Prompt,
         "\x1b[0;1;33m\r\nOkay, the Beer is on the Bar floor.\r\n"},
        {"beer into the fire",
         kWaitingRoom,
         [] { carry(kBeer); },
         "THROW BEER",
         {""},
         Next::Room,
         "\x1b[0;1;32m\r\nInto the fire!\r\n\r\n" + kPause},
    };
    for (const Case& c : cases) run(c);

    fresh_game();
    carry(kWatch);
    command("DROP WATCH");
    EXPECT_EQ(Game.Loc[kWatch], kFrontRoom);
    EXPECT_EQ(Game.Carried, 0);
    // The fire goes out; the fireplace stays and can now be entered.
    Game.Room = kWaitingRoom;
    carry(kBeer);
    command("THROW THE BEER", {""});
    EXPECT_EQ(Game.Loc[kBeer], kOutOfPlay);
    EXPECT_EQ(Game.Carried, 0);
    EXPECT_EQ(Game.FireOut, 1);
    fake::sent().clear();
    ROOMSHOW();
    EXPECT_NE(fake::sent().find("  Smoldering Ashes\r\n  Brick Fireplace\r\n"), std::string::npos);
    EXPECT_EQ(command("GO FIREPLACE"), Next::Room);
    EXPECT_EQ(Game.Room, kInsideFireplace);
}

TEST(Hit, TheSuitcaseAndTheFireplaceGiveWay) {
    const Case cases[] = {
        {"nothing named", kFrontRoom, nothing, "HIT", {}, Next::Prompt, kNoWord},
        {"the suitcase carried",
         kStoreroom,
         [] {
             carry(kSuitcase);
             carry(kSwitchblade);
         },
         "CUT SUITCASE",
         {},
         Next::Prompt,
         "\r\nI can't do that to the Suitcase... yet.\r\n"},
        {"the suitcase without the blade",
         kStoreroom,
         nothing,
         "CUT SUITCASE",
         {"SWITCHBLADE"},
         Next::Prompt,
         asked("With", "SWITCHBLADE") + kNoEffect},
        {"the suitcase with the blade",
         kStoreroom,
         [] { carry(kSwitchblade); },
         "CUT SUITCASE",
         {"SWITCHBLADE"},
         Next::Room,
         asked("With", "SWITCHBLADE")},
        {"the suitcase with the hammer",
         kStoreroom,
         [] { carry(kHammer); },
         "HIT SUITCASE",
         {"HAMMER"},
         Next::Prompt,
         asked("With", "HAMMER") + kNoEffect},
        {"the fireplace with the hammer",
         kWaitingRoom,
         [] { carry(kHammer); },
         "HIT FIREPLACE",
         {"HAMMER", ""},
         Next::Room,
         asked("With", "HAMMER") + "\r\nSMASH!\r\n" + kPause},
        {"the fireplace from inside",
         kInsideFireplace,
         [] { carry(kHammer); },
         "HIT FIREPLACE",
         {"SLEDGE HAMMER", ""},
         Next::Room,
         asked("With", "SLEDGE HAMMER") + "\r\nSMASH!\r\n" + kPause},
        {"the fireplace bare-handed",
         kInsideFireplace,
         nothing,
         "HIT FIREPLACE",
         {"HAMMER"},
         Next::Prompt,
         asked("With", "HAMMER") + kNoEffect},
        {"the fire from inside", kInsideFireplace, [] { carry(kHammer); }, "HIT ASHES", {}, Next::Prompt, kNoWord},
    };
    for (const Case& c : cases) run(c);

    fresh_game();
    Game.Room = kSauna;
    Game.Loc[kSuitcase] = kSauna;
    carry(kSwitchblade);
    command("CUT SUITCASE", {"SWITCHBLADE"});
    EXPECT_EQ(Game.ObjName[kSuitcase], "Money");
    EXPECT_EQ(word_number("MON"), kSuitcase);
    EXPECT_EQ(Game.Loc[kSuitcase], kSauna);

    Game.Room = kInsideFireplace;
    carry(kHammer);
    command("HIT FIREPLACE", {"HAM", ""});
    EXPECT_EQ(Game.ObjName[kFireplace], "Broken Fireplace");
    EXPECT_EQ(Game.RoomName[kInsideFireplace], "Broken Fireplace");
    EXPECT_EQ(Game.Exit[kInsideFireplace][kNorth], kSecretPassage);
}

TEST(Open, TheKeyForTheDoorAndOilForTheGate) {
    const Case cases[] = {
        {"nothing named", kSittingRoom, nothing, "OPEN", {}, Next::Prompt, kNoWord},
        {"the door from elsewhere",
         kFrontRoom,
         [] { carry(kKey); },
         "OPEN DOOR",
         {},
         Next::Prompt,
         "\r\nI can't do that to the Bedroom Door... yet.\r\n"},
        {"the door without the key",
         kSittingRoom,
         nothing,
         "OPEN DOOR",
         {},
         Next::Prompt,
         "The Bedroom Door is locked... " + kNoEffect},
        {"the door with the key", kSittingRoom, [] { carry(kKey); }, "OPEN FIFI", {}, Next::Room, ""},
        {"the rusty gate", kVadosApartment, nothing, "OPEN GATE", {}, Next::Prompt, "Too much rust... " + kNoEffect},
        {"the oiled gate", kVadosApartment, [] { Game.GateOiled = 1; }, "OPEN GATE", {}, Next::Room, ""},
        {"the toilet", kBathroom, nothing, "OPEN TOILET", {}, Next::Prompt, kNoEffect},
    };
    for (const Case& c : cases) run(c);

    fresh_game();
    Game.Room = kSittingRoom;
    carry(kKey);
    command("OPEN THE BEDROOM DOOR");
    EXPECT_EQ(Game.ObjName[kBedroomDoor], "Vado in her Bed");
    Game.Room = kVadosApartment;
    Game.GateOiled = 1;
    command("OPEN GATE");
    EXPECT_EQ(Game.ObjName[kGate], "Open Gate");
    EXPECT_EQ(Game.Exit[kVadosApartment][kNorth], kSittingRoom);
}

TEST(Tie, TheWhipToTheRailingFromAnywhere) {
    const Case cases[] = {
        {"nothing named", kHiddenCorridor, nothing, "TIE", {}, Next::Prompt, kNoWord},
        {"the whip not carried", kHiddenCorridor, nothing, "TIE WHIP", {}, Next::Prompt, kNotHave},
        {"the hammer", kHiddenCorridor, [] { carry(kHammer); }, "TIE HAMMER", {}, Next::Prompt, kCantDo},
        {"the whip to the bed",
         kHiddenCorridor,
         [] { carry(kWhip); },
         "TIE WHIP",
         {"BED"},
         Next::Prompt,
         asked("To", "BED") + kCantDo},
        {"the whip to the railing",
         kHiddenCorridor,
         [] { carry(kWhip); },
         "TIE WHIP",
         {"RAILING", ""},
         Next::Room,
         asked("To", "RAILING") + "\x1b[0;1;32m\r\nWhip tied to the Railing!\r\n\r\n" + kPause},
    };
    for (const Case& c : cases) run(c);

    fresh_game();
    Game.Room = kHiddenCorridor;
    carry(kWhip);
    command("TIE WHIP", {"RAILING", ""});
    EXPECT_EQ(Game.Loc[kWhip], kOutOfPlay);
    EXPECT_EQ(Game.Carried, 0);
    EXPECT_EQ(Game.ObjName[kRailing], "Whip tied to the Railing");
    // From now on the whip is the railing, and the way down the balcony.
    EXPECT_EQ(word_number("WHI"), kRailing);
    Game.Room = kBalcony;
    EXPECT_EQ(command("CLIMB WHIP", {""}), Next::Room);
    EXPECT_EQ(Game.Room, kAlley);
}

TEST(Push, TheToiletHidesAHole) {
    const Case cases[] = {
        {"nothing named", kBathroom, nothing, "PUSH", {}, Next::Prompt, kNoWord},
        {"the sign", kFrontRoom, nothing, "PUSH SIGN", {}, Next::Prompt, kNoEffect},
        {"the toilet elsewhere",
         kFrontRoom,
         nothing,
         "MOVE TOILET",
         {},
         Next::Prompt,
         "\r\nI can't do that to the Toilet... yet.\r\n"},
        {"the toilet",
         kBathroom,
         nothing,
         "MOVE TOILET",
         {""},
         Next::Room,
         "\x1b[0;1;32m\r\nAha! - You reveal a secret hole leading down...\r\n\r\n" + kPause},
    };
    for (const Case& c : cases) run(c);

    fresh_game();
    Game.Room = kBathroom;
    command("PUSH TOILET", {""});
    EXPECT_EQ(Game.Exit[kBathroom][kDown], kHiddenCorridor);
}

TEST(Oil, TheGateSqueaksOpen) {
    const Case cases[] = {
        {"without the oil", kVadosApartment, nothing, "OIL GATE", {}, Next::Prompt, kCantDo},
        {"elsewhere", kSauna, [] { carry(kBodyOil); }, "OIL GATE", {}, Next::Prompt, kCantDo},
        {"the wrong thing", kVadosApartment, [] { carry(kBodyOil); }, "OIL RAT", {}, Next::Prompt, kCantDo},
        {"the gate",
         kVadosApartment,
         [] { carry(kBodyOil); },
         "OIL THE RUSTY GATE",
         {""},
         Next::Room,
         "\r\nThe gate squeaks open!\r\n\r\n" + kPause},
    };
    for (const Case& c : cases) run(c);

    fresh_game();
    Game.Room = kVadosApartment;
    carry(kBodyOil);
    command("OIL GATE", {""});
    EXPECT_EQ(Game.GateOiled, 1);
    EXPECT_EQ(Game.ObjName[kGate], "Open Gate");
    EXPECT_EQ(Game.Exit[kVadosApartment][kNorth], kSittingRoom);
    EXPECT_EQ(Game.Loc[kBodyOil], kCarried);
}

TEST(Row, TheRaftCrossesAndStaysOnTheFarSide) {
    const Case cases[] = {
        {"off the raft", kTurkishBath, [] { carry(kOar); }, "ROW", {}, Next::Prompt, kCantDo},
        {"without the oar", kOnTheRaft, nothing, "ROW", {}, Next::Prompt, kCantDo},
        {"with it", kOnTheRaft, [] { carry(kOar); }, "ROW", {""}, Next::Room, "\r\nYou row to the Sauna\r\n" + kPause},
    };
    for (const Case& c : cases) run(c);

    fresh_game();
    Game.Room = kTurkishBath;
    carry(kOar);
    command("GO RAFT");
    command("ROW", {""});
    EXPECT_EQ(Game.Room, kSauna);
    EXPECT_EQ(Game.Loc[kRaft], kSauna);
    // The player stands in the sauna, not on the raft.
    EXPECT_EQ(command("ROW"), Next::Prompt);
    EXPECT_EQ(command("GO RAFT"), Next::Room);
    command("ROW", {""});
    EXPECT_EQ(Game.Room, kTurkishBath);
    EXPECT_EQ(Game.Loc[kRaft], kTurkishBath);
}

TEST(Pay, OnlyTheMoneyPaysVado) {
    auto door_open = [] { Game.ObjName[kBedroomDoor] = "Vado in her Bed"; };
    const Case cases[] = {
        {"nothing named", kSittingRoom, nothing, "PAY", {}, Next::Prompt, kNoWord},
        {"the watch", kSittingRoom, nothing, "PAY WATCH", {}, Next::Prompt, kCantDo},
        {"the door still shut", kSittingRoom, [] { carry(kSuitcase); }, "PAY BED", {}, Next::Prompt, kCantDo},
    };
    for (const Case& c : cases) run(c);

    struct {
        const char* what;
        void (*set_up)();
        std::string_view answer;
        Ending ending;
    } endings[] = {
        {"the money",
         [] {
             carry(kSuitcase);
             Game.ObjName[kSuitcase] = "Money";
         },
         "MONEY", Ending::Won},
        {"the suitcase still shut", [] { carry(kSuitcase); }, "MONEY", Ending::Failed},
        {"the money on the floor",
         [] {
             Game.Loc[kSuitcase] = kSittingRoom;
             Game.ObjName[kSuitcase] = "Money";
         },
         "MONEY", Ending::Failed},
        {"wine",
         [] {
             carry(kSuitcase);
             Game.ObjName[kSuitcase] = "Money";
         },
         "WINE", Ending::Failed},
    };
    for (auto& e : endings) {
        SCOPED_TRACE(e.what);
        fresh_game();
        Game.Room = kFrontRoom;  // the open door is enough, wherever the player is
        door_open();
        e.set_up();
        EXPECT_EQ(command("PAY BED", {e.answer}), Next::Over);
        EXPECT_EQ(last_ending(), e.ending);
    }
}
