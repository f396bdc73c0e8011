// SFDOORS.DAT, CHAIN.TXT, DORINFOn.DEF and CALLINFO.BBS.
#include <algorithm>
#include <array>
#include <cstdint>

#include "door/door.h"
#include "door/dropfile.h"
#include "door/dropfile_text.h"
#include "door/numbers.h"
#include "terminal/screen.h"

namespace door {

using namespace drop;

int16_t RDSFDOOR(std::string_view path) {
    Door.LocalMode = 0;
    std::optional<Cp437> data = read_drop(path);
    if (!data) return 1;
    Door.PageLength = 23;
    // A file that ends early keeps the lines it has.
    Lines file = lines_of(*data);
    std::string_view line;
    for (int n = 1; n <= 34 && next_line(file, line); ++n) {
        switch (n) {
            case 1: Door.UserRecord = text_number(line); break;
            case 2:
                Door.UserName = line;
                split_name(Door.UserName);
                Door.LastName = capitalised(Door.LastName);
                break;
            case 3: Door.UserPassword = trim_right(line); break;
            case 4: Door.FirstName = line; break;
            case 5:  // connect speed; 0 is a local run
                Door.ConnectBps = text_number32(line);
                if (Door.ConnectBps == 0) Door.LocalMode = 1;
                break;
            case 6: Door.ComPort = text_number(line); break;
            case 7: Door.TimeLimit = text_number(line); break;
            case 8: Door.SecondsLeft = text_number32(line); break;  // line 15 replaces it
            case 9: Door.MainDir = line; break;
            case 10:  // "TRUE", "Y" or a number other than 0: colour
                Door.AnsiInNg = line;
                Door.GraphMode = line == "TRUE" || text_value(line) != 0 || line == "Y" ? 1 : 0;
                break;
            case 11: Door.SecLevel = text_number32(line); break;
            case 12: Door.Uploads = text_number32(line); break;
            case 13: Door.Downloads = text_number32(line); break;
            case 14: Door.TimeLeft = text_number(line); break;
            case 15: Door.SecondsLeft = text_number32(line); break;
            case 16: break;  // a number nothing uses
            case 17: Door.SfLine17 = line; break;
            case 18: Door.SfLine18 = line; break;
            case 19: Door.DteText = line; break;
            case 20:  // a port speed of its own only when line 19 is "FALSE"
                Door.PortBps = Door.DteText == "FALSE" ? text_number32(line) : Door.ConnectBps;
                break;
            case 21: Door.ErrCorrect = line; break;
            case 22: Door.Conferences = line; break;
            case 23: Door.ConfExited = line; break;
            case 24: Door.NodeNum = text_number(line); break;
            case 25: Door.MaxFiles = text_number32(line); break;
            case 26: Door.FilesToday = text_number(line); break;
            case 27: Door.DailyKbMax = text_number32(line); break;
            case 28: Door.TodayKb = text_number32(line); break;
            case 29: Door.UploadKb = text_number32(line); break;
            case 30: Door.DownloadKb = text_number32(line); break;
            case 31: Door.HomePhone = line; break;
            case 32: Door.UserCity = line; break;
            case 33: Door.SfLine33 = text_number(line); break;
            case 34: Door.RipActive = line == "TRUE" ? "RIP" : line == "FALSE" ? "" : Cp437(line); break;
        }
    }
    if (Door.FirstName == "SYSOP" && !Door.SysopName.empty()) Door.FirstName = Cp437(trim_right(Door.SysopName));
    Door.FirstName = capitalised(Door.FirstName);
    Door.ScreenOn = 1;
    return 0;
}

int16_t RDCHAIN(std::string_view path) {
    std::optional<Cp437> data = read_drop(path);
    if (!data) return 1;
    // A file that ends early keeps the lines it has, as SFDOORS.DAT does.
    Lines file = lines_of(*data);
    std::string_view line;
    for (int n = 1; n <= 30 && next_line(file, line); ++n) {
        switch (n) {
            case 1: Door.UserRecord = text_number(line); break;
            case 2: Door.UserAlias = line; break;
            case 3:
                Door.UserName = line;
                split_name(Door.UserName);
                Door.LastName = capitalised(Door.LastName);
                break;
            case 8: Door.LastDate = line; break;
            case 10: Door.PageLength = text_number(line); break;
            case 11: Door.SecLevel = text_number32(line); break;
            case 14: Door.GraphMode = text_number(line); break;  // 1 ANSI
            case 16: {
                // Seconds left, in whole minutes.
                int32_t minutes = round_half_even(text_value(line)) / 60;
                Door.TimeLimit = static_cast<int16_t>(std::clamp<int32_t>(minutes, INT16_MIN, INT16_MAX));
                break;
            }
            case 17: Door.MainDir = line; break;
            case 20:
                Door.ConnectBps = text_number32(line);
                Door.PortBps = Door.ConnectBps;
                break;
            case 21:  // a connect speed of 0 is a local run, whatever the port
                Door.ComPort = Door.ConnectBps == 0 ? int16_t{0} : text_number(line);
                break;
            case 23: Door.SysopName = line; break;
            case 26: Door.UploadKb = text_number32(line); break;
            case 27: Door.Uploads = text_number32(line); break;
            case 28: Door.DownloadKb = text_number32(line); break;
            case 29: Door.Downloads = text_number32(line); break;
            default: break;  // 4 to 7, 9, 12, 13, 15, 18, 19, 22, 24, 25, 30: not used
        }
    }
    if (Door.FirstName == "SYSOP") Door.FirstName = TRIMNUL(Door.SysopName);
    Door.FirstName = capitalised(Door.FirstName);
    Door.LocalMode = Door.ComPort == 0 ? 1 : 0;
    Door.ScreenOn = 1;
    return 0;
}

int16_t RDDORINF(std::string_view path) {
    std::optional<Cp437> data = read_drop(path);
    if (!data) return 1;
    // A file that ends early keeps the lines it has, as SFDOORS.DAT does.
    Lines file = lines_of(*data);
    std::string_view line;
    for (int n = 1; n <= 12 && next_line(file, line); ++n) {
        switch (n) {
            case 1: break;  // the BBS's name
            case 2: Door.SysopName = line; break;
            case 3: Door.SysopName += " " + Cp437(line); break;
            case 4:  // "COM1": the one digit after COM, so COM12 is port 1
                Door.ComPort = line.size() > 3 ? text_number(line.substr(3, 1)) : int16_t{0};
                break;
            case 5:
                // "57600 BAUD,N,8,1", or the speed alone as many BBS programs
                // write it: the number the line begins with either way. 0 is
                // a local run.
                Door.ConnectBps = text_number32(line);
                Door.PortBps = Door.ConnectBps;
                if (Door.ConnectBps == 0) Door.ComPort = 0;
                break;
            case 6: break;  // the caller's own first name
            case 7: Door.FirstName = line; break;
            case 8:  // the full name keeps the file's capitals
                Door.LastName = line;
                Door.UserName = Door.FirstName + " " + Door.LastName;
                break;
            case 9: Door.UserCity = line; break;
            case 10: Door.GraphMode = text_number(line) != 0 ? 1 : 0; break;
            case 11: Door.SecLevel = text_number32(line); break;
            case 12: Door.TimeLimit = text_number(line); break;
        }
    }
    Door.PageLength = 23;
    if (Door.FirstName == "SYSOP") Door.FirstName = TRIMNUL(Door.SysopName);
    Door.FirstName = capitalised(Door.FirstName);
    Door.LastName = capitalised(Door.LastName);
    Door.LocalMode = Door.ComPort == 0 ? 1 : 0;
    Door.ScreenOn = 1;
    return 0;
}

int16_t RDCALLIN(std::string_view path) {
    std::optional<Cp437> data = read_drop(path);
    if (!data) return 1;
    // Lines 1 to 29; missing lines are empty, later ones are read and dropped.
    std::array<Cp437, 30> lines{};
    Lines file = lines_of(*data);
    std::string_view line;
    for (size_t n = 1; next_line(file, line);)
        if (n < lines.size()) lines[n++] = line;
    // Current BBS software writes the longer layout: "LOCAL" or "REMOTE" on
    // line 28, the port as "COMn" on line 29. Read as the short layout, its
    // line 21 would give a port number taken from a date.
    Cp437 line28 = upper(trim_left(trim_right(lines[28])));
    bool long_layout = line28 == "LOCAL" || line28 == "REMOTE";

    Door.UserName = lines[1];
    if (Door.UserName.find(' ') != Cp437::npos) split_name(Door.UserName);
    NAMECASE(Door.FirstName);
    NAMECASE(Door.LastName);
    // 2: a speed code from "0" to "4"; 5 (local) and anything else leave
    // the speed as it was
    constexpr std::array<int32_t, 5> kSpeedCodes = {2400, 300, 1200, 9600, 19200};
    if (lines[2].size() == 1 && lines[2][0] >= '0' && lines[2][0] <= '4')
        Door.ConnectBps = kSpeedCodes[static_cast<size_t>(lines[2][0] - '0')];
    Door.UserCity = lines[3];                      // 3
    Door.SecLevel = text_number32(lines[4]);       // 4
    Door.TimeLimit = text_number(lines[5]);        // 5: minutes left
    Door.GraphMode = lines[6] == "COLOR" ? 1 : 0;  // 6: "COLOR" or "MONO"
    Door.UserPassword = lines[7];                  // 7
    Door.UserRecord = text_number(lines[8]);       // 8
    Door.LastCallTime = lines[11];                 // 11
    if (long_layout) {
        Door.HomePhone = lines[17];               // 17
        Door.LastDate = lines[18].substr(0, 8);   // 18: "mm/dd/yy hh:mm"
        Door.TimesOn = text_number32(lines[22]);  // 22
    } else {
        Door.HomePhone = lines[13];               // 13
        Door.LastDate = lines[14].substr(0, 8);   // 14
        Door.TimesOn = text_number32(lines[18]);  // 18
    }
    Door.TimeLeft = Door.TimeLimit;
    terminal::CLRTOP();
    if (long_layout) {
        if (line28 == "LOCAL") {  // 28
            Door.LocalMode = 1;
            Door.ConnectBps = 0;
        } else {  // 29: "COM1"
            size_t com = upper(lines[29]).find("COM");
            Door.ComPort = text_number(com == Cp437::npos ? std::string_view(lines[29])
                                                          : std::string_view(lines[29]).substr(com + 3));
            Door.LocalMode = 0;
        }
    } else if (lines[21].find("LOCAL") != Cp437::npos) {  // 21
        Door.LocalMode = 1;
        Door.ConnectBps = 0;
    } else {
        Door.ComPort = text_number(lines[21]);
        Door.LocalMode = 0;
    }
    Door.PageLength = 23;
    if (Door.FirstName == "Sysop") Door.SysopName = "Sysop";
    Door.ScreenOn = 1;
    return 0;
}

}  // namespace door
