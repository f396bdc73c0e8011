// Asking the caller's terminal whether it speaks RIP or ANSI.
#include "door/door.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "platform/serial.h"

namespace door {

namespace {

constexpr size_t kReplyMax = 80;

int64_t centis_of_day() {
    platform::DateTime t = platform::local_now();
    return ((t.hour * 60 + t.minute) * 60 + t.second) * 100LL + t.centis;
}

// Erases the three characters a terminal without the feature prints.
void erase_query() {
    platform::scr_locate(1, 3);
    BACKSPC(3);
}

}  // namespace

void WAITRPLY(int16_t secs, Cp437& reply) {
    reply.clear();
    const int64_t start = centis_of_day();
    const int64_t limit = secs * 100LL;
    unsigned char last = 0;
    for (;;) {
        int64_t elapsed = centis_of_day() - start;
        if (elapsed < 0) elapsed += 86400LL * 100;  // midnight does not lengthen the wait
        // A caller who hung up sends no answer; the start-up's carrier
        // test follows.
        if (elapsed > limit || last == 13 || platform::COMLOST() != 0) return;
        bool took = false;
        while (platform::COMREADY() != 0) {
            last = static_cast<unsigned char>(platform::COMGETC());
            // An answer is a few bytes; a flood is read and dropped.
            if (reply.size() < kReplyMax) reply += static_cast<char>(last);
            took = true;
            if (last == 13) break;
        }
        if (!took) platform::idle_wait((limit - elapsed) * 10 + 10);
    }
}

void DETECT() {
    if (!Door.RipActive.empty()) return;
    platform::COMPURGE();
    platform::COMPUTS(Door.CrLf + "\x1b[!");
    erase_query();
    WAITRPLY(2, Door.RipActive);
    platform::COMPURGE();
    if (Door.RipActive.find("RIP") != Cp437::npos) Door.GraphMode = 1;
    if (Door.GraphMode == 1) return;
    platform::COMPURGE();
    platform::COMPUTS("\x1b[6n");
    erase_query();
    Cp437 answer;
    WAITRPLY(2, answer);
    if (answer.find('[') != Cp437::npos) Door.GraphMode = 1;
    platform::COMPURGE();
}

}  // namespace door
