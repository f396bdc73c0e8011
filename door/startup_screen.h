// The sysop's start-up screen, shown by INITDOOR for the STATUS word.
#pragma once

#include <cstdint>

#include "door/config.h"
#include "terminal/cp437.h"

namespace door {

// What the start has learned that the screen shows besides the call's
// record: the node's settings, the port as the start kept it, the drop
// file and the multitaskers' versions.
struct StartupFacts {
    const NodeSettings& node;
    float SavedPort;
    Cp437 DropPath;
    int16_t DVMajor, DVMinor, WinMajor, WinMinor;
};

// Shows the screen and waits for ENTER at the local keyboard (a run
// without a console does not wait).
void startup_screen(const StartupFacts& start);

}  // namespace door
