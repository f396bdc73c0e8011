// How a call ends, and the sysop's session log.
#include "door/session_log.h"

#include <cstdio>

#include "door/config.h"
#include "door/door.h"
#include "door/numbers.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "platform/spy.h"

namespace door {

namespace {

bool ending = false;
// A log that cannot be written is told to ERROR.LOG once a run, not at
// every event.
bool failure_noted = false;

// The longest caller's name and event text a line carries; the rest is cut,
// so a drop file's long name never makes a line of a megabyte.
constexpr size_t kNameMax = 64;
constexpr size_t kTextMax = 160;

// The log is UTF-8 for the sysop's tools: every byte of code page 437 is
// written as its glyph, so a control byte in a caller's name (an ESC that
// would drive the sysop's terminal, a line break that would forge a line)
// is a harmless picture character. NUL is a blank.
void append_glyphs(std::string& out, std::string_view text, size_t max) {
    out += terminal::cp437_glyphs(text.substr(0, max));
}

// The caller's name as the status bar shows it.
Cp437 caller_name() {
    if (!Door.UserName.empty()) {
        Cp437 name = Door.UserName;
        NAMECASE(name);
        return name;
    }
    Cp437 name = Door.FirstName + (Door.LastName.empty() ? "" : " " + Door.LastName);
    return name.empty() ? Cp437("(no name)") : name;
}

}  // namespace

// The file the log goes to: a relative path is taken from the directory of
// KESTREL.INI, where the sysop keeps the door's other files.
std::string session_log_path() {
    if (Config.SessionLog.empty()) return "";
    const std::string path = platform::host_path(Config.SessionLog);
    if (path.starts_with('/') || Door.HomeDir.empty()) return path;
    std::string dir = platform::host_path(Door.HomeDir);
    if (!dir.ends_with('/')) dir += '/';
    return dir + path;
}

namespace {

// What carries the caller, in the words of the node's DEVICE= line.
Cp437 line_kind() {
    if (Door.LocalMode == 1) return "local";
    const Cp437 device = Config.Line;
    const Cp437 word = upper(device.substr(0, device.find(':') + 1));
    if (device.empty()) return "serial port COM" + num_bare(Door.ComPort);
    if (upper(device) == "STDIO") return "STDIO";
    if (word == "SOCKET:" || word == "TCP:") return Cp437(Config.LineTelnet ? "telnet" : "raw") + " socket " + device;
    if (word == "FD:") return "inherited line " + device;
    if (word == "RLOGIN:") return "rlogin from " + Config.RloginPeer;
    return "serial device " + device;
}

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

namespace {

// "1996-05-05 10:00:00 ", the moment a line is written.
std::string log_stamp() {
    const platform::DateTime now = platform::local_now();
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", now.year % 10000, now.month % 100,
                  now.day % 100, now.hour % 100, now.minute % 100, now.second % 100);
    return stamp;
}

// Appends one whole line to the log; the call's last line disarms the
// signal's record as it is written.
void append_line(const std::string& line, bool last) {
    try {
        if (last)
            platform::append_last_record(session_log_path(), line);
        else
            platform::append_record(session_log_path(), line);
    } catch (const platform::RunError& failure) {
        // The call goes on without its log.
        if (failure_noted) return;
        failure_noted = true;
        error_log_line("The session log cannot be written: " + Cp437(failure.what()));
    }
}

// "1996-05-05 10:00:00 node 1 Ada Lovelace: The caller quit." and a line
// feed, in one write; a call that came over rlogin names its board after
// the node ("node 1 board HAVEN Ada Lovelace: "). The call's last line
// disarms the record a signal would leave as it is written, so one of the
// two is in the log, never both and never neither.
void write_event(std::string_view text, bool last) {
    if (!Config.Loaded || Config.SessionLog.empty()) return;
    const std::string stamp = log_stamp();
    std::string who = " node " + std::to_string(Door.NodeNum) + " ";
    if (!Config.RloginBoard.empty()) who += "board " + Config.RloginBoard + " ";
    append_glyphs(who, caller_name(), kNameMax);
    who += ": ";
    std::string line = stamp + who.substr(1);
    append_glyphs(line, text, kTextMax);
    line += '\n';
    // A signal that ends the door from here on leaves its own line.
    if (!ending) platform::arm_signal_record(session_log_path(), who);
    append_line(line, last);
}

}  // namespace

void call_ending(CallEnd why, int error) {
    if (ending) return;
    ending = true;
    Cp437 text = call_end_text(why, error);
    write_event(text, true);
    platform::arm_signal_record("", "");  // the call's end is this one, logged or not
    platform::spy_farewell(text);
}

void session_event(std::string_view text) { write_event(text, false); }

void session_note(std::string_view text) {
    if (!Config.Loaded || Config.SessionLog.empty()) return;
    std::string line = log_stamp();
    append_glyphs(line, text, kTextMax);
    line += '\n';
    append_line(line, false);
}

void session_call_start() {
    session_event("The call starts: " + num_bare(Door.TimeLimit) + " minutes, " + line_kind() + ".");
}

void session_reset() {
    ending = false;
    failure_noted = false;
}

}  // namespace door
