// The turn loop: the room, the prompt, the typed line taken apart into a
// verb and a word, one minute for each command, and the handler.
#pragma once

#include <string_view>

#include "game/gamerec.h"
#include "game/next.h"

namespace game {

// One game, from its first room display to its end.
void turn_loop();

// Asks for one command and carries it out.
Next PROMPT();
}  // namespace game
