// "plumhall check": what the door would read and do for the board's words,
// told line by line, with nothing changed.
#pragma once

namespace game {

// True when the command line is the check's ("check" first).
bool is_check_command(int argc, char** argv);
// Runs it; the program's exit code: 0 when no problem was found, 1 when
// one was (or the lines could not be written), 2 for a bad command line.
int check_command(int argc, char** argv);

}  // namespace game
