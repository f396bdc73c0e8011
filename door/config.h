// The door's configuration: where KESTREL.INI lies, what it says about the
// BBS, its nodes and its COM ports, and the words of the command line that
// choose the file and the node.
#pragma once

#include <array>
#include <map>
#include <string_view>
#include <vector>

#include "terminal/cp437.h"

namespace door {

// What KESTREL.INI says about one node. Only the node the door runs for is
// ever filled; every other node reads as empty.
struct NodeSettings {
    Cp437 DATA;      // path of the node's drop file, as written
    Cp437 COMPORT;   // as written
    Cp437 BAUD;      // as written: a locked speed, or "AUTO"
    Cp437 LOCK;      // in capitals: "LOCKED" fixes the speed
    Cp437 FOSSIL;    // in capitals: "ON" drives the port through a FOSSIL
    Cp437 CTSRTS;    // in capitals: "ON", "OFF" or anything else
    Cp437 LockText;  // LOCK as written, for the sysop's start-up screen
};

// What KESTREL.INI says about one COM port.
struct PortSettings {
    Cp437 IRQ;   // decimal, as written
    Cp437 BASE;  // hexadecimal without prefix (port 1 as written, others in capitals)
};

constexpr int kPortCount = 32;

// A board that may send its callers to this door over rlogin: "BOARD
// <TAG>=<secret>". The tag names the board's own folder of saved games.
struct BoardEntry {
    Cp437 Tag;
    Cp437 Secret;  // never logged or shown
};

// The character set of a node's caller: code page 437, UTF-8, or asked of
// the terminal at the start.
enum class NodeCharset { kCp437, kUtf8, kAuto };

struct KestrelConfig {
    Cp437 DetectSetting;                                   // "detect rip/ansi=": "OFF" stops the terminal test
    std::vector<NodeSettings> NodeTable;                   // nodes 0..NodeCount once "NODES=" was met
    std::array<PortSettings, kPortCount + 1> PortTable{};  // ports 1..32; slot 0 unused
    Cp437 OpenPath;  // the file that was opened: the ALT= path or IniPath, as typed
    // "NODEn DEVICE=" of every node that has one: which host line carries
    // its caller. Read for every node, so a drop file that names another
    // node than the command line still finds its line.
    std::map<int, Cp437> Devices;
    // "NODEn TELNET=" of every node that has one, read as DEVICE= is: "OFF"
    // makes a socket line of the node raw.
    std::map<int, Cp437> Telnet;
    // "NODEn CHARSET=" of every node that has one, read as DEVICE= is.
    std::map<int, Cp437> Charsets;
    // "SYSOP SHELL=ON": F5 opens the sysop's shell. Off unless the sysop
    // turns it on, because a board may run the door on a caller's terminal.
    bool SysopShell = false;
    // "SPY DIR=": where the door offers its local screen to the sysop's
    // spy, one socket a node. Empty: a directory beside the game's.
    Cp437 SpyDir;
    // "SESSION LOG=": the file the sysop's session log is appended to.
    // Empty: no session log.
    Cp437 SessionLog;
    // "INACTIVITY=": minutes a silent caller is given before being sent
    // back; five unless the file says otherwise.
    int InactivityMinutes = 5;
    // "BOARD <TAG>=<secret>" lines, in the order of the file.
    std::vector<BoardEntry> Boards;
    // Each BOARD line the door cannot take, said without its secret
    // ("line 7: BOARD b@d: ..."); a run that serves boards stops on it.
    std::vector<Cp437> BoardProblems;
    // "RLOGIN MINUTES=": how long a call that came over rlogin may last.
    int RloginMinutes = 60;
    Cp437 RloginBoard;       // the tag of the board this call came from; empty for a board's own door
    Cp437 RloginPeer;        // where the connection came from, as the log says it
    bool Loaded = false;     // the file has been read
    Cp437 Line;              // the DEVICE chosen for the run so far: the caller's line
    bool LineTelnet = true;  // and whether a socket there speaks telnet
    NodeCharset LineCharset = NodeCharset::kCp437;  // and the caller's character set
};

// The one configuration of the run.
extern KestrelConfig Config;

// The value of key in one configuration line: the rest of the line after
// the key (found without regard to case), its case kept, trailing blanks
// removed, cut before a CR. value stays as it was when the key is missing or
// the line is a remark (longer than three characters and starting "REM").
void INIVALUE(std::string_view line, std::string_view key, Cp437& value);

// The settings of a node or a port; empty outside the tables.
NodeSettings node_settings(int node);
// The node's DEVICE setting; empty when it has none.
Cp437 node_device(int node);
// Whether a socket line of the node speaks telnet: yes unless TELNET=OFF.
bool node_telnet(int node);
// The node's CHARSET: "UTF8" (or "UTF-8"), "AUTO", else code page 437, which
// is also what a node without one gets.
NodeCharset node_charset(int node);
PortSettings port_settings(int port);

// Takes IniPath from the environment variable KESTREL; ends the program with
// a message when it is not set and the command line names no INI= file.
void read_environment();
// INI= and ALT= on the command line, HomeDir and NodeNum; ends the program
// with a message when the file to open cannot be opened.
void find_config();
// One pass through the file: the BBS, the node being configured and the
// port table.
void read_config();
// Ends the program with a message when the file named no BBS.
void check_bbs_name();
// The KESTREL.INI whose directory holds the door's own files: $KESTREL,
// else the file INI= named.
Cp437 files_ini();
// PLUMHALL beside it, as the host names it: the game's directory, where
// the saves (and a server's nodes' locks) are kept.
Cp437 game_root();

// Why a start ended, for the sysop: it stays on the sysop's terminal after
// the run, goes to ERROR.LOG as one line in every run, and to standard
// error where that is not the caller's. The caller is told one short line
// on his line where it is named, or on standard output in a run without a
// sysop's terminal, and it stays a moment to be read.
void startup_failure(const Cp437& message);
// A text for a log: each control byte as its glyph in UTF-8, every other
// byte as it is, so a path can neither forge a record nor drive the
// terminal the log is read on.
Cp437 harmless(std::string_view text);
// Appends one line to ERROR.LOG: the date and time, the door and node, and
// the message. A log that cannot be written is noted for the sysop's
// terminal.
void error_log_line(const Cp437& message);
// Appends a record to ERROR.LOG in the current directory or, where that
// cannot be written, beside KESTREL.INI; returns the path it went to.
// Throws RunError when neither can be written.
std::string error_log_append(std::string_view record);
// ERROR.LOG beside KESTREL.INI; empty before the configuration is known.
std::string error_log_path();
// The pause that lets the sysop read a start-up message; a run without a
// sysop's terminal has nobody to wait for.
void startup_pause();
// Ends the start: the BBS gets exit code 0.
[[noreturn]] void end_start();

}  // namespace door
