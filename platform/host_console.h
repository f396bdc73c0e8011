// The host's side of the sysop's console, beyond the console interface.
#pragma once

namespace platform {

// Gives the terminal back as it was found: its settings, the normal screen,
// a visible cursor and the default colours. Safe to call more than once and
// when there is no console; the console is not taken again afterwards.
void console_restore();

// Makes a process group the console's foreground (the sysop's shell's), or
// with 0 gives the foreground back to the group that had it before. Does
// nothing without a console.
void console_foreground(int pgrp);

// For the handlers of the signals that end the door; async-signal-safe.
// Gives the terminal back: the foreground to the door's group if the
// sysop's shell had it, the normal screen if the door had taken it, the
// settings as found.
void console_signal_restore();
// The terminal changed its size: the next drawing is whole.
void console_signal_resized();

}  // namespace platform
