// The probes for DOS and the multitaskers, and the interrupts they ask.
#include "platform/probes.h"

#include <gtest/gtest.h>

#include "fake/fake_platform.h"

using namespace platform;
using namespace terminal;

namespace {

// One simulated system: the registers its interrupts hand back, and what the probes must make of
// them.
struct Machine {
    const char* name;
    // Keyed by interrupt number and the AX value of the call, so {0x21, 0x3306} is INT 21h with
    // AX=3306h.
    std::map<InterruptKey, REGSET> answers;
    // Major times 100 plus minor: BX=0x1606 has 6 in the low byte and 0x16 (22) in the high one,
    // giving 622.
    float dos;
    int16_t win_mode, os2;
    int16_t dv_major, dv_minor, win_major, win_minor;
};

REGSET ax_bx_cx(uint16_t ax, uint16_t bx, uint16_t cx = 0) {
    REGSET r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    return r;
}

}  // namespace

// In the DOS 4.01 row AX=0x33FF stands for a refused call 3306h, so the version must come from
// call 3000h: AL=4, AH=1, hence 401.
TEST(Probes, FindDosAndMultitaskers) {
    const Machine machines[] = {
        {"DOS 4.01",
         {{{0x21, 0x3306}, ax_bx_cx(0x33FF, 0)}, {{0x21, 0x3000}, ax_bx_cx(0x0104, 0)}},
         401,
         0,
         0,
         0,
         0,
         0,
         0},
        {"DOS 6.22",
         {{{0x21, 0x3306}, ax_bx_cx(0x3300, 0x1606)}, {{0x2F, 0x160A}, ax_bx_cx(0x160A, 0)}},
         622,
         0,
         0,
         0,
         0,
         0,
         0},
        {"Windows 3.1 enhanced",
         {{{0x21, 0x3306}, ax_bx_cx(0x3300, 0x0005)},
          {{0x2F, 0x160A}, ax_bx_cx(0, 0x030A, 3)},
          {{0x21, 0x352F}, ax_bx_cx(0x352F, 0x1234)},
          {{0x2F, 0x1600}, ax_bx_cx(0x0A03, 0)}},
         500,
         3,
         0,
         0,
         0,
         3,
         10},
        {"OS/2 DOS box",
         {{{0x21, 0x3306}, ax_bx_cx(0x3300, 0x0014)}, {{0x2F, 0x160A}, ax_bx_cx(0x160A, 0)}},
         2000,
         0,
         -1,
         0,
         0,
         0,
         0},
        {"DESQview 2.00",
         {{{0x21, 0x3306}, ax_bx_cx(0x3300, 0x1606)}, {{0x21, 0x2B01}, ax_bx_cx(0x2B00, 0x0002)}},
         622,
         0,
         0,
         2,
         0,
         0,
         0},
        {"the host", {}, 48, 0, 0, 0, 0, 0, 0},
    };
    for (const Machine& m : machines) {
        SCOPED_TRACE(m.name);
        fake::reset();
        // Assigning the whole map drops the previous row's answers.
        interrupt_answers() = m.answers;
        ProbeResult r = probe_dos();
        EXPECT_EQ(r.DosVersion, m.dos);
        EXPECT_EQ(r.WinMode, m.win_mode);
        EXPECT_EQ(r.Os2Flag, m.os2);
        // No row expects -1, so a DVVER that left either variable unwritten would fail.
        int16_t major = -1, minor = -1;
        DVVER(major, minor);
        EXPECT_EQ(major, m.dv_major);
        EXPECT_EQ(minor, m.dv_minor);
        // The variables still hold DVVER's result; in the DESQview row WINVER must overwrite the 2
        // with 0.
        WINVER(major, minor);
        EXPECT_EQ(major, m.win_major);
        EXPECT_EQ(minor, m.win_minor);
    }
}

TEST(Probes, SoftintRefusesNumbersAbove255) {
    fake::reset();
    REGSET in = ax_bx_cx(1, 2), out = ax_bx_cx(9, 9);
    int16_t n = 256;
    // A refusal is reported through n itself, and out keeps its 9s.
    SOFTINT(n, in, out);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(out.ax, 9);
    // Set afresh, since the refused call left -1 in n.
    n = 0x21;
    SOFTINT(n, in, out);
    EXPECT_EQ(out.ax, 1);  // nothing answers on the host: as DOS leaves an unknown call
}
