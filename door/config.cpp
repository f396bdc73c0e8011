// KESTREL.INI, the environment variable KESTREL and the command line.
#include "door/config.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "door/check.h"
#include "door/door.h"
#include "door/numbers.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "platform/serial.h"
#include "platform/system.h"
#include "terminal/screen.h"

namespace door {

KestrelConfig Config;

namespace {

// What the caller is told when the door cannot start.
constexpr std::string_view kCallerNotice = "\r\nSorry, this door cannot start right now. The sysop has been told.\r\n";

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

Cp437 up_to_blank(std::string_view text) { return Cp437(text.substr(0, text.find(' '))); }

// A line that begins with REM, or whose first character after blanks is
// ';' or '#' as in every INI file: "; SYSOP SHELL=ON" is a setting put away.
bool remark(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && (line[first] == ';' || line[first] == '#')) return true;
    return line.size() > 3 && upper(line.substr(0, 3)) == "REM";
}

// The line from its first character after blanks.
std::string_view after_blanks(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

// The keys this door adds to KESTREL.INI count only at the start of their
// line, so "NOSYSOP SHELL=ON" or a note after another key sets nothing.
void own_value(std::string_view line, std::string_view key, Cp437& value) {
    const std::string_view rest = after_blanks(line);
    if (rest.size() < key.size() || upper(rest.substr(0, key.size())) != upper(key)) return;
    INIVALUE(rest, key, value);
}

// "NODEn DEVICE=value", "NODEn TELNET=value" and "NODEn CHARSET=value" at
// the start of a line, for any node n.
void read_line_keys(std::string_view whole) {
    if (remark(whole)) return;
    const std::string_view line = after_blanks(whole);
    const Cp437 caps = upper(line);
    if (caps.compare(0, 4, "NODE") != 0) return;
    constexpr size_t digits = 4;
    size_t end = digits;
    while (end < caps.size() && end - digits < 5 && caps[end] >= '0' && caps[end] <= '9') ++end;
    if (end == digits) return;
    for (std::string_view key : {" DEVICE=", " TELNET=", " CHARSET="}) {
        if (caps.compare(end, key.size(), key) != 0) continue;
        Cp437 value;
        INIVALUE(line, caps.substr(0, end + key.size()), value);
        int node = text_number(caps.substr(digits, end - digits));
        (key == " DEVICE=" ? Config.Devices : key == " TELNET=" ? Config.Telnet : Config.Charsets)[node] = value;
        return;
    }
}

// A board's tag names its folder of saved games: letters, digits, '-'
// and '_' only, so no tag can climb out of the game's directory or name a
// file of the door's own there.
constexpr size_t kTagMax = 32;

bool tag_ok(std::string_view tag) {
    if (tag.empty() || tag.size() > kTagMax) return false;
    for (unsigned char c : tag)
        if (!std::isalnum(c) && c != '-' && c != '_') return false;
    return true;
}

// "BOARD <TAG>=<secret>" at the start of a line: a board that may send
// callers over rlogin. The line is the board's alone: a secret that holds
// "NODES=" or "BBS NAME=" sets nothing else. A line that cannot be taken
// is kept as a problem that names it, never its secret.
bool board_line(std::string_view whole, int number) {
    if (remark(whole)) return false;
    const std::string_view line = after_blanks(whole);
    constexpr std::string_view kKey = "BOARD ";
    if (line.size() < kKey.size() || upper(line.substr(0, kKey.size())) != kKey) return false;
    const std::string_view rest = line.substr(kKey.size());
    const size_t eq = rest.find('=');
    std::string_view tag = rest.substr(0, eq);
    tag.remove_prefix(std::min(tag.find_first_not_of(' '), tag.size()));
    tag = tag.substr(0, tag.find_last_not_of(' ') + 1);
    // The secret as written, without the blanks around it ("BOARD X = s").
    std::string_view secret = eq == std::string_view::npos ? std::string_view() : rest.substr(eq + 1);
    secret.remove_prefix(std::min(secret.find_first_not_of(' '), secret.size()));
    secret = secret.substr(0, secret.find_last_not_of(' ') + 1);
    const Cp437 where = "KESTREL.INI line " + num_bare(number) + ", BOARD " + harmless(tag.substr(0, kTagMax + 8));
    if (!tag_ok(tag))
        Config.BoardProblems.push_back(where + ": a board's tag is 1 to " + num_bare(int32_t{kTagMax}) +
                                       " letters, digits, '-' and '_'");
    else if (secret.empty())
        Config.BoardProblems.push_back(where + ": the board has no secret after its '='");
    else
        Config.Boards.push_back({Cp437(tag), Cp437(secret)});
    return true;
}

Cp437 two_digits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n % 100);
    return text;
}

}  // namespace

// A text from outside (a path on the command line, a drop file's name)
// cannot forge a record or drive the terminal the log is read on: each
// control byte is written as its glyph, in UTF-8 as the session log has
// it. Other bytes stay as they are, so a path in UTF-8 reads as itself.
Cp437 harmless(std::string_view text) {
    Cp437 out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F)
            terminal::append_utf8(out, terminal::cp437_to_unicode(c));
        else
            out += static_cast<char>(c);
    }
    return out;
}

void error_log_line(const Cp437& message) {
    platform::DateTime now = platform::local_now();
    Cp437 record = two_digits(now.month) + "-" + two_digits(now.day) + "-" + num_bare(now.year) + " " +
                   two_digits(now.hour) + ":" + two_digits(now.minute) + ":" + two_digits(now.second) + " " +
                   (Door.ProgTitle.empty() ? Cp437("Kestrel door") : Door.ProgTitle) +
                   (Door.NodeNum > 0 ? " node" + num_text(Door.NodeNum) : Cp437()) + ": " + harmless(message) + "\r\n";
    try {
        error_log_append(record);
    } catch (const platform::RunError& failure) {
        // Nowhere else to keep it; the sysop's terminal has the note.
        platform::console_exit_note("ERROR.LOG cannot be written: " + Cp437(failure.what()));
    }
}

std::string error_log_path() {
    const std::string dir = platform::host_path(Door.HomeDir);
    if (dir.empty()) return "";
    return dir + (dir.ends_with('/') ? "" : "/") + "ERROR.LOG";
}

std::string error_log_append(std::string_view record) {
    try {
        platform::append_file("ERROR.LOG", record);
        return "ERROR.LOG";
    } catch (const platform::RunError&) {
        // A board may start its doors where they cannot write (ENiGMA½ in
        // the program's own directory, /usr/bin for the package): the log
        // then goes beside KESTREL.INI, with the door's other files.
        const std::string beside = error_log_path();
        if (beside.empty() || beside == "ERROR.LOG") throw;
        platform::append_file(beside, record);
        return beside;
    }
}

namespace {

// How long the caller's short line stays before the door ends: the board
// redraws its menu at once after a door, and he should read it first.
constexpr int64_t kNoticeMs = 2000;

// The caller hears why nothing comes, on the node's own line. Until a line
// is named, a run without a sysop's terminal can only be taken for a
// caller on standard input and output.
void tell_caller() {
    const Cp437 device = Config.Loaded && !Config.Line.empty() ? Config.Line : Cp437("STDIO");
    platform::com_select(device, Config.LineTelnet);
    int16_t irq = 0;
    if (!platform::COMOPEN(1, irq, 8, 0, 1, 0, 0, 0)) return;
    platform::COMPUTS(kCallerNotice);
    // A caller who hangs up meanwhile ends the wait.
    platform::com_wait_hangup(kNoticeMs);
    platform::COMCLOSE();
}

}  // namespace

Cp437 read_failure(int err) {
    switch (err) {
        case EINVAL: return "it is not a regular file";
        case EFBIG: return "it is larger than " + num_bare(static_cast<int32_t>(platform::kTextFileMax >> 10)) + " KB";
        default: return std::strerror(err);
    }
}

void end_start() { platform::exit_program(0); }

void startup_failure(const Cp437& message) {
    platform::console_exit_note(message);
    error_log_line(message);
    platform::stderr_note(message);
    // Where the caller's line is named he hears it there, whether or not
    // a sysop watches; without a name only a run with no sysop's terminal
    // takes its standard output for his.
    if (!platform::console_present() || (Config.Loaded && !Config.Line.empty())) tell_caller();
}

void startup_pause() {
    if (platform::console_present()) WAITSECS(3);
}

void INIVALUE(std::string_view line, std::string_view key, Cp437& value) {
    if (remark(line)) return;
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

Cp437 node_device(int node) {
    auto it = Config.Devices.find(node);
    return it == Config.Devices.end() ? Cp437() : it->second;
}

bool node_telnet(int node) {
    auto it = Config.Telnet.find(node);
    return it == Config.Telnet.end() || upper(it->second) != "OFF";
}

NodeCharset node_charset(int node) {
    auto it = Config.Charsets.find(node);
    if (it == Config.Charsets.end()) return NodeCharset::kCp437;
    const Cp437 value = upper(it->second);
    if (value == "UTF8" || value == "UTF-8") return NodeCharset::kUtf8;
    if (value == "AUTO") return NodeCharset::kAuto;
    return NodeCharset::kCp437;
}

PortSettings port_settings(int port) {
    if (port < 1 || port > kPortCount) return {};
    return Config.PortTable[static_cast<size_t>(port)];
}

bool config_named() {
    // Paths keep their case: the host's file system tells KESTREL.INI from
    // kestrel.ini.
    Door.IniPath = platform::env_value("KESTREL");
    if (!Door.IniPath.empty()) return true;
    // INI= alone names the file as well as the variable does.
    return !up_to_blank(command_value("INI=").value_or("")).empty();
}

Cp437 files_ini() {
    Cp437 ini = platform::env_value("KESTREL");
    return ini.empty() ? Door.IniPath : ini;
}

Cp437 game_root() {
    const Cp437 ini = files_ini();
    const size_t cut = ini.find_last_of("\\/");
    return platform::host_path(cut == Cp437::npos ? Cp437() : ini.substr(0, cut + 1)) + "PLUMHALL";
}

void read_environment() {
    if (config_named()) return;
    terminal::CLRTOP();
    GAPPUTS("\r\n\r\n");
    platform::beep();
    const Cp437 message = "KESTREL Environment Variable Not Found! Check SET KESTREL Statement.";
    GAPPUTS(message + "\r\n");
    startup_failure(message);
    GAPPUTS("\r\n");
    startup_pause();
    end_start();
}

void locate_config() {
    // The words are whole words of the command line; the paths after them
    // are taken as they were typed.
    if (std::optional<Cp437> ini = command_value("INI=")) Door.IniPath = up_to_blank(*ini);
    if (!Door.IniPath.empty()) {
        size_t sep = Door.IniPath.find_last_of("\\/");
        Door.HomeDir = sep == Cp437::npos ? Cp437() : Door.IniPath.substr(0, sep + 1);
    }
    // ALT= names another file to read; IniPath and HomeDir stay those of the
    // main file.
    Cp437 alt = command_value("ALT=").value_or("");
    Config.OpenPath = alt.empty() ? Door.IniPath : alt;
}

int16_t command_node() {
    std::optional<Cp437> node = command_value("NODE=");
    return node ? text_number(*node) : int16_t{1};
}

void find_config() {
    locate_config();
    if (NOFILE(platform::find_file(Config.OpenPath)) == 1) {
        terminal::CLRTOP();
        platform::beep();
        const Cp437 message = (Config.OpenPath.empty() ? Cp437("KESTREL.INI") : Config.OpenPath) + " not found!";
        GAPPUTS(message + "\r\n");
        startup_failure(message);
        GAPPUTS("\r\n");
        GAPPUTS("Please run KESTRSET.EXE to create a KESTREL.INI file.\r\n");
        startup_pause();
        GAPPUTS("\r\n");
        end_start();
    }
    Door.NodeNum = command_node();
}

namespace {

// What the lines of KESTREL.INI give, before it is settled in Config.
struct IniValues {
    Cp437 bbs_data, nodes, shell, inactivity, rlogin_minutes;
    NodeSettings node;
    Cp437 n = num_bare(Door.NodeNum);  // the node's number in its keys
};

// The file is read whole, once. A file that is not what it claims (a
// FIFO, a device, a huge file) ends the start with why. One that vanished
// since it was found reads as empty, and the missing BBS name then ends
// the start.
Cp437 read_ini_file() {
    int err = 0;
    std::optional<std::string> file = platform::read_file(platform::find_file(Config.OpenPath), &err);
    if (!file && err != ENOENT) {
        terminal::CLRTOP();
        platform::beep();
        const Cp437 message = Config.OpenPath + " cannot be read: " + read_failure(err) + ".";
        GAPPUTS(message + "\r\n");
        startup_failure(message);
        startup_pause();
        end_start();
    }
    return file.value_or(Cp437());
}

// The keys of one line outside the port table.
void read_ini_line(std::string_view line, IniValues& v) {
    INIVALUE(line, "BBS NAME=", Door.BbsName);
    // A BBS set up for local runs stays one, whatever follows.
    if (Door.BbsType != "LOCAL") INIVALUE(line, "BBS TYPE=", Door.BbsType);
    // The drop file read is the one the node names; this key changes nothing.
    INIVALUE(line, "BBS DATA=", v.bbs_data);
    // Only the first NODES= line counts.
    if (v.nodes.empty()) {
        INIVALUE(line, "NODES=", v.nodes);
        if (!v.nodes.empty()) Door.NodeCount = text_number(v.nodes);
    }
    INIVALUE(line, "detect rip/ansi=", Config.DetectSetting);
    own_value(line, "SYSOP SHELL=", v.shell);
    own_value(line, "SPY DIR=", Config.SpyDir);
    own_value(line, "SESSION LOG=", Config.SessionLog);
    own_value(line, "INACTIVITY=", v.inactivity);
    own_value(line, "RLOGIN MINUTES=", v.rlogin_minutes);
    // "NODE1=" is not found in "NODE1 COMPORT=" nor in "NODE11=".
    INIVALUE(line, "NODE" + v.n + "=", v.node.DATA);
    INIVALUE(line, "NODE" + v.n + " COMPORT=", v.node.COMPORT);
    INIVALUE(line, "NODE" + v.n + " BAUD=", v.node.BAUD);
    INIVALUE(line, "NODE" + v.n + " LOCK=", v.node.LockText);
    INIVALUE(line, "NODE" + v.n + " FOSSIL=", v.node.FOSSIL);
    INIVALUE(line, "NODE" + v.n + " CTS/RTS=", v.node.CTSRTS);
    read_line_keys(line);
}

// Only the node the door runs for is configured, and only when it is one
// of the system's nodes.
void settle_config(IniValues& v) {
    Config.SysopShell = upper(v.shell) == "ON";
    if (!v.inactivity.empty()) {
        int32_t minutes = text_number32(v.inactivity);
        if (minutes >= 1 && minutes <= 1440) Config.InactivityMinutes = static_cast<int>(minutes);
    }
    if (!v.rlogin_minutes.empty()) {
        int32_t minutes = text_number32(v.rlogin_minutes);
        if (minutes >= 1 && minutes <= 1440) Config.RloginMinutes = static_cast<int>(minutes);
    }
    Config.Loaded = true;
    Config.NodeTable.assign(static_cast<size_t>(std::max<int>(Door.NodeCount + 1, 0)), NodeSettings{});
    if (Door.NodeNum >= 0 && Door.NodeNum <= Door.NodeCount && Door.NodeCount != 0) {
        v.node.LOCK = upper(v.node.LockText);
        v.node.FOSSIL = upper(v.node.FOSSIL);
        v.node.CTSRTS = upper(v.node.CTSRTS);
        Config.NodeTable[static_cast<size_t>(Door.NodeNum)] = v.node;
    }
}

}  // namespace

void read_config() { read_config_text(read_ini_file()); }

void read_config_text(std::string_view data) {
    std::string_view rest = data;
    std::string_view line;
    IniValues values;
    bool in_port_table = false, had_port_table = false;
    int port = 0, number = 0;
    while (next_line(rest, line)) {
        ++number;
        // The port table: two lines a port, IRQ then BASE, from port 1 on.
        // It goes on while the IRQ lines carry "comport" in small letters;
        // the keys of the lines after it count as anywhere else.
        if (!had_port_table && line.find("comport1") != std::string_view::npos) {
            had_port_table = in_port_table = true;
            port = 1;
        } else if (in_port_table && line.find("comport") == std::string_view::npos) {
            in_port_table = false;
        }
        if (!in_port_table) {
            if (!board_line(line, number)) read_ini_line(line, values);
            continue;
        }
        PortSettings& entry = Config.PortTable[static_cast<size_t>(port)];
        INIVALUE(line, "COMPORT" + num_bare(port) + " IRQ=", entry.IRQ);
        if (next_line(rest, line)) {
            ++number;
            INIVALUE(line, "COMPORT" + num_bare(port) + " BASE=", entry.BASE);
        }
        if (port > 1) entry.BASE = upper(entry.BASE);
        if (++port > kPortCount) in_port_table = false;
    }
    settle_config(values);
}

Cp437 own_setting(std::string_view text, std::string_view key) {
    Cp437 value;
    std::string_view line;
    while (next_line(text, line)) own_value(line, key, value);
    return value;
}

void check_bbs_name() {
    if (!Door.BbsName.empty()) return;
    terminal::CLRTOP();
    platform::beep();
    const Cp437 message = "BBS Name Not found! Please use KESTRSET.EXE to set up your system!";
    GAPPUTS(message + "\r\n");
    startup_failure(message);
    startup_pause();
    end_start();
}

}  // namespace door
