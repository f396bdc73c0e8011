// The host's side of whose terminal is whose, beyond the console's
// interface: what the console asks before it takes a terminal.
#pragma once

namespace platform {

// Whether the terminal on fd is the caller's: the line's own (open, or
// named and not yet open), by the terminals' device numbers.
bool callers_terminal(int fd);

// True while console_defer holds: no terminal may be taken for the
// sysop's yet.
bool console_deferred();

}  // namespace platform
