// The host's side of the serial line, beyond the line's interface.
#pragma once

#include <string>

namespace platform {

// Puts the line's terminal settings back; async-signal-safe, for the
// handlers of SIGTERM and SIGHUP.
void com_signal_restore();

// The descriptors the caller's bytes come in on and go out on while the
// line is open; -1 for each when it is not.
void com_line_fds(int& in, int& out);

// What com_select last chose, as it was given ("STDIO", "FD:0", a path).
const std::string& com_selected();

// A count that changes whenever the line is chosen, opened or closed, so
// that what depends on which line the caller is on is worked out again
// only then, not at every key the door reads.
unsigned com_line_version();
void com_line_changed();

}  // namespace platform
