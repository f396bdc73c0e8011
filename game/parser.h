// The turn loop: each command asked for, taken apart and carried out.
#pragma once

#include "game/next.h"

namespace game {

// One game, from its first room display to its end.
void turn_loop();

// Asks for one command and carries it out.
Next PROMPT();

}  // namespace game
