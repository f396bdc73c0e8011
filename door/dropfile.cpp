// The drop-file readers' shared rules, and DOOR.SYS.
#include "door/dropfile.h"

#include <algorithm>

#include "door/config.h"
#include "door/door.h"
#include "door/dropfile_text.h"
#include "door/numbers.h"
#include "platform/files.h"

namespace door {

namespace drop {

std::optional<Cp437> read_drop(std::string_view path) {
    std::string found = platform::find_file(path);
    if (NOFILE(found) == 1) return std::nullopt;
    return platform::read_file(found);
}

Cp437 dir_of(std::string_view path) {
    size_t sep = path.find_last_of("\\/");
    return sep == std::string_view::npos ? Cp437() : Cp437(path.substr(0, sep));
}

Cp437 beside(std::string_view dir, std::string_view name) {
    if (dir.empty()) return Cp437(name);
    Cp437 path(dir);
    if (path.back() != '\\' && path.back() != '/') path += '/';
    return path + Cp437(name);
}

Lines lines_of(std::string_view data) { return Lines{data.substr(0, data.find('\x1a'))}; }

bool next_line(Lines& file, std::string_view& line) {
    if (file.rest.empty()) return false;
    size_t lf = file.rest.find('\n');
    line = file.rest.substr(0, lf);
    file.rest.remove_prefix(lf == std::string_view::npos ? file.rest.size() : lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = line.substr(0, line.find('\0'));
    return true;
}

std::string_view trim_left(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    return text;
}

std::string_view trim_right(std::string_view text) {
    size_t last = text.find_last_not_of(' ');
    return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

Cp437 capitalised(std::string_view text) {
    Cp437 out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 32);
    return out;
}

void split_name(std::string_view name) {
    size_t blank = name.find(' ');
    Door.FirstName = Cp437(name.substr(0, blank));
    if (blank != std::string_view::npos) Door.LastName = Cp437(name.substr(blank + 1));
}

}  // namespace drop

using namespace drop;

namespace {

// The lines every DOOR.SYS has, the short one of older BBS software too:
// the line, the caller, his time and his terminal.
void doorsys_first_lines(int n, std::string_view line) {
    switch (n) {
        case 1: {  // "COM1:"; COM0: is a local run
            std::string_view port = trim_left(line);
            Door.ComPort = port.size() > 3 ? text_number(port.substr(3)) : int16_t{0};
            break;
        }
        case 2: Door.ConnectBps = text_number32(line); break;
        case 3: break;  // data bits: nothing uses them
        case 4:
            Door.NodeNum = text_number(line);
            // Through a FOSSIL the port is the node's configured one.
            if (Door.FossilMode == 1 && Door.ComPort != 0)
                Door.ComPort = text_number(node_settings(Door.NodeNum).COMPORT);
            break;
        case 5:  // "N": the port runs at the connect speed; "Y": leave it alone
            Door.DteText = Cp437(trim_left(line));
            if (Door.DteText.starts_with('N'))
                Door.PortBps = Door.ConnectBps;
            else if (Door.DteText.starts_with('Y'))
                Door.PortBps = 0;
            else
                Door.PortBps = text_number32(Door.DteText);
            break;
        case 6: Door.ScreenOn = trim_left(line).starts_with('Y') ? 1 : 0; break;
        case 7: Door.PrinterOn = line.starts_with('Y') ? 1 : 0; break;
        case 8: Door.PageBell = line.starts_with('Y') ? 1 : 0; break;
        case 9: Door.CallerAlarm = line.starts_with('Y') ? 1 : 0; break;
        case 10:
            Door.UserName = Cp437(trim_left(trim_right(line)));
            split_name(Door.UserName);
            Door.LastName = capitalised(Door.LastName);
            break;
        case 11: Door.UserCity = line; break;
        case 12: Door.HomePhone = line; break;
        case 13: Door.DataPhone = line; break;
        case 14: Door.UserPassword = trim_right(line); break;
        case 15: Door.SecLevel = text_number32(line); break;
        case 16: Door.TimesOn = text_number32(line); break;
        case 17: Door.LastDate = line; break;
        case 18: Door.SecondsLeft = text_number32(line); break;
        case 19: Door.TimeLimit = text_number(line); break;
        case 20:  // "GR" colour, "NG" plain; RIP is colour too
            Door.GraphMode = line.find("GR") != std::string_view::npos ? 1 : 0;
            if (line.find("RIP") != std::string_view::npos) {
                Door.RipActive = line;
                Door.GraphMode = 1;
            }
            break;
        case 21: Door.PageLength = text_number(line); break;
    }
}

// The lines of the 52-line DOOR.SYS: the BBS's bookkeeping. True when the
// line was the download limit, which the short file lacks.
bool doorsys_later_lines(int n, std::string_view line) {
    bool read_max_files = false;
    switch (n) {
        case 22: Door.ExpertMode = line == "Y" ? 1 : 0; break;
        case 23: Door.Conferences = line; break;
        case 24: Door.ConfExited = line; break;
        case 25: Door.SubDate = line; break;
        case 26: Door.UserRecord = text_number(line); break;
        case 27: Door.Protocol = line; break;
        case 28: Door.Uploads = text_number32(line); break;
        case 29: Door.Downloads = text_number32(line); break;
        case 30: Door.TodayKb = text_number32(line); break;
        case 31: Door.DailyKbMax = text_number32(line); break;
        case 32: Door.BirthDate = line; break;
        case 33: Door.MainDir = line; break;
        case 34: Door.GenDir = line; break;
        case 35: Door.SysopName = line; break;
        case 36: Door.UserAlias = line; break;
        case 37: Door.EventTime = line; break;
        case 38: Door.ErrCorrect = line; break;
        case 39: Door.AnsiInNg = line; break;
        case 40: Door.RecLocking = line; break;
        case 41: Door.TextColor = text_number(line); break;
        case 42: Door.TimeCredit = text_number(line); break;
        case 43: Door.ScanDate = line; break;
        case 44: Door.CallTime = line; break;
        case 45: Door.LastCallTime = line; break;
        case 46:
            Door.MaxFiles = text_number32(line);
            read_max_files = true;
            break;
        case 47: Door.FilesToday = text_number(line); break;
        case 48: Door.UploadKb = text_number32(line); break;
        case 49: Door.DownloadKb = text_number32(line); break;
        case 50: Door.UserComment = line; break;
        case 51: Door.DoorsOpened = text_number32(line); break;
        case 52: Door.MsgsLeft = text_number32(line); break;
    }
    return read_max_files;
}

}  // namespace

int16_t RDDOORSY(std::string_view path) {
    RoutineName routine("read.doorsys");
    std::optional<Cp437> data = read_drop(path);
    if (!data) return 1;
    // A short file keeps what it had; every later field stays as it was.
    Lines file = lines_of(*data);
    std::string_view line;
    bool read_max_files = false;
    for (int n = 1; n <= 52 && next_line(file, line); ++n) {
        if (n <= 21)
            doorsys_first_lines(n, line);
        else if (doorsys_later_lines(n, line))
            read_max_files = true;
    }
    // The short DOOR.SYS of older BBS software has no download limit.
    if (!read_max_files) Door.MaxFiles = 99;
    // A GAP system without DUMMYLOK.DAT runs a single node.
    if (Door.BbsType == "GAP" && NOFILE(platform::find_file(beside(Door.MainDir, "DUMMYLOK.DAT"))) == 1)
        Door.NodeCount = 1;
    if (upper(Door.FirstName) == "SYSOP" && !Door.SysopName.empty()) Door.FirstName = Cp437(trim_right(Door.SysopName));
    NAMECASE(Door.FirstName);
    NAMECASE(Door.LastName);
    Door.LocalMode = Door.ComPort == 0 ? 1 : 0;
    // RA keeps the caller's RIP setting at offset 2276 of EXITINFO.BBS; a
    // shorter file says nothing.
    if (Door.BbsType == "RA") {
        std::optional<Cp437> exitinfo = read_drop(beside(dir_of(path), "EXITINFO.BBS"));
        if (exitinfo && exitinfo->size() > 2276 && (*exitinfo)[2276] == 1) Door.RipActive = "RIP";
    }
    return 0;
}

}  // namespace door
