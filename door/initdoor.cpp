// The door's start: configuration, drop file, local or remote, the line,
// the terminal, the status bar and the sysop's start-up screen.
#include <cstdio>

#include "door/check.h"
#include "door/config.h"
#include "door/door.h"
#include "door/dropfile.h"
#include "door/numbers.h"
#include "door/rlogin.h"
#include "door/session_log.h"
#include "door/spy_door.h"
#include "door/startup_screen.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/probes.h"
#include "platform/serial.h"
#include "platform/system.h"
#include "terminal/screen.h"

namespace door {

namespace {

struct StartState {
    Cp437 DropPath;
    bool DropNamed = false;  // DROP= on the command line names the drop file
    Cp437 DropName;
    int16_t FlowMode = 0;
    float SavedPort = 0;
    platform::ProbeResult probes;
    int16_t DVMajor = 0, DVMinor = 0, WinMajor = 0, WinMinor = 0;
    NodeSettings node;
};

StartState start;

// The text of the default colour of the BBS.
const char* default_colour(int16_t colour) {
    switch (colour) {
        case 1: return "\x1b[0;34m";
        case 2: return "\x1b[0;32m";
        case 3: return "\x1b[0;36m";
        case 4: return "\x1b[0;31m";
        case 5: return "\x1b[0;35m";
        case 6: return "\x1b[0;33m";
        case 7: return "\x1b[0;37m";
        case 9: return "\x1b[0;1;34m";
        case 10: return "\x1b[0;1;32m";
        case 11: return "\x1b[0;1;36m";
        case 12: return "\x1b[0;1;31m";
        case 13: return "\x1b[0;1;35m";
        case 15: return "\x1b[0;1;37m";
        default: return "\x1b[0;1;33m";
    }
}

size_t last_separator(const Cp437& path) { return path.find_last_of("\\/"); }

[[noreturn]] void node_missing() {
    platform::beep();
    const Cp437 missing =
        "Can't find node" + num_text(Door.NodeNum) + ". There are" + num_text(Door.NodeCount) + " nodes in the system.";
    GAPPUTS(Door.CrLf + missing + " Which Node?" + Door.CrLf + "Command Line Format: FILENAME NODE=x" + Door.CrLf);
    GAPPUTS("Change x to the proper node number, 1=Single Node" + Door.CrLf + Door.CrLf);
    startup_failure(missing);
    startup_pause();
    end_start();
}

}  // namespace

// Nodes count from 1: a node 0 has no line of its own.
bool node_known() { return Door.NodeNum >= 1 && Door.NodeNum <= Door.NodeCount; }

// A drop file that names no caller was not written for this call.
bool names_a_caller() {
    const Cp437 name = Door.UserName + Door.FirstName + Door.LastName;
    bool visible = false;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) return false;  // binary, not a name
        visible = visible || u != ' ';
    }
    return visible;
}

std::optional<int16_t> read_drop_kind(const Cp437& name, const Cp437& path) {
    if (name == "DOOR.SYS") return RDDOORSY(path);
    if (name == "SFDOORS.DAT") return RDSFDOOR(path);
    if (name == "CHAIN.TXT") return RDCHAIN(path);
    if (name == "DORINFO") return RDDORINF(path);
    if (name == "PCBOARD.SYS") return RDPCBSYS(path);
    if (name == "CALLINFO.BBS") return RDCALLIN(path);
    if (name == "DOOR32.SYS") return RDDOOR32(path);
    return std::nullopt;
}

Cp437 run_line() {
    Cp437 word = command_value("DEVICE=").value_or("");
    word = word.substr(0, word.find(' '));
    return !word.empty() ? word : !Door.DropLine.empty() ? Door.DropLine : node_device(Door.NodeNum);
}

namespace {

// The four ports every PC had, by number, interrupt line and address.
bool standard_port() {
    struct Standard {
        int16_t port, irq, base;
    };
    constexpr Standard kStandard[] = {{1, 4, 0x3F8}, {2, 3, 0x2F8}, {3, 4, 0x3E8}, {4, 3, 0x2E8}};
    for (const Standard& s : kStandard)
        if (Door.ComPort == s.port && Door.PortIrq == s.irq && Door.PortBase == s.base) return true;
    return false;
}

}  // namespace

int16_t line_port(const NodeSettings& node) {
    if (standard_port()) return Door.ComPort;
    // The driver takes 5 or more as a UART's address; a FOSSIL is given the
    // node's own port number.
    return Door.FossilMode == 0 ? Door.PortBase : text_number(node.COMPORT);
}

DropChoice drop_choice(const NodeSettings& node) {
    DropChoice d;
    Cp437 named = command_value("DROP=").value_or("");
    d.named = !named.empty();
    d.path = d.named ? named : node.DATA;
    size_t sep = last_separator(d.path);
    d.dir = sep == Cp437::npos ? Cp437() : d.path.substr(0, sep);
    d.name = upper(sep == Cp437::npos ? d.path : d.path.substr(sep + 1));
    if (d.name.find("DORINFO") != Cp437::npos) d.name = "DORINFO";
    if (command_has("DATA=PCBOARD.SYS")) {
        d.name = "PCBOARD.SYS";
        d.path = d.dir + (d.dir.empty() ? "" : "/") + "PCBOARD.SYS";
    }
    d.fossil = upper(node.FOSSIL) == "ON" || command_has("FOSSIL");
    return d;
}

namespace {

int16_t read_drop_file() {
    const Cp437& name = start.DropName;
    const Cp437& path = start.DropPath;
    if (std::optional<int16_t> read = read_drop_kind(name, path)) return *read;
    // A file of a kind the door does not read (Synchronet's XTRN.DAT passed
    // as the drop file): its name, and the kinds there are.
    terminal::CLRTOP();
    platform::COMCLOSE();
    const Cp437 message = path + " is no drop file this door reads: it reads " + Cp437(kDropFileKinds) + ".";
    GAPPUTS(message + Door.CrLf);
    GAPPUTS(start.DropNamed ? "Please check DROP=" + path + " on the door's command line."
                            : "Please check KESTREL.INI file statement: node" + num_bare(Door.NodeNum) + "=" + path);
    startup_failure(message);
    end_start();
}

// The caller's line: DEVICE= on the command line for this run (a board
// that offers a new socket each time, such as "TCP:127.0.0.1:{srvPort}"),
// else the one a DOOR32.SYS hands over, else the node's DEVICE=; a socket
// there speaks telnet unless the node says TELNET=OFF. A line named so can
// be told from the sysop's terminal, which the console may then be.
void choose_line() {
    Config.Line = run_line();
    Config.LineTelnet = node_telnet(Door.NodeNum);
    Config.LineCharset = node_charset(Door.NodeNum);
    platform::com_select(Config.Line, Config.LineTelnet);
    platform::com_stall_limit(static_cast<int64_t>(Config.InactivityMinutes) * 60 * 1000);
    if (!Config.Line.empty()) platform::console_decide();
}

// The caller's line of this run is standard input and output.
bool node_line_is_stdio() {
    choose_line();
    return upper(Config.Line) == "STDIO";
}

// A local game is played on the sysop's terminal; a run that has none
// would wait for ever for keys nobody can type.
void need_a_terminal() {
    if (platform::console_present()) return;
    const Cp437 message = "A local game needs the sysop's terminal, and this run has none.";
    startup_failure(message);
    end_start();
}

void open_line() {
    const NodeSettings& node = start.node;
    start.SavedPort = Door.ComPort;
    const int16_t port = line_port(node);
    // Through a FOSSIL the port keeps the node's number on the screens too.
    if (!standard_port() && Door.FossilMode == 1) {
        Door.ComPort = port;
        start.SavedPort = port;
    }
    if (Door.FossilMode == 1 || node.BAUD == "AUTO") Door.PortIrq = 0;
    int32_t speed = node.BAUD == "AUTO" ? 0 : Door.PortBps;
    choose_line();
    if (!platform::COMOPEN(port, Door.PortIrq, 8, 0, 1, speed, start.FlowMode, Door.FossilMode)) {
        // No line to the caller: say so to the sysop and go back to the BBS.
        terminal::CLRTOP();
        platform::beep();
        const Cp437 message = "The serial line cannot be opened: " + platform::COMERROR();
        GAPPUTS(Door.CrLf + message + Door.CrLf + "Please check the node's DEVICE= statement in KESTREL.INI." +
                Door.CrLf);
        startup_failure(message);
        startup_pause();
        end_start();
    }
    platform::console_decide();  // the line is open: its identity is known
    Door.ComPort = static_cast<int16_t>(start.SavedPort);
    // A RIP terminal draws code page 437 whatever the node says; AUTO asks
    // the terminal once it is known to speak ANSI.
    if (Config.LineCharset == NodeCharset::kUtf8 && Door.RipActive.empty())
        platform::com_charset(platform::Charset::kUtf8);
}

}  // namespace

namespace {

// The environment, the platform's probes and KESTREL.INI. Until the
// caller's line is known, a run that is not local cannot know whose
// terminal it has, and takes it for the caller's: a failure meanwhile
// shows him one short line and leaves the whole message to ERROR.LOG and
// standard error. Then the terminals' identities decide; a local run is
// the sysop's.
void read_setup() {
    const bool local_words = !serves_boards() && (command_has("OFFLINE") || command_has("LOCAL"));
    if (!local_words) platform::console_defer();
    read_environment();
    start.probes = platform::probe_dos();
    Door.WinMode = start.probes.WinMode;
    Door.Os2Flag = start.probes.Os2Flag;
    find_config();
    read_config();
    // A server's caller has no line until his connection is answered.
    if (serves_boards()) return;
    if (local_words || Door.BbsType == "LOCAL") {
        platform::console_decide();
        return;
    }
    choose_line();
    // A node of the system without a named line has its caller on a serial
    // port, never on this terminal. An unknown node's line is not known
    // (a board that numbers every connection): its terminal stays the
    // caller's unless the command line names his line.
    if (node_known()) platform::console_decide();
}

// The node and its drop file: DROP= names this run's drop file, as boards
// pass it; the node still gives every other setting.
void find_drop_file() {
    if (!node_known()) node_missing();
    start.node = node_settings(Door.NodeNum);
    const DropChoice drop = drop_choice(start.node);
    start.DropNamed = drop.named;
    start.DropPath = drop.path;
    start.DropName = drop.name;
    Door.DropDir = drop.dir;
    check_bbs_name();
    if (drop.fossil) Door.FossilMode = 1;
}

// The drop file read, or the door goes back to the BBS saying why.
void read_the_call() {
    if (read_drop_file() == 0 && names_a_caller()) return;
    platform::beep();
    const Cp437 message = "Could Not Read " + start.DropPath;
    GAPPUTS(Door.CrLf + Door.CrLf + message + Door.CrLf);
    if (start.DropNamed)
        GAPPUTS("Please check DROP=" + start.DropPath + " on the door's command line." + Door.CrLf);
    else
        GAPPUTS("Please check KESTREL.INI file statement: node" + num_bare(Door.NodeNum) + "=" + start.DropPath +
                Door.CrLf);
    startup_failure(message);
    startup_pause();
    LEAVE(0);
}

// The settings of the node the drop file names, its port, and the texts
// and clock readings of the call.
void take_the_node() {
    start.node = node_settings(Door.NodeNum);
    if (command_has("DETECT")) Door.ComPort = text_number(start.node.COMPORT);
    PortSettings port = port_settings(Door.ComPort);
    Door.PortIrq = text_number(port.IRQ);
    Door.IrqText = port.IRQ;
    Door.PortBase = static_cast<int16_t>(hex_number(port.BASE));
    if (!node_known()) node_missing();

    Door.ExpireText = Door.CrLf + Door.CrLf + "Your time has expired..." + Door.CrLf;
    Door.WarnText = Door.CrLf + "You have less than 5 minutes left!" + Door.CrLf + Door.CrLf;
    Door.WarnState = 0;
    Door.KeepCase = 0;
    Door.NowSecs = Door.StartSecs = SECSNOW();
    platform::DateTime now = platform::local_now();
    char entry[8];
    std::snprintf(entry, sizeof entry, "%02d:%02d", now.hour % 100, now.minute % 100);
    Door.EntryTime = entry;
}

// Local or remote, as the words and the drop file say; true for a local
// run. A board that runs its doors on standard input and output may still
// write a local call's drop file (comm type 0, COM0:): the node's line
// wins and the caller plays on it, never a local game that nobody sees.
bool decide_local() {
    if (Door.LocalMode == 1 && !command_has("LOCAL") && Door.BbsType != "LOCAL" && node_line_is_stdio())
        Door.LocalMode = 0;
    if (command_has("DETECT")) {
        start.node.BAUD = "AUTO";
        Door.TimeLimit = 60;
        Door.PageLength = 23;
        Door.LocalMode = 0;
        return false;
    }
    if (command_has("LOCAL") || Door.BbsType == "LOCAL" || Door.LocalMode == 1) {
        Door.LocalMode = 1;
        platform::console_decide();
        // A local run has its 99 minutes before the status bar's time
        // check runs, or a drop file without a time limit would end it
        // before it began.
        if (command_has("LOCAL")) Door.TimeLimit = Door.TimeLeft = 99;
        return true;
    }
    return false;
}

// A locked port runs at its fixed speed with RTS/CTS; the node's CTS/RTS=
// says ON or OFF over that.
void open_remote_line() {
    if (start.node.LOCK == "LOCKED") {
        Door.PortBps = text_number32(start.node.BAUD);
        start.FlowMode = 2;
    }
    if (start.node.CTSRTS == "ON") start.FlowMode = 2;
    if (start.node.CTSRTS == "OFF") start.FlowMode = 0;
    open_line();
}

void name_multitaskers() {
    platform::NOBREAK();
    platform::DVVER(start.DVMajor, start.DVMinor);
    platform::WINVER(start.WinMajor, start.WinMinor);
    if (Door.Os2Flag != 0)
        Door.TaskTags = "[OS2]";
    else if (start.WinMajor > 0)
        Door.TaskTags = "[WIN]";
    else if (start.DVMajor > 0)
        Door.TaskTags = "[DV]";
    if (start.DVMajor > 0) Door.DvVersion = static_cast<float>(start.DVMajor + start.DVMinor);
}

// A BBS's local run has colour and 99 minutes; the caller's colour comes
// last, before the session log's first line and the carrier's test.
void begin_the_call() {
    if (command_has("LOCAL") || Door.BbsType == "LOCAL") {
        Door.GraphMode = 1;
        Door.TimeLimit = 99;
        Door.TimeLeft = 99;
        if (command_has("COLOR OFF")) Door.GraphMode = 0;
    }
    if (Door.ConnectBps == 0) Door.ConnectBps = Door.PortBps;
    if (command_has("STATUS"))
        startup_screen({start.node, start.SavedPort, start.DropPath, start.DVMajor, start.DVMinor, start.WinMajor,
                        start.WinMinor});
    if (Door.TextColor == 0 || Door.TextColor > 15) Door.TextColor = 15;
    if (Door.GraphMode == 1) GAPPUTS(default_colour(Door.TextColor));
    session_call_start();
    if (Door.LocalMode == 0) {
        platform::COMWATCH(1);
        if (platform::COMLOST() != 0) LOSTCARR();
    }
}

}  // namespace

void INITDOOR() {
    start = StartState{};
    Config = KestrelConfig{};
    RoutineName routine("initialize");
    terminal::scr_view(1, 23);
    Door.CrLf = "\r\n";
    Door.LocalMode = 1;

    read_setup();
    if (serves_boards()) {
        // No drop file: the handshake and the server's settings make the
        // call's record, and the node is the lowest one free.
        rlogin_answer();
        rlogin_take_node();
        take_the_node();
        open_remote_line();
    } else {
        find_drop_file();
        if (command_has("OFFLINE") || Door.BbsType == "LOCAL") {
            Door.LocalMode = 1;
            Door.ComPort = 0;
            Door.BbsType = "LOCAL";
        } else {
            read_the_call();
            take_the_node();
            if (!decide_local()) open_remote_line();
        }
    }

    if (Door.LocalMode == 1) need_a_terminal();
    open_spy();
    if (Door.RipActive.empty() && Door.LocalMode == 0) {
        if (upper(Config.DetectSetting) != "OFF")
            DETECT();
        else
            detect_charset();
    }
    STATUS(0);
    name_multitaskers();
    begin_the_call();
}

}  // namespace door
