// The verbs' handlers, each testing its conditions in order until one decides.
#include "game/actions.h"

#include "game/gameclock.h"
#include "game/replies.h"
#include "game/say.h"
#include "game/screens.h"
#include "game/world.h"

namespace game {

namespace {

// The longest answer to a question for a second object.
constexpr size_t kAnswerMax = 24;

bool carried(int16_t obj) { return Game.Loc[obj] == kCarried; }
bool lies_here(int16_t obj) { return Game.Loc[obj] == Game.Room; }
// RAILING is looked up as the magazine, by its code; so is this test.
bool railing_by_name() { return Game.Code == "RAI"; }

bool answer_is(std::string_view code) { return verb_code() == code; }

Next cant_get_it() {
    colour(kBrightRed);
    say(crlf() + "You can't get it.");
    return Next::Prompt;
}

}  // namespace

void ASKWHAT(std::string_view prompt) {
    colour(kBrightGreen);
    print(crlf() + Cp437(prompt) + " what? ");
    Game.Word = Cp437(kAnswerMax, ' ');
    door::DOORGETS(Game.Word);
    door::NEWLINES(1);
    CUTVERB();
}

Next TAKE() {
    ++Game.Carried;
    Game.Loc[Game.Noun] = kCarried;
    colour(kBrightYellow);
    say(crlf() + "You got the " + Game.ObjName[Game.Noun] + ".");
    return Next::Prompt;
}

Next GO() {
    const int16_t noun = Game.Noun;
    if (noun >= kNorth && noun <= kDown) {
        if (Game.Exit[Game.Room][noun] > 0) {
            Game.Room = Game.Exit[Game.Room][noun];
            return Next::Room;
        }
        colour(kBrightRed);
        say(crlf() + "You can't go that way!");
        return Next::Prompt;
    }
    if (noun == kFireplace && Game.Room == kWaitingRoom) {
        if (Game.FireOut == 0) return GAMEOVER(Ending::Burned);
        Game.Room = kInsideFireplace;
        return Next::Room;
    }
    if (noun == kRailing && Game.Room == kBalcony) {
        // Only the whip tied to it makes the railing a way down.
        if (!Game.ObjName[kRailing].starts_with('W')) return GAMEOVER(Ending::Fell);
        Game.Room = kAlley;
        say(crlf() + "You skillfully climb down the whip!");
        door::NEWLINES(1);
        door::PAUSEKEY();
        return Next::Room;
    }
    if (noun == kRaft && Game.Loc[kRaft] == Game.Room) {
        Game.Room = kOnTheRaft;
        return Next::Room;
    }
    if (Game.Room == kSauna && Game.Code == "LOF") {
        // The suitcase, still shut, is the step up into the loft.
        if (Game.Loc[kSuitcase] == Game.Room && Game.ObjName[kSuitcase] == "Suitcase") {
            Game.Room = kLoft;
            return Next::Room;
        }
        say("It's a little too high...");
        return Next::Prompt;
    }
    if (noun > 0) {
        colour(kBrightRed);
        say(crlf() + "Sorry " + door::Door.FirstName + "... You can't go there.");
        return Next::Prompt;
    }
    return NOWORD();
}

Next GET() {
    const int16_t noun = Game.Noun;
    if (noun < kFirstObject) return NOWORD();
    if (noun == kMagazine && railing_by_name()) return cant_get_it();
    // Seven is the most: the count is tested before the object is.
    if (Game.Carried > 6) {
        colour(kBrightRed);
        say(crlf() + "You can't carry any more.");
        return Next::Prompt;
    }
    if (!lies_here(noun)) return NOTYET();
    switch (noun) {
        case kBeer:
            ASKWHAT(kAskIn);
            if (answer_is("BUC") && carried(kBucket)) return TAKE();
            return CANTDO();
        case kCurtain:
            if (Game.CurtainLoose == 0) {
                say(crlf() + "It's nailed to the loft.");
                return Next::Prompt;
            }
            Game.Exit[kSauna][kNorth] = kVadosApartment;
            say(crlf() + "AHA! - A hole in the wall...");
            door::NEWLINES(1);
            return TAKE();
        case kNails:
            if (!carried(kHammer)) {
                say(crlf() + "You have no hammer!");
                return Next::Prompt;
            }
            // Pulled out of the loft they free the curtain; nails lying
            // anywhere else are only nails.
            if (Game.Loc[kNails] == kLoft) {
                Game.CurtainLoose = 1;
                say(crlf() + "The Curtain is loose!");
            }
            return TAKE();
        case kKey:
            // The rat keeps close to the player; only cheese makes it let go.
            Game.Loc[kRat] = Game.Room;
            if (lies_here(kCheese)) return TAKE();
            say(crlf() + "The Rat has it!");
            return Next::Prompt;
        default:
            if (noun >= kRaft && noun <= kRat) return cant_get_it();
            return TAKE();
    }
}

Next LOOK() {
    const int16_t noun = Game.Noun;
    if (noun < kFirstObject) return Next::Room;
    if (noun == kSign && Game.Room == kFrontRoom) {
        SHOWSIGN();
        return Next::Prompt;
    }
    switch (noun) {
        case kRat:
            if (!lies_here(kRat)) return NOTYET();
            say(crlf() + "A key is in its mouth!");
            Game.Loc[kKey] = Game.Room;
            return Next::Prompt;
        case kMagazine:
            if (railing_by_name()) return NOTHING();
            if (!carried(kMagazine)) return NOTHAVE();
            SHOWNOTE();
            return Next::Prompt;
        case kWatch:
            if (!carried(kWatch)) return NOTHAVE();
            return TELLTIME();
        default: return NOTHING();
    }
}

Next DROP() {
    const int16_t noun = Game.Noun;
    if (noun < kFirstObject) return NOWORD();
    if (!carried(noun)) return NOTHAVE();
    if (noun == kBeer && Game.Room == kWaitingRoom) {
        colour(kBrightGreen);
        say(crlf() + "Into the fire!" + crlf());
        door::PAUSEKEY();
        Game.ObjName[kFire] = "Smoldering Ashes";
        Game.FireOut = 1;
        Game.Loc[kBeer] = kOutOfPlay;
        --Game.Carried;
        return Next::Room;
    }
    colour(kBrightYellow);
    say(crlf() + "Okay, the " + Game.ObjName[noun] + " is on the " + Game.RoomName[Game.Room] + " floor.");
    Game.Loc[noun] = Game.Room;
    --Game.Carried;
    return Next::Prompt;
}

Next HIT() {
    const int16_t noun = Game.Noun;
    if (noun < kFirstObject) return NOWORD();
    // The fireplace can be hit from inside it as well.
    if (!lies_here(noun) && !(noun == kFireplace && Game.Room == kInsideFireplace)) return NOTYET();
    ASKWHAT(kAskWith);
    if (answer_is("SWI") && noun == kSuitcase && carried(kSwitchblade)) {
        Game.ObjName[kSuitcase] = kMoney;
        Game.AliasCodes += "MON16";
        return Next::Room;
    }
    if ((answer_is("SLE") || answer_is("HAM")) && noun == kFireplace && carried(kHammer)) {
        say(crlf() + "SMASH!");
        door::PAUSEKEY();
        Game.ObjName[kFireplace] = "Broken Fireplace";
        Game.Exit[kInsideFireplace][kNorth] = kSecretPassage;
        Game.RoomName[kInsideFireplace] = "Broken Fireplace";
        return Next::Room;
    }
    return NOEFFECT();
}

Next OPEN() {
    const int16_t noun = Game.Noun;
    if (noun < kFirstObject) return NOWORD();
    if (!lies_here(noun)) return NOTYET();
    switch (noun) {
        case kBedroomDoor:
            if (!carried(kKey)) {
                print("The Bedroom Door is locked... ");
                return NOEFFECT();
            }
            Game.ObjName[kBedroomDoor] = kVadoInBed;
            return Next::Room;
        case kGate:
            if (Game.GateOiled == 0) {
                print("Too much rust... ");
                return NOEFFECT();
            }
            Game.ObjName[kGate] = "Open Gate";
            Game.Exit[kVadosApartment][kNorth] = kSittingRoom;
            return Next::Room;
        default: return NOEFFECT();
    }
}

Next TIE() {
    const int16_t noun = Game.Noun;
    if (noun < kFirstObject) return NOWORD();
    if (!carried(noun)) return NOTHAVE();
    if (noun != kWhip) return CANTDO();
    ASKWHAT(kAskTo);
    if (!answer_is("RAI")) return CANTDO();
    // The whip reaches the railing from wherever the player stands.
    colour(kBrightGreen);
    Game.Loc[kWhip] = kOutOfPlay;
    --Game.Carried;
    Game.ObjName[kRailing] = "Whip tied to the Railing";
    Game.AliasCodes += "WHI27";  // from now on WHIP is the railing
    say(crlf() + Game.ObjName[kRailing] + "!" + crlf());
    door::PAUSEKEY();
    return Next::Room;
}

Next PUSH() {
    const int16_t noun = Game.Noun;
    if (noun < kFirstObject) return NOWORD();
    if (!lies_here(noun)) return NOTYET();
    if (noun != kToilet) return NOEFFECT();
    colour(kBrightGreen);
    say(crlf() + "Aha! - You reveal a secret hole leading down...");
    door::NEWLINES(1);
    door::PAUSEKEY();
    Game.Exit[Game.Room][kDown] = kHiddenCorridor;
    return Next::Room;
}

Next PAY() {
    const int16_t noun = Game.Noun;
    if (noun < kFirstObject) return NOWORD();
    if (noun != kBedroomDoor) return CANTDO();
    // She is there to be paid once the key has opened her door, wherever
    // the player stands.
    if (!Game.ObjName[kBedroomDoor].starts_with(kVadoInBed.front())) return CANTDO();
    ASKWHAT(kAskWith);
    if (answer_is("MON") && carried(kSuitcase) && Game.ObjName[kSuitcase] == kMoney) return GAMEOVER(Ending::Won);
    return GAMEOVER(Ending::Failed);
}

Next OIL() {
    if (!carried(kBodyOil)) return CANTDO();
    if (Game.Room != kVadosApartment) return CANTDO();
    if (Game.Noun != kGate) return CANTDO();
    say(crlf() + "The gate squeaks open!");
    door::NEWLINES(1);
    Game.GateOiled = 1;
    Game.ObjName[kGate] = "Open Gate";
    Game.Exit[kVadosApartment][kNorth] = kSittingRoom;
    door::PAUSEKEY();
    return Next::Room;
}

Next ROW() {
    if (Game.Room != kOnTheRaft) return CANTDO();
    if (!carried(kOar)) return CANTDO();
    // The raft crosses between the bath chamber and the sauna; the player
    // steps off on the far side, and the raft stays there.
    Game.RaftSide = static_cast<int16_t>(kTurkishBath + kSauna - Game.RaftSide);
    Game.Room = Game.RaftSide;
    print(crlf() + "You row to the " + Game.RoomName[Game.Room]);
    door::NEWLINES(1);
    Game.Loc[kRaft] = Game.Room;
    door::PAUSEKEY();
    return Next::Room;
}

}  // namespace game
