// The error trap: every run-time failure after start-up ends here.
#pragma once

#include "platform/run_error.h"

namespace game {

// Logs the failure to ERROR.LOG, shows the box on the local screen, counts
// down, releases the line and ends the program with exit code 0.
[[noreturn]] void ERRTRAP(const platform::RunError& failure);

}  // namespace game
