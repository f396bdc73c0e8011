// KESTREL.INI, the environment variable KESTREL and the command line.
#include "door/config.h"

#include <algorithm>

#include "door/door.h"
#include "door/numbers.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/probes.h"
#include "platform/system.h"

namespace door {

KestrelConfig Config;

namespace {

// The next line of a text: it ends at LF, and a CR before the LF is dropped.
// False at the end of the text.
bool next_line(std::string_view& text, std::string_view& line) {
    if (text.empty()) return false;
    size_t lf = text.find('\n');
    line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
}

// The command line as typed, leading blanks removed; its upper-cased form
// has the same length, so a word found there is found at the same place here.
Cp437 command_line_typed() {
    Cp437 line = platform::command_line();
    line.erase(0, std::min(line.find_first_not_of(' '), line.size()));
    return line;
}

Cp437 up_to_blank(std::string_view text) { return Cp437(text.substr(0, text.find(' '))); }

// Every message here ends the start before any line is open: the local
// screen alone sees it, and the BBS gets exit code 0.
[[noreturn]] void end_start() { platform::exit_program(0); }

}  // namespace

void INIVALUE(std::string_view line, std::string_view key, Cp437& value) {
    if (line.size() > 3 && upper(line.substr(0, 3)) == "REM") return;
    size_t at = upper(line).find(upper(key));
    if (at == Cp437::npos) return;
    value = Cp437(line.substr(at + key.size()));
    value.erase(value.find_last_not_of(' ') + 1);
    size_t cr = value.find('\r');
    if (cr != Cp437::npos) value.erase(cr);
}

NodeSettings node_settings(int node) {
    if (node < 0 || static_cast<size_t>(node) >= Config.NodeTable.size()) return {};
    return Config.NodeTable[static_cast<size_t>(node)];
}

PortSettings port_settings(int port) {
    if (port < 1 || port > kPortCount) return {};
    return Config.PortTable[static_cast<size_t>(port)];
}

void read_environment() {
    // Paths keep their case: the host's file system tells KESTREL.INI from
    // kestrel.ini.
    Door.IniPath = platform::env_value("KESTREL");
    if (!Door.IniPath.empty()) return;
    platform::CLRTOP();
    GAPPUTS("\r\n\r\n");
    platform::beep();
    const Cp437 message = "KESTREL Environment Variable Not Found! Check SET KESTREL Statement.";
    GAPPUTS(message + "\r\n");
    platform::console_exit_note(message);
    GAPPUTS("\r\n");
    WAITSECS(3);
    end_start();
}

void find_config() {
    // Words are found in the upper-cased command line; the paths after them
    // are taken as they were typed.
    Cp437 typed = command_line_typed();
    Cp437 caps = upper(typed);
    size_t ini = caps.find("INI=");
    if (ini != Cp437::npos) Door.IniPath = up_to_blank(std::string_view(typed).substr(ini + 4));
    if (!Door.IniPath.empty()) {
        size_t sep = Door.IniPath.find_last_of("\\/");
        Door.HomeDir = sep == Cp437::npos ? Cp437() : Door.IniPath.substr(0, sep + 1);
    }
    // ALT= names another file to read; IniPath and HomeDir stay those of the
    // main file.
    Cp437 alt;
    INIVALUE(typed, "ALT=", alt);
    Config.OpenPath = alt.empty() ? Door.IniPath : up_to_blank(alt);
    if (NOFILE(platform::find_file(Config.OpenPath)) == 1) {
        platform::CLRTOP();
        platform::beep();
        const Cp437 message = (Config.OpenPath.empty() ? Cp437("KESTREL.INI") : Config.OpenPath) + " not found!";
        GAPPUTS(message + "\r\n");
        platform::console_exit_note(message);
        GAPPUTS("\r\n");
        GAPPUTS("Please run KESTRSET.EXE to create a KESTREL.INI file.\r\n");
        WAITSECS(3);
        GAPPUTS("\r\n");
        end_start();
    }
    size_t node = caps.find("NODE=");
    Door.NodeNum = node == Cp437::npos ? int16_t{1} : text_number(std::string_view(caps).substr(node + 5));
}

void read_config() {
    // The file is read whole; one that vanished since it was found reads as
    // empty, and the missing BBS name then ends the start.
    Cp437 data = platform::read_file(platform::find_file(Config.OpenPath)).value_or(Cp437());
    std::string_view rest = data;
    std::string_view line;
    Cp437 bbs_data, nodes;
    const Cp437 n = num_bare(Door.NodeNum);
    while (next_line(rest, line)) {
        INIVALUE(line, "BBS NAME=", Door.BbsName);
        // A BBS set up for local runs stays one, whatever follows.
        if (Door.BbsType != "LOCAL") INIVALUE(line, "BBS TYPE=", Door.BbsType);
        // The drop file read is the one the node names; this key changes nothing.
        INIVALUE(line, "BBS DATA=", bbs_data);
        bool had_nodes = !nodes.empty();
        INIVALUE(line, "NODES=", nodes);
        INIVALUE(line, "detect rip/ansi=", Config.DetectSetting);
        // Only the first NODES= line counts; the node keys before it have
        // no table to go into.
        if (!had_nodes && !nodes.empty()) {
            Door.NodeCount = text_number(nodes);
            Config.NodeTable.assign(static_cast<size_t>(std::max<int>(Door.NodeCount + 1, 0)), NodeSettings{});
        }
        // Only the node the door runs for is configured. "NODE1=" is not
        // found in "NODE1 COMPORT=" nor in "NODE11=".
        if (Door.NodeCount != 0 && Door.NodeNum >= 0 && Door.NodeNum <= Door.NodeCount) {
            NodeSettings& node = Config.NodeTable[static_cast<size_t>(Door.NodeNum)];
            INIVALUE(line, "NODE" + n + "=", node.DATA);
            INIVALUE(line, "NODE" + n + " COMPORT=", node.COMPORT);
            INIVALUE(line, "NODE" + n + " BAUD=", node.BAUD);
            INIVALUE(line, "NODE" + n + " LOCK=", node.LockText);
            node.LOCK = upper(node.LockText);
            INIVALUE(line, "NODE" + n + " FOSSIL=", node.FOSSIL);
            node.FOSSIL = upper(node.FOSSIL);
            INIVALUE(line, "NODE" + n + " CTS/RTS=", node.CTSRTS);
            node.CTSRTS = upper(node.CTSRTS);
        }
        // The port table: two lines a port, IRQ then BASE, from port 1 on.
        // It goes on while the IRQ lines carry "comport" in small letters,
        // and nothing after it is read.
        if (line.find("comport1") != std::string_view::npos) {
            INIVALUE(line, "COMPORT1 IRQ=", Config.PortTable[1].IRQ);
            if (next_line(rest, line)) INIVALUE(line, "COMPORT1 BASE=", Config.PortTable[1].BASE);
            for (int p = 2; p <= kPortCount; ++p) {
                if (!next_line(rest, line) || line.find("comport") == std::string_view::npos) break;
                PortSettings& port = Config.PortTable[static_cast<size_t>(p)];
                INIVALUE(line, "COMPORT" + num_bare(p) + " IRQ=", port.IRQ);
                if (!next_line(rest, line)) break;
                INIVALUE(line, "COMPORT" + num_bare(p) + " BASE=", port.BASE);
                port.BASE = upper(port.BASE);
            }
            break;
        }
    }
}

void check_bbs_name() {
    if (!Door.BbsName.empty()) return;
    platform::CLRTOP();
    platform::beep();
    const Cp437 message = "BBS Name Not found! Please use KESTRSET.EXE to set up your system!";
    GAPPUTS(message + "\r\n");
    platform::console_exit_note(message);
    WAITSECS(3);
    end_start();
}

}  // namespace door
