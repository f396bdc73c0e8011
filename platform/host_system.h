// The host's side of the rest of the host, beyond its interface.
#pragma once

namespace platform {

// Ends the sysop's shell if one is running, and the jobs any shell of the
// run left behind, for a door that ends (by a signal or its own way out):
// the shell's process group and every job it left hang up, and after a
// bounded wait are killed; returns once they are gone or the wait is over.
// Async-signal-safe. True when a shell ran.
bool shell_signal_stop();

}  // namespace platform
