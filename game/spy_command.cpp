// "plumhall spy".
#include "game/spy_command.h"

#include <string_view>

namespace game {

bool is_spy_command(int argc, char** argv) { return argc >= 2 && std::string_view(argv[1]) == "spy"; }

int spy_command(int, char**) { return 2; }

}  // namespace game
