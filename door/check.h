// "plumhall check": what the door would read and do at its start, told
// line by line, with nothing opened, made or written. The steps of the
// start that the check shares with the door are declared here, so the two
// never disagree.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/config.h"

namespace door {

// ---- Steps of the start that end nothing, shared with INITDOOR ----

// IniPath from KESTREL; false when neither it nor INI= names a file.
bool config_named();
// IniPath from INI=, HomeDir, and the file to open (ALT= or IniPath).
void locate_config();
// The node of the command line: NODE=n, else 1.
int16_t command_node();
// One pass through the text of KESTREL.INI, as read_config makes it.
void read_config_text(std::string_view data);
// Why read_file refused a file, in words ("it is not a regular file").
Cp437 read_failure(int err);
// The last value of one of the door's own keys ("INACTIVITY=") in the
// text of KESTREL.INI, as the door reads it: at the start of its line.
Cp437 own_setting(std::string_view text, std::string_view key);

// The drop file of the run: DROP= on the command line, else the node's
// NODEn=; its name chooses the reader (any DORINFOn.DEF is "DORINFO"),
// and DATA=PCBOARD.SYS reads PCBOARD.SYS from its directory.
struct DropChoice {
    Cp437 path;
    Cp437 name;
    Cp437 dir;            // the directory of the file named
    bool named = false;   // DROP= named it
    bool fossil = false;  // the node's FOSSIL=ON or the word FOSSIL
};
DropChoice drop_choice(const NodeSettings& node);
// Reads the drop file with the reader its name chooses: 0 read, 1 not
// read; nothing for a name no reader takes.
std::optional<int16_t> read_drop_kind(const Cp437& name, const Cp437& path);
// Whether the drop file that was read names a caller.
bool names_a_caller();
// Whether the node of the call is one of the board's (1 to NODES=).
bool node_known();
// The caller's line of the run as words: DEVICE= on the command line,
// else a DOOR32.SYS handle, else the node's DEVICE=; empty for the
// host's serial device of the node's COM port.
Cp437 run_line();
// The port COMOPEN is given for a serial line (a COM port, a UART's
// address or a FOSSIL port), from ComPort, PortIrq, PortBase and
// FossilMode as the drop file and the port table set them.
int16_t line_port(const NodeSettings& node);

// ---- The check ----

// Whose the sysop's console would be, as the door decides it.
struct ConsoleView {
    enum Kind {
        kTerminal,         // the controlling terminal is the sysop's
        kNoTerminal,       // there is none: headless
        kStdio,            // the caller is on standard input and output: headless
        kCallersTerminal,  // the caller's line is this very terminal: headless
    } kind = kNoTerminal;
    std::string name;  // the terminal's name, for kTerminal
};

// What the check asks of the host and of the game, without opening a line
// or taking a terminal.
struct CheckHost {
    std::function<std::string()> game_dir;  // where the saves go, once the configuration is found
    std::function<std::string(int16_t port, int16_t fossil)> serial_device;  // the device of a port; empty for none
    std::function<ConsoleView(std::string_view line)> console;               // for the run's line (empty: local)
    std::function<std::string(const std::string& dir)> spy_dir_unfit;        // why the door would refuse it
};

// The check's lines, each "item: text", in the order they were found.
struct CheckReport {
    std::vector<std::string> lines;
    int problems = 0;
};

// Reads the configuration and the drop file as the door's start does, for
// the command line's words. Changes no file and ends nothing.
CheckReport run_check(const CheckHost& host);

// A text for the check's lines: printable ASCII as it is, a valid UTF-8
// character (a path's) as it is, any other byte as its code page 437
// glyph in UTF-8, so nothing of a file or a path can drive the terminal.
std::string plain(std::string_view text);

}  // namespace door
