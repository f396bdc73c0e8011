// The door's side of the sysop's spy on the host.
#include "platform/spy.h"

namespace platform {

std::string spy_listen(const std::string&, int, SpyHooks) { return "the spy is not built yet"; }

void spy_farewell(std::string_view) {}

std::string spy_socket_path(const std::string& dir, int node) { return dir + "/node" + std::to_string(node) + ".sock"; }

}  // namespace platform
