// The host's serial line itself, without the fake: what needs no device.
#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/serial.h"

using namespace platform;

// Once the caller is named on standard input and output, the terminal may
// be his: no later choice of line gives the run a sysop's console again.
TEST(HostSerial, StandardInputAndOutputStayHeadlessForGood) {
    EXPECT_FALSE(com_on_stdio());
    com_select("stdio");
    EXPECT_TRUE(com_on_stdio());
    com_select("/dev/ttyS0");
    com_select("");
    EXPECT_TRUE(com_on_stdio());
    EXPECT_FALSE(console_present());
}

TEST(HostSerial, Port0WithoutADeviceHasNoLine) {
    com_select("");
    int16_t irq = 0;
    EXPECT_FALSE(COMOPEN(0, irq, 8, 0, 1, 0, 0, 0));
    EXPECT_EQ(COMERROR().find("port 0 has no serial device"), 0u) << COMERROR();
}
