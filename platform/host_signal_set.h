// Which signals end the door: their handler, and holding them back or
// handing them on as they were for the sysop's shell.
#pragma once

namespace platform {

// Installs handler for every signal that ends the door, with every signal
// held back while it runs.
void handle_end_signals(void (*handler)(int));

// Holds back (or lets through again) the signals that end the door, so
// that a child and the record of it come into being together.
void block_end_signals(bool block);

// How a signal that ends the door ended the call, in a line: "The caller
// hung up." for SIGHUP (a board closing the caller's terminal), "The door
// was stopped by SIGTERM." for the others. Written into out (NUL ended);
// returns its length. Async-signal-safe.
int signal_end_text(int sig, char* out, int room);

// Every signal the door handles or ignores back to its default, for a
// child before it runs another program.
void default_signals();

}  // namespace platform
