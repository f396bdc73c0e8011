// The Plumhall: the run sequence of games.
#pragma once

#include "platform/cp437.h"

namespace game {

// The game's directory (HomeDir followed by PLUMHALL), set once per run.
extern Cp437 GameDir;

// One game after another until the caller declines; never returns.
[[noreturn]] void PLAYGAME();

// HomeDir and GameDir from the KESTREL variable; GameDir is made when it
// is missing. Once per run, before the first game.
void set_game_dir();

}  // namespace game
