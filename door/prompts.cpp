// The ready-made screens: the clear, the pause prompt and the colour menu.
#include <string_view>

#include "door/door.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "terminal/screen.h"

namespace door {

void CLEARSCR() {
    terminal::CLRTOP();
    if (Door.LocalMode == 1) return;
    if (!Door.RipActive.empty()) {
        // Resets the RIP windows and mouse fields, a text window of 80 x 23.
        platform::COMPUTS("\r\n\f\r\n!|*|1K|w0000270M12|#|#|#\r\n");
    } else if (Door.GraphMode == 0) {
        platform::COMPUTS("\f");
    } else if (Door.GraphMode == 1) {
        // Clears, then homes: xterm-like terminals leave the cursor where it stood.
        platform::COMPUTS("\x1b[0;0m\x1b[2J\x1b[H");
    }
}

void PAUSEKEY() {
    bool fx_off = command_has("FX=OFF");
    if (fx_off || Door.GraphMode == 0 || (Door.LocalMode == 0 && Door.ConnectBps < 9600)) {
        DOORPUTS("}Press ^[{ENTER^]} to Continue : ", 0, 0);
        Cp437 answer = " ";
        DOORGETS(answer);
        return;
    }
    DOORPUTS("}\x1b[25C*//Press *}[ //ANY KEY *}] *//To Continue }", 0, 0);
    platform::COMPURGE();
    Door.LastActive = SECSNOW();
    const std::string_view words = "ANY KEY";
    int pos = 5, step = -1, frames = 0;
    int16_t key = 0;
    bool animate = !fx_off && Door.GraphMode == 1;
    while (key == 0 && frames != 1500) {
        if (animate) {
            pos += step;
            if (pos > 6) step = -1;
            if (pos < 2) step = 1;
            unsigned char lit = static_cast<unsigned char>(words[static_cast<size_t>(pos - 1)]);
            if (lit >= 'A' && lit <= 'Z') lit = static_cast<unsigned char>(lit + 32);
            Cp437 frame = "\x1b[22D//";
            frame += words.substr(0, static_cast<size_t>(pos - 1));
            frame += "*//";
            frame += static_cast<char>(lit);
            frame += "//";
            frame += words.substr(static_cast<size_t>(pos));
            frame += "\x1b[15C";
            DOORPUTS(frame, 0, 0);
            // A key ends the frame: the next screen follows it at once.
            platform::tick_wait_or_key(3);
            ++frames;
        }
        // The frame's own wait paces the animation; the poll must not sleep.
        IdlePollLimit pace(animate ? 0 : kIdleUntilNextSecond);
        key = GETKEY();
    }
    BACKSPC(57);
    COLORPUT("\x1b[0;1;37m");
}

void COLORSEL() {
    CLEARSCR();
    DOORPUTS("//Color Options", 0, 1);
    DOORPUTS("}=============``", 0, 1);
    DOORPUTS("^[{1^]} ANSI Color", 0, 1);
    DOORPUTS("^[{2^]} RIP Graphics", 0, 1);
    DOORPUTS("^[{3^]} ASCII Plain Text``", 0, 1);
    DOORPUTS("//Select }: ", 0, 0);
    Cp437 answer = " ";
    DOORGETS(answer);
    if (answer == "1") {
        Door.RipActive.clear();
        Door.GraphMode = 1;
    } else if (answer == "2") {
        // A local run has no RIP terminal: it gets ANSI. RIP is drawn from
        // code page 437 bytes, whatever the caller's character set was.
        if (Door.LocalMode == 0) {
            Door.RipActive = "ACTIVE";
            platform::com_charset(platform::Charset::kCp437);
        }
        Door.GraphMode = 1;
    } else if (answer == "3") {
        Door.RipActive.clear();
        Door.GraphMode = 0;
    }
}

}  // namespace door
