// The one game of the run.
#include "game/gamerec.h"

namespace game {

GAMEREC Game;

}  // namespace game
