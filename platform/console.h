// The sysop's console: the local keyboard, the renderer that shows the
// local screen, and the wait that gives the processor back.
#pragma once

#include <cstdint>
#include <string_view>

#include "terminal/keydecode.h"

namespace platform {

using terminal::LocalKey;

// Takes the next local key without waiting; kNone when there is none.
LocalKey local_key();

// Looks at the next local key without taking it.
LocalKey local_key_peek();

// The next local key as the BIOS keyboard buffer holds it, not taken: a
// character in the low byte, an extended key's scan code in the high byte
// (a NUL character as 0x0100); 0 when there is none.
uint16_t KEYPEEK();

// Draws what changed on the local screen.
void console_flush();

// Blocks until a byte arrives from the caller or the local keyboard, or
// max_ms have passed. Shows the local screen first.
void idle_wait(int64_t max_ms);

// One beep of the PC speaker.
void beep();

// True when the run has a sysop's console to draw on.
bool console_present();

// A line for the sysop's terminal after the door's screen has gone: why a
// start ended, so it can still be read once the program is over.
void console_exit_note(std::string_view text);

// Until console_decide, no terminal is taken for the sysop's: a run that is
// not local by its command line cannot know whose terminal it has before
// its configuration names the caller's line. The decision itself is made
// by the terminals' identities when the console is first wanted.
void console_defer();
void console_decide();

// One line on standard error, for the board's log of the door (Synchronet
// logs each line a door writes there): only where standard error is not a
// terminal (the caller's or the sysop's, which the door draws on) and not
// what may be the caller's standard output.
void stderr_note(std::string_view text);

// Hands the console back in its normal mode (for the shell) and takes it
// again afterwards.
void console_suspend();
void console_resume();

}  // namespace platform
