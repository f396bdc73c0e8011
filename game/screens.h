// The game's screens, from the room on show to the closing-time sign.
#pragma once

#include "terminal/cp437.h"

namespace game {

// Shows the room: its name and, where there is light, what lies there and
// the ways out.
void ROOMSHOW();

// The fixed screens. The pictures are for callers with ANSI colour;
// everyone else gets a few plain lines.

// Before every game; the sysop's status bar is drawn again after it.
void WELCOME();
// Offered before every game and shown on H or HELP; waits for a key.
void SHOWHELP();
// LOOK MAGAZINE while carrying it.
void SHOWNOTE();
// LOOK SIGN in the Front Room.
void SHOWSIGN();

// The welcome picture as WELCOME sends it to a caller with colour: eight
// pieces joined by line breaks that leave the cursor where it was.
Cp437 welcome_picture();

}  // namespace game
