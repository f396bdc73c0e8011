// The run sequence: the game's directory once, then game after game.
#include "game/plumhall.h"

#include "door/door.h"
#include "door/session_log.h"
#include "game/parser.h"
#include "game/savegame.h"
#include "game/say.h"
#include "game/screens.h"
#include "game/world.h"

namespace game {

namespace {

// A one-letter answer, in capitals; empty when the caller just pressed Enter.
Cp437 one_key() {
    Cp437 answer = " ";
    door::DOORGETS(answer);
    return answer;
}

// Colour, the welcome and the instructions, then the game itself.
void play_one_game() {
    door::CLEARSCR();
    if (door::Door.GraphMode == 0) {
        print("Bruno says: Hi there... Would you like COLOR? (y/N) : ");
        if (one_key() == "Y") door::COLORSEL();
    }
    WELCOME();
    print("`Bruno says:");
    print("{ Hey Hot Stuff! Care For Instructions? }({Y/n}) : ");
    if (one_key() != "N")
        SHOWHELP();
    else
        door::NEWLINES(1);
    WORLDSET();
    turn_loop();
}

// Returns for another game; a caller who says N is sent back to the BBS.
void play_again() {
    door::NEWLINES(2);
    colour(kBrightGreen);
    print(crlf() + "Bruno says:");
    colour(kBrightYellow);
    print(" Would you like to try again? (Y/n) : ");
    if (!one_key().starts_with('N')) return;
    colour(kBrightGreen);
    print(crlf() + "Vevode Voru says:");
    colour(kBrightYellow);
    say(" Come back and see me sometime...");
    door::call_ending(door::CallEnd::kQuit);
    door::LEAVE(0);
}

}  // namespace

void PLAYGAME() {
    set_game_dir();
    for (;;) {
        play_one_game();
        play_again();
    }
}

}  // namespace game
