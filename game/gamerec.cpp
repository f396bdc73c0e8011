#include "game/gamerec.h"

namespace game {

GAMEREC Game;

}  // namespace game
