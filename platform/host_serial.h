// The host's side of the serial line, beyond the line's interface.
#pragma once

namespace platform {

// Puts the line's terminal settings back; async-signal-safe, for the
// handlers of SIGTERM and SIGHUP.
void com_signal_restore();

}  // namespace platform
