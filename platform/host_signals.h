// The host's side of the signal handlers, for the code that starts the
// sysop's shell.
#pragma once

namespace platform {

// Holds back (or lets through again) the signals that end the door, so
// that a child and the record of it come into being together.
void block_end_signals(bool block);

// Every signal the door handles or ignores back to its default, for a
// child before it runs another program.
void default_signals();

}  // namespace platform
