// The caller's time: the limit and its warning, waits, and time not charged.
#include <algorithm>

#include "door/door.h"
#include "door/numbers.h"
#include "door/session_log.h"
#include "platform/clock.h"
#include "platform/serial.h"

namespace door {

namespace {

// When the period that is not charged began (the sysop's shell, a chat).
int32_t credit_start = 0;

}  // namespace

void TIMECHK() {
    if (Door.BbsType == "LOCAL" || Door.ChatActive == 1) return;
    if (Door.LocalMode != 1 && Door.WarnState == 0) Door.WarnState = 1;
    Door.NowSecs = SECSNOW();
    double left = (static_cast<double>(Door.TimeAdjust) + Door.TimeLimit) -
                  static_cast<double>(Door.NowSecs - Door.StartSecs) / 60.0;
    int32_t rounded = round_half_even(left);
    Door.TimeLeft = static_cast<int16_t>(rounded < -32768 ? -32768 : rounded > 32767 ? 32767 : rounded);
    if (Door.TimeLeft <= 0) {
        call_ending(CallEnd::kTimeExpired);
        COLORPUT("\x1b[0;1;31m");
        GAPPUTS(Door.ExpireText);
        COLORPUT("\x1b[0;1;33m");
        LEAVE(0);
    }
    if (Door.TimeLeft <= 5 && Door.WarnState == 1) {
        Door.WarnState = 2;  // once per call
        GAPPUTS(Door.WarnText);
    }
}

std::optional<int32_t> timechk_next_secs() {
    if (Door.BbsType == "LOCAL" || Door.ChatActive == 1) return std::nullopt;
    // With L minutes in all, the minutes left round to 0 (a half to the even
    // 0) once L x 60 - 30 seconds have passed, and to 5 once more than
    // L x 60 - 330 have (5.5 goes to the even 6).
    const int32_t total = (static_cast<int32_t>(Door.TimeAdjust) + Door.TimeLimit) * 60;
    int32_t next = Door.StartSecs + total - 30;
    // The first check of a remote call arms the warning; once given it is gone.
    const bool warning_ahead = Door.WarnState == 1 || (Door.WarnState == 0 && Door.LocalMode != 1);
    if (warning_ahead) next = std::min(next, Door.StartSecs + total - 329);
    return next;
}

void TIMCRED(int16_t mode) {
    if (mode == 1) {
        credit_start = SECSNOW();
        return;
    }
    // One sum, rounded once: halves go to the even number.
    double sum = Door.TimeAdjust + static_cast<double>(SECSNOW() - credit_start) / 60.0;
    int32_t adjusted = round_half_even(sum);
    Door.TimeAdjust = static_cast<int16_t>(adjusted < -32768 ? -32768 : adjusted > 32767 ? 32767 : adjusted);
    TIMECHK();
}

void WAITSECS(int16_t n) {
    if (n <= 0) return;
    // A caller who hangs up during the wait is not waited for.
    if (Door.LocalMode == 0 && platform::COMLOST() != 0) LOSTCARR();
    platform::TICKWAIT(static_cast<int16_t>(n * 18));
    if (Door.LocalMode == 0 && platform::COMLOST() != 0) LOSTCARR();
}

}  // namespace door
