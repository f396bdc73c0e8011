// A fresh door for each test: a local run, or a remote caller on a line.
#pragma once

#include "door/door.h"
#include "fake/fake_platform.h"
#include "fake/screen_text.h"
#include "platform/screen.h"
#include "platform/serial.h"

namespace fake {

inline void fresh_door(bool remote = false) {
    reset();
    door::Door = {};
    door::gapputs_reset();
    door::secsnow_reset();
    door::clockupd_reset();
    door::chat_reset();
    door::Door.CrLf = "\r\n";
    door::Door.TextColor = 15;
    platform::scr_view(1, 23);
    if (remote) {
        int16_t irq = 0;
        platform::COMOPEN(1, irq, 8, 0, 1, 0, 0, 0);
        platform::COMWATCH(1);
        door::Door.LocalMode = 0;
        door::Door.BbsType = "GAP";
        door::Door.ComPort = 1;
        door::Door.TimeLimit = 60;
        door::Door.StartSecs = door::SECSNOW();
    } else {
        door::Door.LocalMode = 1;
        door::Door.BbsType = "LOCAL";
    }
}

// A remote call of limit minutes, its warning texts as the start-up sets them.
inline void timed_call(int16_t limit) {
    fresh_door(true);
    door::Door.TimeLimit = limit;
    door::Door.StartSecs = door::SECSNOW();
    door::Door.ExpireText = "\r\n\r\nYour time has expired...\r\n";
    door::Door.WarnText = "\r\nYou have less than 5 minutes left!\r\n\r\n";
}

}  // namespace fake
