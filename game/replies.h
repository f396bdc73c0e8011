// The answers the handlers share when a command does nothing.
#pragma once

#include "game/next.h"

namespace game {

Next NOWORD();
Next NOHOW();
Next NOTYET();
Next CANTDO();
Next NOTHING();
Next NOTHAVE();
Next NOEFFECT();

}  // namespace game
