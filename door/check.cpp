// "plumhall check": the door's start told line by line, nothing done.
#include "door/check.h"

#include "door/door.h"
#include "door/dropfile.h"
#include "door/numbers.h"
#include "door/session_log.h"
#include "door/spy_door.h"
#include "platform/files.h"
#include "platform/system.h"

namespace door {

std::string plain(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A whole UTF-8 character of two to four bytes, never a control of
        // its own (U+0080 to U+009F) nor a surrogate or an overlong form.
        size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        char32_t cp = n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        bool whole = n != 0 && i + n <= text.size();
        for (size_t k = 1; whole && k < n; ++k) {
            const unsigned char more = static_cast<unsigned char>(text[i + k]);
            whole = (more & 0xC0) == 0x80;
            cp = (cp << 6) | (more & 0x3F);
        }
        whole = whole && cp >= 0xA0 && (n != 3 || cp >= 0x800) && (n != 4 || (cp >= 0x10000 && cp <= 0x10FFFF)) &&
                !(cp >= 0xD800 && cp <= 0xDFFF);
        if (whole) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        terminal::append_utf8(out, terminal::cp437_to_unicode(c));
        ++i;
    }
    return out;
}

namespace {

class Report {
public:
    explicit Report(CheckReport& out) : out_(out) {}
    // "item: text"; the text is the check's own, its outside parts made
    // plain where they were put in.
    void item(std::string_view name, std::string_view text) {
        out_.lines.push_back(std::string(name) + ": " + std::string(text));
    }
    // What is wrong, and on the next line how to mend it.
    void problem(std::string_view what, std::string_view mend) {
        item("problem", what);
        item("mend", mend);
        ++out_.problems;
    }
    void note(std::string_view text) { item("note", text); }

private:
    CheckReport& out_;
};

std::string node_word(int node) { return "NODE" + std::to_string(node); }

// The boards that may send callers over rlogin, by their tags: a secret
// is never shown.
void check_boards(Report& r) {
    if (Config.Boards.empty() && Config.BoardProblems.empty() && !serves_boards()) return;
    std::string tags;
    for (const BoardEntry& board : Config.Boards) tags += (tags.empty() ? "" : ", ") + plain(board.Tag);
    if (!Config.Boards.empty())
        r.item("boards", tags + " (over rlogin, " + std::to_string(Config.RloginMinutes) + " minutes a call)");
    for (const Cp437& problem : Config.BoardProblems)
        r.problem(plain(problem),
                  "give each BOARD line a tag of letters, digits, '-' and '_', then '=' and its secret");
    if (Config.Boards.empty() && serves_boards())
        r.problem("RLOGIN serves boards, and the configuration lists none: every connection is refused",
                  "add a line BOARD <TAG>=<secret> for each board that sends callers");
}

// The configuration: found, read and taken as the door takes it. False
// when the door would stop before it has one.
bool check_config(Report& r) {
    if (!config_named()) {
        r.problem("no configuration: KESTREL is not set and the command line has no INI=path",
                  "add INI=/path/to/KESTREL.INI to the door's command line on the board, or set KESTREL to that path "
                  "in the board's environment");
        return false;
    }
    const bool from_env = !Door.IniPath.empty() && !command_value("INI=");
    locate_config();
    const std::string found = platform::find_file(Config.OpenPath);
    const std::string from = command_value("ALT=").value_or("").empty() ? (from_env ? "KESTREL" : "INI=") : "ALT=";
    if (NOFILE(found) == 1) {
        r.item("configuration", plain(found) + " (from " + from + ")");
        r.problem(plain(found) + " cannot be opened: it is missing, unreadable for this user, or a directory",
                  "make it (copy an example's KESTREL.INI) or correct " + from + " to the file's full path");
        return false;
    }
    int err = 0;
    const std::optional<std::string> text = platform::read_file(found, &err);
    if (!text) {
        r.item("configuration", plain(found) + " (from " + from + ")");
        r.problem(plain(found) + " cannot be read: " + read_failure(err) + ".",
                  "make it a regular text file of KESTREL.INI's keys");
        return false;
    }
    Door.NodeNum = command_node();
    read_config_text(*text);
    r.item("configuration", plain(found) + " (read; from " + from + ")");
    if (Door.BbsName.empty())
        r.problem("the configuration names no board: it has no BBS NAME= line", "add BBS NAME=Your Board's Name");
    else
        r.item("board", plain(Door.BbsName) + (Door.BbsType.empty() ? "" : ", BBS TYPE=" + plain(Door.BbsType)));
    // A value out of range keeps the five minutes, whatever the sysop meant.
    const Cp437 inactivity = own_setting(*text, "INACTIVITY=");
    const int32_t minutes = text_number32(inactivity);
    if (!inactivity.empty() && (minutes < 1 || minutes > 1440))
        r.problem("INACTIVITY=" + plain(inactivity) + " is not 1 to 1440 minutes: a silent caller gets 5",
                  "set INACTIVITY= to a number of minutes from 1 to 1440, or remove the line for 5");
    check_boards(r);
    return true;
}

bool check_node(Report& r, int node) {
    if (node >= 1 && node <= Door.NodeCount) {
        r.item("node", std::to_string(node) + " (one of NODES=" + std::to_string(Door.NodeCount) + ")");
        return true;
    }
    const std::string count = Door.NodeCount == 0 ? std::string("the configuration has no NODES= line")
                                                  : "NODES=" + std::to_string(Door.NodeCount);
    r.problem("node " + std::to_string(node) + " is not one of the board's nodes: " + count,
              "give the door NODE=n for one of nodes 1 to NODES=, or raise NODES= to the board's number of nodes");
    return false;
}

std::string terminal_text() {
    if (!Door.RipActive.empty()) return "RIP";
    return Door.GraphMode != 0 ? "ANSI" : "plain text";
}

std::string caller_text() {
    Cp437 name =
        Door.UserName.empty() ? Door.FirstName + (Door.LastName.empty() ? "" : " " + Door.LastName) : Door.UserName;
    NAMECASE(name);
    // A caller's name is code page 437: every byte above 127 is a
    // character of the code page, never part of a UTF-8 one.
    return "caller " + terminal::cp437_glyphs(name.substr(0, 64)) + ", " + std::to_string(Door.TimeLimit) +
           " minutes, " + terminal_text();
}

// The drop file as the door reads it; false when the door would stop.
bool check_drop(Report& r, int node) {
    const DropChoice drop = drop_choice(node_settings(node));
    if (drop.fossil) Door.FossilMode = 1;
    const std::string where = drop.named ? "DROP= on the command line" : node_word(node) + "= in the configuration";
    if (drop.path.empty()) {
        r.problem("node " + std::to_string(node) + " has no drop file: the configuration has no " + node_word(node) +
                      "= line and the command line no DROP=",
                  "add " + node_word(node) + "=/path/to/DOOR.SYS, or have the board pass DROP=path");
        return false;
    }
    const std::string found = platform::find_file(drop.path);
    const std::optional<int16_t> read = read_drop_kind(drop.name, drop.path);
    if (!read) {
        r.problem(plain(drop.path) + " is no drop file this door reads: it reads " + std::string(kDropFileKinds),
                  "name the drop file the board writes in " + where);
        return false;
    }
    if (*read != 0) {
        r.problem("the drop file " + plain(found) + " cannot be read (from " + where + ")",
                  "correct " + where +
                      "; the board writes the file for each call, so check while a caller is on, "
                      "or with DROP= naming a copy of one");
        return false;
    }
    if (!names_a_caller()) {
        r.problem("the drop file " + plain(found) + " names no caller",
                  "give the door the drop file of a call, as " + drop.name + " the board writes it");
        return false;
    }
    r.item("drop file", plain(found) + " (" + drop.name + "): " + caller_text());
    if (Door.NodeNum != node && node_known())
        r.note("the drop file names node " + std::to_string(Door.NodeNum) + ": the door takes that node's settings");
    if (!node_known()) {
        r.problem("the drop file names node " + std::to_string(Door.NodeNum) +
                      ", which is not one of the board's nodes (NODES=" + std::to_string(Door.NodeCount) + ")",
                  "raise NODES= to the board's number of nodes");
        return false;
    }
    return true;
}

// The line's words, described as the door would open them.
std::string line_text(const Cp437& line, bool telnet) {
    const Cp437 word = upper(line.substr(0, line.find(':') + 1));
    if (upper(line) == "STDIO") return "STDIO, the caller on standard input and output";
    if (word == "SOCKET:")
        return plain(line) + ", the " + (telnet ? "telnet" : "raw") + " socket the board leaves open as descriptor " +
               plain(line.substr(7));
    if (word == "TCP:") return plain(line) + ", a " + (telnet ? "telnet" : "raw") + " connection the door makes";
    if (word == "FD:")
        return plain(line) + ", the serial port or terminal the board leaves open as descriptor " +
               plain(line.substr(3));
    return plain(line) + ", a serial device or pseudo-terminal";
}

std::string charset_text(int node) {
    switch (node_charset(node)) {
        case NodeCharset::kUtf8: return "UTF-8";
        case NodeCharset::kAuto: return "asked of the terminal (AUTO)";
        case NodeCharset::kCp437: break;
    }
    return "code page 437";
}

// The caller's line, described and never opened: opening a serial port
// raises its modem lines, and a board's socket may not be there now.
// Returns the line's words; false in ok when the door would have none.
Cp437 check_line(Report& r, const CheckHost& host, const NodeSettings& node, bool& ok) {
    ok = true;
    const Cp437 line = run_line();
    const int n = Door.NodeNum;
    Cp437 word = command_value("DEVICE=").value_or("");
    word = word.substr(0, word.find(' '));
    const std::string from = !word.empty()             ? "DEVICE= on the command line"
                             : !Door.DropLine.empty()  ? "the drop file's handle"
                             : !node_device(n).empty() ? node_word(n) + " DEVICE="
                                                       : "no DEVICE=: the node's COM port";
    const std::string chars = "; characters: " + charset_text(n);
    if (!line.empty()) {
        r.item("line", line_text(line, node_telnet(n)) + " (" + from + ")" + chars);
        return line;
    }
    if (command_has("DETECT")) Door.ComPort = text_number(node.COMPORT);
    const PortSettings port = port_settings(Door.ComPort);
    Door.PortIrq = text_number(port.IRQ);
    Door.PortBase = static_cast<int16_t>(hex_number(port.BASE));
    const int16_t handed = line_port(node);
    const std::string device = host.serial_device ? host.serial_device(handed, Door.FossilMode) : "";
    const std::string com = (Door.FossilMode == 1 ? "FOSSIL port " : "COM") + std::to_string(Door.ComPort);
    if (handed == 0 || device.empty()) {
        r.item("line", "none: " + com + " has no serial device (" + from + ")");
        r.problem(
            "node " + std::to_string(n) + "'s caller would have no line: " + com +
                " is not a standard port, and the configuration's comportN table gives it no address",
            "add " + node_word(n) +
                " DEVICE= naming the caller's line (STDIO, a device, SOCKET:n, TCP:host:port, FD:n), or the port's "
                "comport IRQ= and BASE= lines");
        ok = false;
        return line;
    }
    r.item("line", com + " on " + plain(device) + " (" + from + ")" + chars);
    return line;
}

void check_console(Report& r, const CheckHost& host, const Cp437& line, bool local) {
    const ConsoleView view = host.console ? host.console(local ? std::string() : std::string(line)) : ConsoleView{};
    switch (view.kind) {
        case ConsoleView::kTerminal: r.item("console", plain(view.name) + ", the sysop's screen and keys"); return;
        case ConsoleView::kStdio:
            r.item("console", "none, headless: the caller is on standard input and output (plumhall spy " +
                                  std::to_string(Door.NodeNum) + " shows the screen)");
            break;
        case ConsoleView::kCallersTerminal:
            r.item("console", "none, headless: the caller's line is this very terminal");
            break;
        case ConsoleView::kNoTerminal: r.item("console", "none, headless: this run has no controlling terminal"); break;
    }
    if (local)
        r.problem("a local game needs the sysop's terminal, and this run has none",
                  "run the door on the sysop's terminal, or give the node the caller's line in " +
                      node_word(Door.NodeNum) + " DEVICE=");
}

// Settings that undo each other: the door starts, but not as they say.
void check_contradictions(Report& r, const Cp437& line, bool local) {
    const int n = Door.NodeNum;
    const auto charset = Config.Charsets.find(n);
    const Cp437 value = charset == Config.Charsets.end() ? Cp437() : upper(charset->second);
    if (!value.empty() && value != "CP437" && value != "UTF8" && value != "UTF-8" && value != "AUTO")
        r.problem(node_word(n) + " CHARSET=" + plain(charset->second) +
                      " is no character set the door knows: the caller gets code page 437",
                  "set " + node_word(n) + " CHARSET= to CP437, UTF8 or AUTO");
    // AUTO asks a terminal the drop file says speaks ANSI whatever the
    // test; a plain-text one is asked only by the test.
    if (node_charset(n) == NodeCharset::kAuto && upper(Config.DetectSetting) == "OFF" && Door.GraphMode == 0)
        r.problem(node_word(n) +
                      " CHARSET=AUTO asks the caller's terminal, but the drop file says plain text and detect "
                      "rip/ansi=OFF turns the terminal test off: the caller always gets code page 437",
                  "remove detect rip/ansi=OFF, or set " + node_word(n) + " CHARSET= to UTF8 or CP437");
    const Cp437 word = command_value("DEVICE=").value_or("");
    if (!Door.DropLine.empty() && word.empty() && !node_device(n).empty())
        r.problem("the drop file hands over " + plain(Door.DropLine) + ", which the door takes in place of " +
                      node_word(n) + " DEVICE=" + plain(node_device(n)),
                  "remove " + node_word(n) +
                      " DEVICE= (the board hands over the line), or pass DEVICE= on the "
                      "door's command line to choose the line yourself");
    if (Config.SysopShell && !local && upper(line) == "STDIO")
        r.note(
            "SYSOP SHELL=ON, but the caller is on STDIO: there is no console, so F5 opens the shell only from "
            "plumhall spy " +
            std::to_string(n));
}

// A directory the door makes when it is missing: there, and writable as
// a save tries it (a file made and removed again), or its parent is.
void check_dir(Report& r, std::string_view item, const std::string& dir, std::string_view mend) {
    if (platform::dir_exists(dir)) {
        const std::string why = platform::dir_unwritable(dir);
        if (why.empty()) {
            r.item(item, plain(dir) + " (writable)");
            return;
        }
        r.item(item, plain(dir) + " (not writable)");
        r.problem(plain(dir) + " cannot be written by this user (" + plain(why) + ")", mend);
        return;
    }
    if (platform::can_open(dir)) {
        r.item(item, plain(dir) + " (not a directory)");
        r.problem(plain(dir) + " is a file where the door keeps a directory",
                  "move the file away; the door makes the directory at its start");
        return;
    }
    const size_t cut = dir.find_last_of('/');
    const std::string parent = cut == std::string::npos ? "." : cut == 0 ? "/" : dir.substr(0, cut);
    const std::string why = platform::dir_exists(parent) ? platform::dir_unwritable(parent) : "it is missing";
    if (why.empty()) {
        r.item(item, plain(dir) + " (not there yet: the door makes it)");
        return;
    }
    r.item(item, plain(dir) + " (cannot be made)");
    r.problem(
        plain(dir) + " cannot be made: its directory " + plain(parent) + " cannot be written (" + plain(why) + ")",
        mend);
}

void check_files(Report& r, const CheckHost& host) {
    check_dir(r, "game directory", host.game_dir ? host.game_dir() : std::string(),
              "make the directory and give it to the board's user (chown), so the caller's saves can be written");

    const std::string spy = spy_dir_of(files_ini(), Config.SpyDir);
    const std::string unfit = host.spy_dir_unfit ? host.spy_dir_unfit(spy) : "";
    if (!unfit.empty()) {
        r.item("spy directory", plain(spy) + " (refused)");
        r.problem(plain(unfit) + ": the door offers no spy",
                  "give the directory to the board's user with mode 0700 (chown, chmod 700), or name another in "
                  "SPY DIR=");
    } else {
        check_dir(r, "spy directory", spy, "give the board's user a directory for it, or name another in SPY DIR=");
    }

    const std::string log = session_log_path();
    if (log.empty()) {
        r.item("session log", "none (no SESSION LOG= line)");
    } else if (const std::string why = platform::file_unwritable(log); why.empty()) {
        r.item("session log",
               plain(log) + (platform::can_open(log) ? " (writable)" : " (not there yet: the door makes it)"));
    } else {
        r.item("session log", plain(log) + " (not writable)");
        r.problem("the session log " + plain(log) + " cannot be written (" + plain(why) + ")",
                  "give the file, or its directory, to the board's user, or name another in SESSION LOG=");
    }

    // ERROR.LOG goes to the current directory, else beside KESTREL.INI.
    const std::string here = platform::file_unwritable("ERROR.LOG");
    if (here.empty()) {
        r.item("error log", plain(platform::current_dir()) + "/ERROR.LOG (the current directory)");
        return;
    }
    const std::string beside = error_log_path();
    const std::string why = beside.empty() ? here : platform::file_unwritable(beside);
    if (!beside.empty() && why.empty()) {
        r.item("error log", plain(beside) + " (beside KESTREL.INI: the current directory cannot be written)");
        return;
    }
    r.item("error log", "nowhere (not writable)");
    r.problem("ERROR.LOG can be written neither in the current directory (" + plain(here) + ") nor beside KESTREL.INI",
              "give the directory of KESTREL.INI to the board's user, or start the door in a directory it can write");
}

}  // namespace

CheckReport run_check(const CheckHost& host) {
    CheckReport out;
    Report r(out);
    Door = {};
    Config = {};
    // As the door's start begins: a local run until the drop file says more.
    Door.LocalMode = 1;
    Door.CrLf = "\r\n";
    const bool configured = check_config(r);
    if (configured && serves_boards()) {
        // A server's call has no drop file, and its node is the lowest free.
        if (Door.NodeCount >= 1)
            r.item("node", "the lowest free of 1 to " + std::to_string(Door.NodeCount) + " (NODES=) at each call");
        else
            r.problem("the configuration has no NODES= line: a caller over rlogin has no node",
                      "set NODES= to the number of callers the server takes at once");
        r.item("drop file", "none (RLOGIN: the handshake names the caller and the board)");
        r.item("line",
               "the rlogin connection systemd or inetd hands over; characters: code page 437 unless the "
               "node's CHARSET= says otherwise");
        check_files(r, host);
    } else if (configured) {
        const int node = Door.NodeNum;
        if (check_node(r, node)) {
            // A board set up for local runs, and OFFLINE, read no drop file.
            const bool offline = command_has("OFFLINE") || Door.BbsType == "LOCAL";
            bool local = offline, drop_ok = true, line_ok = true;
            if (offline) {
                r.item("drop file", command_has("OFFLINE") ? "none (OFFLINE)" : "none (BBS TYPE=LOCAL)");
            } else {
                drop_ok = check_drop(r, node);
            }
            if (drop_ok) {
                const Cp437 line = run_line();
                // A node whose line is STDIO plays there even when the drop
                // file says the call is local.
                if (!offline && !command_has("DETECT"))
                    local = command_has("LOCAL") || (Door.LocalMode == 1 && upper(line) != "STDIO");
                Cp437 words;
                if (local)
                    r.item("line", "none: a local game on the sysop's terminal");
                else
                    words = check_line(r, host, node_settings(Door.NodeNum), line_ok);
                if (line_ok) check_console(r, host, words, local);
                check_contradictions(r, words, local);
            }
        }
        check_files(r, host);
    }
    r.item("result", out.problems == 0 ? std::string("ok: the door would start and keep its saves")
                                       : std::to_string(out.problems) + (out.problems == 1 ? " problem" : " problems"));
    return out;
}

}  // namespace door
