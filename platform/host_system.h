// The host's side of the rest of the host, beyond its interface.
#pragma once

namespace platform {

// Ends the sysop's shell if one is running, for a door that is ended by a
// signal meanwhile: the shell's process group and every job it left hang up,
// and after a bounded wait are killed; returns once they are gone or the
// wait is over. Async-signal-safe. True when there was a shell.
bool shell_signal_stop();

}  // namespace platform
