// DOOR32.SYS, the drop file of today's boards, with the line they hand over.
#include <optional>

#include "door/door.h"
#include "door/dropfile.h"
#include "door/dropfile_text.h"
#include "door/numbers.h"

namespace door {

using namespace drop;

int16_t RDDOOR32(std::string_view path) {
    RoutineName routine("read.door32");
    std::optional<Cp437> data = read_drop(path);
    if (!data) return 1;
    // A file that ends early keeps the lines it has, as SFDOORS.DAT does.
    Lines file = lines_of(*data);
    std::string_view line;
    int16_t comm_type = 0;
    Cp437 handle;
    for (int n = 1; n <= 11 && next_line(file, line); ++n) {
        switch (n) {
            case 1: comm_type = text_number(line); break;  // 0 local, 1 serial, 2 telnet
            case 2: {                                      // the line's descriptor, left open for the door
                std::string_view digits = trim_left(line);
                if (!digits.empty() && digits[0] >= '0' && digits[0] <= '9') handle = num_bare(text_number32(digits));
                break;
            }
            case 3:
                Door.ConnectBps = text_number32(line);
                Door.PortBps = Door.ConnectBps;
                break;
            case 4: break;  // the BBS's name and version
            case 5: Door.UserRecord = text_number(line); break;
            case 6:
                Door.UserName = Cp437(trim_left(trim_right(line)));
                split_name(Door.UserName);
                break;
            case 7: Door.UserAlias = line; break;
            case 8: Door.SecLevel = text_number32(line); break;
            case 9:  // minutes left
                Door.TimeLimit = text_number(line);
                Door.TimeLeft = Door.TimeLimit;
                break;
            case 10:  // 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 the most the terminal can do
                switch (text_number(line)) {
                    case 1:
                    case 2:
                    case 4: Door.GraphMode = 1; break;
                    case 3:
                        Door.GraphMode = 1;
                        Door.RipActive = "RIP";
                        break;
                    default: Door.GraphMode = 0; break;
                }
                break;
            case 11: Door.NodeNum = text_number(line); break;
        }
    }
    // Comm type 0 is a local run. Any other is a caller on a line: the one
    // the handle names for a telnet socket or a serial descriptor, else the
    // node's own.
    Door.ComPort = comm_type == 0 ? int16_t{0} : int16_t{1};
    Door.DropLine.clear();
    if (!handle.empty() && comm_type == 2) Door.DropLine = "SOCKET:" + handle;
    if (!handle.empty() && comm_type == 1) Door.DropLine = "FD:" + handle;
    if (upper(Door.FirstName) == "SYSOP" && !Door.SysopName.empty()) Door.FirstName = Cp437(trim_right(Door.SysopName));
    NAMECASE(Door.FirstName);
    NAMECASE(Door.LastName);
    Door.LocalMode = Door.ComPort == 0 ? 1 : 0;
    Door.PageLength = 23;
    Door.ScreenOn = 1;
    return 0;
}

}  // namespace door
