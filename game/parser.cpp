// The turn loop: a line's first word is its verb, its last word the object.
#include "game/parser.h"

#include "door/numbers.h"
#include "game/actions.h"
#include "game/gameclock.h"
#include "game/replies.h"
#include "game/savegame.h"
#include "game/say.h"
#include "game/screens.h"
#include "game/world.h"

namespace game {

namespace {

// The longest command line.
constexpr size_t kLineMax = 41;

bool verb_is(std::string_view code) { return verb_code() == code; }

// The few words that get a fixed answer whatever follows them.
std::string_view fixed_reply() {
    std::string_view v = verb_code();
    if (v == "EAT") return "You are not hungry!";
    if (v == "DRI") return "You are not thirsty!";
    if (v == "FUC") return "You got a dirty mouth!";
    if (v == "SHI") return "You are not in the mood!";
    if (v == "PIS" || v == "PEE") return "You are too nervous!";
    if (v == "SIT") return "You take a seat...";
    if (v == "JUM") return "Weeee!  >thud<  Nothing happens...";
    return {};
}

Next inventory() {
    colour(kBrightWhite);
    say(crlf() + "You are carrying: ");
    colour(kBrightMagenta);
    bool any = false;
    for (int16_t obj = kFirstObject; obj <= kWords; ++obj) {
        if (Game.Loc[obj] != kCarried) continue;
        say("  " + Game.ObjName[obj]);
        any = true;
    }
    if (!any) say("nothing");
    return Next::Prompt;
}

Next dispatch() {
    switch (Game.Verb) {
        case 1: return GO();
        case 2: return GET();
        case 3: return LOOK();
        case 4: return DROP();
        case 5: return HIT();
        case 6: return OPEN();
        case 7: return TIE();
        case 8: return PUSH();
        case 9: return PAY();
        case 10: return OIL();
        case 11: return ROW();
        default: return NOHOW();
    }
}

}  // namespace

void turn_loop() {
    Next next = Next::Room;
    while (next != Next::Over) {
        if (next == Next::Room) ROOMSHOW();
        next = PROMPT();
    }
}

Next PROMPT() {
    Game.Noun = 0;
    Game.Verb = 0;
    colour(kRed);
    print(crlf() + "[");
    print(door::num_bare(door::Door.TimeLeft) + " mins");
    print("]  ");
    colour(kBrightCyan);
    print("What do you want to do? }");
    Game.Word = Cp437(kLineMax, ' ');
    door::DOORGETS(Game.Word);

    // Words that stand for the whole line.
    if (Game.Word == "L") {
        Game.Word = "LOOK";
    } else if (Game.Word == "I") {
        Game.Word = "INV";
    } else if (Game.Word == "LOAD") {
        LOADGAME();
        Game.Word = "LOOK";
    } else if (Game.Word == "SAVE") {
        SAVEGAME();
        return Next::Prompt;
    } else if (Game.Word == "QUIT" || Game.Word == "Q") {
        return GAMEOVER(Ending::Quit);
    } else if (Game.Word == "TIME") {
        Game.Word = "LOOK WATCH";
    } else if (Game.Word == "H" || Game.Word == "HELP") {
        SHOWHELP();
        return Next::Room;
    }

    // The object is the last word: the letters after the last blank.
    Game.Code = "   ";
    const Cp437 padded = Game.Word + "   ";
    for (size_t i = 0; i < Game.Word.size(); ++i)
        if (Game.Word[i] == ' ') Game.Code = padded.substr(i + 1, kCodeLength);
    // A single letter is a direction to go, or at least an attempt.
    if (Game.Word.size() == 1) {
        Game.Code = Game.Word + "  ";
        Game.Word = "GO ";
    }
    CUTVERB();
    Game.ShownRoom = Game.Room;

    if (CLOCKTICK()) return Next::Over;
    if (verb_is("SWI") && Game.Room == kTurkishBath) return GAMEOVER(Ending::Scalded);
    if (verb_is("MOV")) Game.Word.replace(0, kCodeLength, "PUS");
    if (verb_is("EXA")) Game.Word.replace(0, kCodeLength, "LOO");
    if (std::string_view reply = fixed_reply(); !reply.empty()) {
        colour(kBrightYellow);
        say(crlf() + Cp437(reply));
        return Next::Prompt;
    }

    Game.Noun = word_number(Game.Code);
    Game.Verb = verb_number(verb_code());
    if (verb_is("INV")) return inventory();
    return dispatch();
}

}  // namespace game
