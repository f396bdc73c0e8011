// Saved positions: five storage areas per caller in the game's directory.
#pragma once

#include <string_view>

#include "platform/cp437.h"

namespace game {

// The whole command line was SAVE: asks for the area and writes the file.
void SAVEGAME();
// The whole command line was LOAD: asks for the area and restores it.
void LOADGAME();

// The storage area the caller chose and the file that holds it.
struct SaveSlot {
    Cp437 area;  // the digit 1..5 as typed
    Cp437 path;  // GameDir, then the file's name in capitals
};

// Asks for the storage area until it is 1 to 5 and builds the file's path.
SaveSlot UserDirName();

// The file's name for a caller and an area: up to five letters of the last
// name and the first letter of the first name, the first name's length,
// ".SA" and the area, in capitals ("LEEA4.SA3"). It never holds a
// directory separator, whatever the names hold.
Cp437 save_file_name(std::string_view first_name, std::string_view last_name, std::string_view area);

// Reads a saved game into Game, or throws RunError (62 when the file is
// short, 13 when a value is not a number the game can hold) and leaves Game
// as it was. Only the fields the file holds are changed.
void read_saved_game(std::string_view text);

// The saved-game file of the game in progress.
Cp437 saved_game_text();

}  // namespace game
