// Saved positions: the game's directory and five storage areas per caller.
#pragma once

#include <string_view>

#include "terminal/cp437.h"

namespace game {

// The game's directory: the one that holds KESTREL.INI, then PLUMHALL. Set
// once per run.
extern Cp437 GameDir;

// GameDir from the KESTREL variable, else from the configuration's path;
// made when it is missing. Once per run, before the first game.
void set_game_dir();
// Where set_game_dir puts GameDir, as the host names it; nothing is made.
Cp437 game_dir_path();

// The whole command line was SAVE: asks for the area and writes the file.
void SAVEGAME();
// The whole command line was LOAD: asks for the area and restores it.
void LOADGAME();

// The storage area the caller chose and the file that holds it.
struct SaveSlot {
    Cp437 area;      // the digit 1..5 as typed
    Cp437 path;      // GameDir, then the file's name (save_file_name)
    Cp437 old_path;  // GameDir, then the name earlier versions gave it
};

// Asks for the storage area until it is 1 to 5 and builds the file's path.
SaveSlot UserDirName();

// The caller's part of his files' names: his whole name, first and last,
// with letters in capitals, digits as they are, a blank as "_" and every
// other byte as "%" and two hex digits ("ANNA_LEE", "O%27NEIL"). Two names
// that differ other than in the case of their letters never give the same
// text; a name past 64 characters keeps its start and ends with "~" and 16
// hex digits of a hash of the whole. A caller without a name is "NO-NAME",
// which no name gives. It never holds a separator or a dot.
Cp437 caller_file_name(std::string_view first_name, std::string_view last_name);

// The file's name for a caller and an area: caller_file_name, ".SA" and
// the area ("ANNA_LEE.SA3").
Cp437 save_file_name(std::string_view first_name, std::string_view last_name, std::string_view area);

// Reads a saved game into Game, or throws RunError (62 when the file is
// short, 13 when a value is not a number the game can hold) and leaves Game
// as it was. Only the fields the file holds are changed.
void read_saved_game(std::string_view text);

// The saved-game file of the game in progress.
Cp437 saved_game_text();

}  // namespace game
