// The error trap: every run-time failure after start-up ends here.
#pragma once

#include "platform/run_error.h"

namespace game {

// Logs a failure the game goes on after (a saved game that cannot be read
// or written) to ERROR.LOG and shows its box on the local screen for three
// seconds, as the trap does; then the local screen is as it was and the
// call goes on. The caller's line sees none of it.
void ERRNOTE(const platform::RunError& failure);

// Logs the failure to ERROR.LOG, shows the box on the local screen, counts
// down, releases the line and ends the program with exit code 0.
[[noreturn]] void ERRTRAP(const platform::RunError& failure);

}  // namespace game
