// The terminal test against a real terminal: the caller's tmux pane, which
// answers the cursor request as today's terminals do and ignores the RIP
// query. Its answer decides at once, so the first screen is not held back
// for the seconds meant for a terminal that answers nothing, and the
// queries leave nothing on his screen.
#include <chrono>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "caller_pane.h"
#include "tmux.h"

namespace {

constexpr std::string_view kOffer = "Care For Instructions? (Y/n) :";

}  // namespace

TEST(Detect, AnAnsiTerminalIsServedAtOnce) {
    struct {
        const char* drop_graphics;  // DOOR.SYS line 20: GR colour, NG plain text
    } cases[] = {{"GR"}, {"NG"}};
    for (auto [graphics] : cases) {
        SCOPED_TRACE(graphics);
        e2e::CallerPane caller;
        ASSERT_TRUE(caller.ok());
        e2e::Tmux t;
        std::ofstream(t.dir() + "/KESTREL.INI", std::ios::binary)
            << "BBS NAME=End To End BBS\r\nBBS TYPE=WILDCAT\r\nNODES=1\r\ndetect rip/ansi=ON\r\nNODE1=" << t.dir()
            << "/DOOR.SYS\r\nNODE1 DEVICE=" << caller.tty() << "\r\n";
        std::ofstream(t.dir() + "/DOOR.SYS", std::ios::binary)
            << "COM1:\r\n38400\r\n8\r\n1\r\nN\r\nY\r\nN\r\nN\r\nN\r\nADA LOVELACE\r\nLondon\r\n555-1212\r\n555-3434\r\n"
            << "SECRET\r\n50\r\n7\r\n05/04/96\r\n2700\r\n45\r\n"
            << graphics << "\r\n24\r\n";
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(t.start({.env = {{"KESTREL", t.dir() + "/KESTREL.INI"}}, .args = ""}));
        ASSERT_TRUE(caller.wait_for(kOffer)) << caller.screen();
        // Two seconds or more before; the screen's polling and a sanitized
        // build take some of this.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
        // The door found ANSI even where the drop file said plain text: its
        // screen is in colour.
        EXPECT_NE(caller.screen(true).find("\x1b["), std::string::npos) << caller.screen(true);
        EXPECT_EQ(caller.screen().find("[!"), std::string::npos) << caller.screen();
        EXPECT_EQ(caller.screen().find("[6n"), std::string::npos) << caller.screen();
    }
}
