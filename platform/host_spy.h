// The host's side of the sysop's spy, beyond its interface: what the
// console's wait, its drawing and its keys, the shell and the program's end
// ask of it.
#pragma once

#include <poll.h>

namespace platform {

// The most spies one door serves at once.
constexpr int kSpyMax = 8;

// The descriptors the idle wait watches for the spies (the listening
// socket and each spy); at most 1 + kSpyMax. Returns how many it filled.
int spy_poll_fill(pollfd* fds);
// What the wait found on the descriptors spy_poll_fill gave it.
void spy_poll_done(const pollfd* fds, int count);

// The local screen changed, maybe: every spy that has caught up gets it.
void spy_flush();
// The same while the door is busy (more input waits, an animation runs):
// at most a frame every kSpyBusyMs, so a caller's burst is not slowed by
// a frame for every step of it.
constexpr int64_t kSpyBusyMs = 40;
void spy_flush_busy();

// Reads what the spies sent without waiting; their keys join the local
// keyboard's.
void spy_read_keys();

// The local keyboard typed last.
void spy_local_typed();

// A spy typed last: the sysop's shell is for its terminal.
bool spy_shell_wanted();
// Has that spy run the shell and waits until it says it ended (or goes).
void spy_run_shell();

// The door ends: every spy hears how, and the socket goes.
void spy_close();
// The same from a signal's handler: the socket's name goes, and each spy
// that can take it now hears how the signal ended the call. Async-signal-safe.
void spy_signal_close(int sig);

}  // namespace platform
