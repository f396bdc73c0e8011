// The door's side of the sysop's spy: where its socket lies, and offering
// it once the call is known.
#pragma once

#include "terminal/cp437.h"

namespace door {

// The spy directory: SPY DIR= as the host names it (a relative one taken
// from the directory that holds ini_path), else PLUMHALL-SPY beside the
// game's directory, in that same directory.
Cp437 spy_dir_of(const Cp437& ini_path, const Cp437& setting);

// Offers the local screen to the sysop's spies; a failure is logged and the
// call goes on without.
void open_spy();

}  // namespace door
