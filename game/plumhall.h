// The Plumhall: the run sequence of games.
#pragma once

namespace game {

// One game after another until the caller declines; never returns.
[[noreturn]] void PLAYGAME();

}  // namespace game
