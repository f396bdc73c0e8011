// The host's side of whose terminal is whose, beyond the console's
// interface: what the console asks before it takes a terminal.
#pragma once

#include <string>

namespace platform {

// Whether the terminal on fd is the caller's: the line's own (open, or
// named and not yet open), by the terminals' device numbers.
bool callers_terminal(int fd);

// Whose the sysop's console would be for a run whose caller's line is
// line (the words of DEVICE=; empty for a local run or a serial port),
// decided as the console decides it, by the terminals' identities, and
// without taking any terminal: nothing is changed, nothing is opened but
// /dev/tty, which is looked at and closed.
struct ConsoleOutlook {
    enum Kind { kTerminal, kNoTerminal, kStdio, kCallersTerminal } kind = kNoTerminal;
    std::string name;  // the controlling terminal's name, for kTerminal
};
ConsoleOutlook console_outlook(const std::string& line);

// True while console_defer holds: no terminal may be taken for the
// sysop's yet.
bool console_deferred();

}  // namespace platform
