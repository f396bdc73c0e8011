// Saved positions: five storage areas per caller in the game's directory.
#pragma once

namespace game {

// The whole command line was SAVE: asks for the area and writes the file.
void SAVEGAME();
// The whole command line was LOAD: asks for the area and restores it.
void LOADGAME();

}  // namespace game
