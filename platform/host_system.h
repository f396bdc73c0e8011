// The host's side of the rest of the host, beyond its interface.
#pragma once

namespace platform {

// Ends the sysop's shell if one is running, for a door that is ended by a
// signal meanwhile; async-signal-safe. True when there was one.
bool shell_signal_stop();

}  // namespace platform
