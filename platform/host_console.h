// The host's side of the sysop's console, beyond the console interface.
#pragma once

namespace platform {

// Gives the terminal back as it was found: its settings, the normal screen,
// a visible cursor and the default colours. Safe to call more than once and
// when there is no console; the console is not taken again afterwards.
void console_restore();

}  // namespace platform
