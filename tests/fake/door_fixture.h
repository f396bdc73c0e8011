// A fresh door for each test: a local run, or a remote caller on a line.
#pragma once

#include <cstdint>
#include <vector>

#include "door/door.h"
#include "fake/fake_platform.h"
#include "fake/screen_text.h"
#include "platform/serial.h"
#include "terminal/screen.h"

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
    terminal::scr_view(1, 23);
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

// A door waiting at a prompt with nobody typing: polls, with the inactivity
// check between them as the input line makes it (idle_check false: the
// pause prompt, which makes none), until the door ends the call or for_ms
// have passed. Moments are ms from the start.
struct PromptWait {
    std::vector<int64_t> wakes;    // each end of an idle sleep
    std::vector<int64_t> sent_at;  // each time the door sent the caller something
    bool left = false;             // the door ended the call
};

inline PromptWait wait_at_prompt(int64_t for_ms, bool idle_check = true) {
    PromptWait w;
    const int64_t start = now_ms();
    door::Door.LastActive = door::SECSNOW();
    try {
        while (now_ms() - start < for_ms) {
            // A poll does its work first and then sleeps.
            const int64_t polled = now_ms() - start;
            const int waits = idle_waits();
            size_t bytes = sent().size();
            door::GETKEY();
            if (sent().size() != bytes) w.sent_at.push_back(polled);
            if (idle_waits() != waits) w.wakes.push_back(now_ms() - start);
            bytes = sent().size();
            if (idle_check) door::IDLECHK();
            if (sent().size() != bytes) w.sent_at.push_back(now_ms() - start);
        }
    } catch (const ProgramExit&) {
        w.left = true;
    }
    return w;
}

}  // namespace fake
