// The house's clock, which closes the house at midnight, and a game's end.
#pragma once

#include "game/next.h"

namespace game {

enum class Ending {
    Midnight,  // the house closes
    Scalded,   // a swim in the Turkish bath
    Burned,    // into the burning fireplace
    Fell,      // over the railing with nothing to climb down
    Failed,    // paying the madam with anything but the money
    Won,       // paying her with it
    Quit,      // the caller's own choice
};

// One minute passes. At midnight the game ends with its notice and the
// answer is true: the command that met midnight is not carried out.
bool CLOCKTICK();
// The watch tells the time, the minute of this command included.
Next TELLTIME();
// The game's last words; the turn loop ends.
Next GAMEOVER(Ending kind);

// How the last game ended.
Ending last_ending();

}  // namespace game
