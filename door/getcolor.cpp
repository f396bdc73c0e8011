// The colour in which the local screen writes now.
#include "door/door.h"
#include "platform/screen.h"

namespace door {

void GETCOLOR(int16_t& fg, int16_t& bg) { platform::SPLITATR(fg, bg, platform::screen().attr); }

}  // namespace door
