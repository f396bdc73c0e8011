// The door's side of the sysop's spy.
#include "door/spy_door.h"

#include "door/config.h"
#include "door/door.h"
#include "platform/files.h"
#include "platform/spy.h"
#include "platform/system.h"

namespace door {

Cp437 spy_dir_of(const Cp437& ini_path, const Cp437& setting) {
    if (!setting.empty()) return platform::host_path(setting);
    const size_t cut = ini_path.find_last_of("\\/");
    return platform::host_path(cut == Cp437::npos ? Cp437() : ini_path.substr(0, cut + 1)) + "PLUMHALL-SPY";
}

void open_spy() {}

}  // namespace door
