// The run sequence: one game after another until the caller declines.
#pragma once

namespace game {

// One game after another until the caller declines; never returns.
[[noreturn]] void PLAYGAME();

}  // namespace game
