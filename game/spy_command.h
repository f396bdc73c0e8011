// "plumhall spy": the nodes that are running, or the local screen of one.
#pragma once

namespace game {

// True when the command line is the spy's ("spy" first).
bool is_spy_command(int argc, char** argv);
// Runs it; the program's exit code.
int spy_command(int argc, char** argv);

}  // namespace game
