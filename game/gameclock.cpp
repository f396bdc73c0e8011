// The clock runs one minute a counted command; the house closes at twelve.
#include "game/gameclock.h"

#include "door/numbers.h"
#include "door/session_log.h"
#include "game/gamerec.h"
#include "game/say.h"

namespace game {

namespace {

constexpr int16_t kClosingHour = 12;

Ending ended = Ending::Quit;

// How a game ended, for the sysop's session log; a game the caller quits
// has no line of its own: the call's end says it.
const char* ending_event(Ending kind) {
    switch (kind) {
        case Ending::Midnight: return "The caller lost: thrown out at midnight.";
        case Ending::Scalded: return "The caller died: scalded in the Turkish bath.";
        case Ending::Burned: return "The caller died: burned in the fireplace.";
        case Ending::Fell: return "The caller died: fell over the railing.";
        case Ending::Failed: return "The caller lost: paid the madam with the wrong thing.";
        case Ending::Won: return "The caller won the game.";
        case Ending::Quit: break;
    }
    return nullptr;
}

}  // namespace

bool CLOCKTICK() {
    ++Game.Minute;
    if (Game.Minute == 60) {
        Game.Minute = 0;
        ++Game.Hour;
    }
    if (Game.Hour != kClosingHour) return false;
    GAMEOVER(Ending::Midnight);
    return true;
}

Next TELLTIME() {
    Cp437 minutes = door::num_bare(Game.Minute);
    if (Game.Minute < 10) minutes = "0" + minutes;
    colour(kGreen);
    print(crlf() + "The time is now " + door::num_bare(Game.Hour) + ":" + minutes + " pm." + crlf());
    return Next::Prompt;
}

Next GAMEOVER(Ending kind) {
    ended = kind;
    if (const char* event = ending_event(kind)) door::session_event(event);
    switch (kind) {
        case Ending::Midnight:
            colour(kBrightBlue);
            print(" It's midnight! The Plumhall is closed, so Bruno the Pimp throws you out!");
            break;
        case Ending::Scalded:
            colour(kBrightRed);
            print("You are Scalded to Death in the Hot Turkish Baths! ");
            break;
        case Ending::Burned:
            colour(kBrightRed);
            print(crlf() + "Aiyee!! You have Burned to Death! ");
            break;
        case Ending::Fell:
            colour(kBrightRed);
            print(crlf() + " You fell and Died ");
            break;
        case Ending::Failed:
            colour(kBrightRed);
            print(" You Failed!  Vevode Voru leaves and you lose your Hard-On! ");
            break;
        case Ending::Won:
            colour(kBrightGreen);
            say("Congratulations!  You just got screwed by Vevode Voru!");
            break;
        case Ending::Quit:  // the caller knows why
            break;
    }
    return Next::Over;
}

Ending last_ending() { return ended; }

}  // namespace game
