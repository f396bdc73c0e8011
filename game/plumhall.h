// The Plumhall: the run sequence of games.
#pragma once

#include "platform/cp437.h"

namespace game {

// The game's directory (HomeDir followed by PLUMHALL), set once per run.
extern Cp437 GameDir;

// One game after another until the caller declines; never returns.
[[noreturn]] void PLAYGAME();

}  // namespace game
