// Multitaskers, ticks, attributes and file tests.
#include "platform/probes.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "fake/fake_platform.h"
#include "platform/clock.h"
#include "platform/serial.h"

using namespace platform;

namespace {

struct Machine {
    const char* name;
    std::map<InterruptKey, REGSET> answers;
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
        interrupt_answers() = m.answers;
        ProbeResult r = probe_dos();
        EXPECT_EQ(r.DosVersion, m.dos);
        EXPECT_EQ(r.WinMode, m.win_mode);
        EXPECT_EQ(r.Os2Flag, m.os2);
        int16_t major = -1, minor = -1;
        DVVER(major, minor);
        EXPECT_EQ(major, m.dv_major);
        EXPECT_EQ(minor, m.dv_minor);
        WINVER(major, minor);
        EXPECT_EQ(major, m.win_major);
        EXPECT_EQ(minor, m.win_minor);
    }
}

TEST(Probes, SoftintRefusesNumbersAbove255) {
    fake::reset();
    REGSET in = ax_bx_cx(1, 2), out = ax_bx_cx(9, 9);
    int16_t n = 256;
    SOFTINT(n, in, out);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(out.ax, 9);
    n = 0x21;
    SOFTINT(n, in, out);
    EXPECT_EQ(out.ax, 1);  // nothing answers on the host: as DOS leaves an unknown call
}

TEST(Probes, TickwaitEndsOnTheTickBoundary) {
    fake::reset();
    int64_t start = fake::now_ms();
    TICKWAIT(18);
    EXPECT_NEAR(static_cast<double>(fake::now_ms() - start), 1000, 60);
    start = fake::now_ms();
    TICKWAIT(0);
    EXPECT_EQ(fake::now_ms(), start);
}

// A hang-up ends the wait at its moment, not at its end; a line already
// lost does not wait at all.
TEST(Probes, TickwaitEndsWhenTheCallerHangsUp) {
    fake::reset();
    int16_t irq = 0;
    ASSERT_TRUE(COMOPEN(1, irq, 8, 0, 1, 0, 0, 0));
    fake::drop_carrier(1200);
    int64_t start = fake::now_ms();
    TICKWAIT(5 * 18);
    EXPECT_EQ(fake::now_ms() - start, 1200);
    start = fake::now_ms();
    TICKWAIT(18);
    EXPECT_EQ(fake::now_ms(), start);
}

TEST(Probes, SplitatrAndPropcase) {
    int16_t fg = 0, bg = 0;
    SPLITATR(fg, bg, 0x9E);
    EXPECT_EQ(fg, 30);
    EXPECT_EQ(bg, 1);
    std::string name = "o'NEIL mc-donald 3RD";
    PROPCASE(name);
    EXPECT_EQ(name, "O'Neil Mc-Donald 3rd");
}

TEST(Probes, DirexistAndCanopen) {
    std::string dir = testing::TempDir() + "probe_dir";
    std::remove(dir.c_str());
    std::string made = "mkdir -p " + dir;
    ASSERT_EQ(std::system(made.c_str()), 0);
    struct {
        std::string path;
        int16_t result;
    } cases[] = {{dir, -1}, {dir + "/", 0}, {dir + "*", 0}, {"", 0}, {"\\", -1}, {dir + "/missing", 0}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        int16_t result = 7;
        DIREXIST(c.path, result);
        EXPECT_EQ(result, c.result);
    }
    EXPECT_EQ(CANOPEN(""), 0);
    EXPECT_EQ(CANOPEN(dir + "/missing"), 0);
}
