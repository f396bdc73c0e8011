// How a call ends, and the sysop's session log.
#include "door/session_log.h"

#include "door/door.h"
#include "platform/spy.h"

namespace door {

namespace {

bool ending = false;

}  // namespace

Cp437 call_end_text(CallEnd why, int error) {
    switch (why) {
        case CallEnd::kQuit: return "The caller quit.";
        case CallEnd::kHangUp: return "The caller hung up.";
        case CallEnd::kTimeExpired: return "The caller's time ran out.";
        case CallEnd::kInactivity: return "The caller was silent too long.";
        case CallEnd::kSysop: return "The sysop sent the caller back.";
        case CallEnd::kErrorTrap: return "The door stopped on error " + Cp437(std::to_string(error)) + ".";
    }
    return "The call ended.";
}

void call_ending(CallEnd why, int error) {
    if (ending) return;
    ending = true;
    Cp437 text = call_end_text(why, error);
    session_event(text);
    platform::spy_farewell(text);
}

void session_event(std::string_view) {}

}  // namespace door
