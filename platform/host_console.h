// The host's side of the sysop's console, beyond the console interface.
#pragma once

#include <cstdint>

#include "platform/console.h"

namespace platform {

// A key from elsewhere (a sysop's spy) joins the local keyboard's.
void console_push_key(LocalKey key);

// For a program that watches one descriptor besides the console (the
// sysop's spy): draws the local screen, then waits until fd has one of
// events, a key comes, or max_ms pass (-1 without end). Returns fd's
// revents, 0 when it did not wake the wait.
short console_wait(int fd, short events, int64_t max_ms);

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
