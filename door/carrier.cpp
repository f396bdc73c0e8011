// The caller hung up: release the line, tell the sysop, end the run.
#include "door/door.h"
#include "platform/screen.h"
#include "platform/serial.h"
#include "platform/system.h"

namespace door {

void LOSTCARR() {
    platform::COMCLOSE();
    CARRMSG();
}

void CARRMSG() {
    // The local screen only: the line is already closed.
    platform::CLRTOP();
    platform::scr_write("\n\n");
    platform::scr_color(28, 0);
    platform::scr_write(Cp437(26, ' ') + "*");
    platform::scr_color(15, 0);
    platform::scr_write(" Loss of Carrier Detected ");
    platform::scr_color(28, 0);
    platform::scr_write("*\n");
    platform::scr_color(15, 0);
    platform::exit_program(0);
}

}  // namespace door
