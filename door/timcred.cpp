// Periods that do not count against the caller: the sysop's shell and chat.
#include "door/door.h"
#include "door/numbers.h"

namespace door {

namespace {

int32_t credit_start = 0;

}  // namespace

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

}  // namespace door
