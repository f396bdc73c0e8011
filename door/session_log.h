// How a call ends, and the sysop's session log: one line for each event of
// a call, appended to the file SESSION LOG= names in KESTREL.INI.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/cp437.h"

namespace door {

// Why a call ended.
enum class CallEnd : uint8_t {
    kQuit,         // the caller left the game
    kHangUp,       // the line dropped
    kTimeExpired,  // the caller's time ran out
    kInactivity,   // the caller was silent too long
    kSysop,        // the sysop sent the caller back
    kErrorTrap,    // the door stopped on a run-time error
};

// The end of a call in words, for the log and the sysop's spy.
Cp437 call_end_text(CallEnd why, int error = 0);

// The call is ending: the first reason given counts. Logs it and tells the
// sysop's spies.
void call_ending(CallEnd why, int error = 0);

// One event of the call in the session log (nothing when there is none).
void session_event(std::string_view text);

// A line of the log that belongs to no call (a connection refused before
// it had a node or a caller): the date and time, and the text.
void session_note(std::string_view text);

// The call has started: its minutes and the line the caller is on.
void session_call_start();

// The file the session log goes to, as the host names it; empty when
// SESSION LOG= names none.
std::string session_log_path();

// Forgets how the call ended and a log that could not be written (tests).
void session_reset();

}  // namespace door
