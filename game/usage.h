// The command's own options, before any door word: --help, --version, and
// an option the door does not know.
#pragma once

namespace game {

// The exit code when the command line is one of those options and has been
// answered; -1 when it is a door's command line.
int command_options(int argc, char** argv);

}  // namespace game
