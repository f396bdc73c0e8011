// The command's own options.
#include "game/usage.h"

namespace game {

int command_options(int, char**) { return -1; }

}  // namespace game
