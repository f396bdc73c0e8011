// The sysop's keys: the time, the status bar, the chat, the shell, F8.
#include <string_view>

#include "door/config.h"
#include "door/door.h"
#include "door/session_log.h"
#include "platform/system.h"
#include "terminal/screen.h"

namespace door {

namespace {

// F5 with the shell turned off: the sysop reads why on the status bar; the
// caller sees nothing and the call goes on. Columns 75 to 80 keep the
// minutes left and the clock.
void shell_refused() {
    const uint8_t attr = terminal::make_attr(15, 4);  // bright white on red
    auto write_row = [&](int row, std::string_view text) {
        Cp437 field(text);
        field.resize(74, ' ');
        for (size_t i = 0; i < field.size(); ++i)
            terminal::scr_poke(row, static_cast<int>(i) + 1, static_cast<unsigned char>(field[i]), attr);
    };
    write_row(24, " [F5] The sysop's shell is turned off for this door.");
    write_row(25, " SYSOP SHELL=ON in KESTREL.INI turns it on.");
}

void dos_shell() {
    TIMCRED(1);
    DOORPUTS(Door.CrLf + Door.CrLf + Door.SysopName + " Has Exited To Dos, Please Wait ...", 1, 1);
    std::string dir = platform::current_dir();
    platform::run_shell();
    platform::change_dir(dir);
    terminal::CLRALL();
    STATUS(0);
    Door.LastActive = SECSNOW();
    TIMCRED(0);
    DOORPUTS(Door.CrLf + Door.SysopName + " has returned from DOS!", 1, 1);
}

}  // namespace

int16_t SYSOPKEY(int16_t scan) {
    switch (scan) {
        case 27: return kKeyEsc;
        case 59: return kKeyF1;
        case 63:  // F5: only where the sysop turned the shell on
            if (!Config.SysopShell) {
                shell_refused();
                return 0;
            }
            dos_shell();
            return kKeyEnter;
        case 66:  // F8: the caller goes back to the BBS
            call_ending(CallEnd::kSysop);
            COLORPUT("\x1b[0;1;31m");
            DOORPUTS(Door.CrLf + Door.CrLf + "Returning You To The BBS", 1, 1);
            WAITSECS(2);
            LEAVE(0);
        case 68:  // F10; during a chat it has no function
            if (Door.ChatActive == 1) return 0;
            DOCHAT();
            return kKeyEnter;
        case 103: return kKeyCtrlF10;
        case 79:  // End
            STATUS(2);
            return kKeyStatus;
        case 81:  // PgDn
            STATUS(4);
            return kKeyStatus;
        case 72:  // Up
            Door.TimeAdjust = static_cast<int16_t>(Door.TimeAdjust + 5);
            STATUS(0);
            return kKeyStatus;
        case 80:  // Down
            Door.TimeAdjust = static_cast<int16_t>(Door.TimeAdjust - 5);
            STATUS(0);
            return kKeyStatus;
        default: return 0;  // keys without a function do nothing
    }
}

}  // namespace door
