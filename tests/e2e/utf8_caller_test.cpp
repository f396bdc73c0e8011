// A caller whose terminal speaks UTF-8 (a tmux pane, which decodes it) on
// a node with CHARSET=UTF8: his screen shows the door's code page 437 art
// and boxes as a code page 437 terminal draws them.
#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "caller_pane.h"
#include "tmux.h"

namespace {

using e2e::CallerPane;

// What a code page 437 terminal draws for the picture's letters, in
// Unicode: the shades, the full block and its halves.
std::string glyph_of(char letter) {
    switch (letter) {
        case '#': return "\u2588";  // 0xDB full block
        case 'm':
        case 'N': return "\u2584";  // 0xDC lower half
        case 'w':
        case 'U': return "\u2580";  // 0xDF upper half
        case '[': return "\u258C";  // 0xDD left half
        case ']': return "\u2590";  // 0xDE right half
        case '-':
        case 'k':
        case 'b': return "\u2591";  // 0xB0 light shade
        case '+':
        case 'K':
        case 'B': return "\u2592";  // 0xB1 medium shade
        case '%': return "\u2593";  // 0xB2 dark shade
        default: return std::string(1, letter);
    }
}

std::string drawn(std::string_view letters) {
    std::string out;
    for (char c : letters) out += glyph_of(c);
    return out;
}

std::string times(std::string_view glyph, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += glyph;
    return out;
}

// Ada Lovelace calls node 1 with ANSI; the node's line is the caller's
// pane, in the character set given, with or without the terminal test.
void set_up_node(e2e::Tmux& t, const std::string& line, std::string_view charset, bool detect) {
    std::ofstream(t.dir() + "/KESTREL.INI", std::ios::binary)
        << "BBS NAME=End To End BBS\r\nBBS TYPE=WILDCAT\r\nNODES=1\r\ndetect rip/ansi=" << (detect ? "ON" : "OFF")
        << "\r\nNODE1=" << t.dir() << "/DOOR.SYS\r\nNODE1 DEVICE=" << line << "\r\nNODE1 CHARSET=" << charset << "\r\n"
        << "comport1 IRQ=4\r\ncomport1 BASE=3F8\r\n";
    std::ofstream(t.dir() + "/DOOR.SYS", std::ios::binary)
        << "COM1:\r\n38400\r\n8\r\n1\r\nN\r\nY\r\nN\r\nN\r\nN\r\nADA LOVELACE\r\nLondon\r\n555-1212\r\n555-3434\r\n"
        << "SECRET\r\n50\r\n7\r\n05/04/96\r\n2700\r\n45\r\nGR\r\n24\r\n";
}

constexpr std::string_view kOffer = "Care For Instructions? (Y/n) :";
constexpr std::string_view kRow12 = "     kK-++%%%%%%%%%%%%%######################]            k";

}  // namespace

TEST(Utf8Caller, SeesTheArtAndTheClosingBoxAsCodePage437Draws) {
    CallerPane caller;
    ASSERT_TRUE(caller.ok());
    const std::string line = caller.tty();
    ASSERT_TRUE(line.starts_with("/dev/")) << line;
    e2e::Tmux t;
    set_up_node(t, line, "UTF8", false);
    ASSERT_TRUE(t.start({.env = {{"KESTREL", t.dir() + "/KESTREL.INI"}}, .args = ""}));

    ASSERT_TRUE(caller.wait_for(kOffer)) << caller.screen();
    // Rows of the welcome picture, each letter the glyph it stands for.
    struct {
        int row;
        std::string_view letters;
    } rows[] = {
        {12, kRow12},
        {13, "     kK-++%%%%%%%%%%%%%%#################wwwww             k"},
        {15, "     kK-++%%%%%%%%%%%%%%###############NNNN                 k"},
        {16, "     kK-++%%%%%%%%%%%%%%%##############UUU                 k"},
        {22, "     bBBBBbkK-%%%%%%%%%#######m                            k"},
    };
    for (auto [row, letters] : rows) {
        SCOPED_TRACE(row);
        EXPECT_EQ(caller.row(row), drawn(letters)) << caller.screen();
    }
    // Nothing on the screen is a byte the terminal could not decode.
    EXPECT_EQ(caller.screen().find("\uFFFD"), std::string::npos) << caller.screen();

    // Straight to the end: the closing box's frame, its square bullets and
    // the shadow under it.
    caller.send_line("n");
    ASSERT_TRUE(caller.wait_for("What do you want to do?")) << caller.screen();
    caller.send_line("Q");
    ASSERT_TRUE(caller.wait_for("try again?")) << caller.screen();
    caller.send_line("n");
    ASSERT_TRUE(caller.wait_for("Internet \u25A0 ")) << caller.screen();
    const std::string box = caller.screen();
    std::vector<std::string> lines;
    std::istringstream in(box);
    for (std::string l; std::getline(in, l);) lines.push_back(l.erase(l.find_last_not_of(' ') + 1));
    size_t top = 0;
    while (top < lines.size() && lines[top].find("\u250C") == std::string::npos) ++top;
    ASSERT_LT(top + 8, lines.size()) << box;
    const std::string side = std::string(8, ' ') + "\u2502";
    EXPECT_EQ(lines[top], std::string(8, ' ') + "\u250C" + times("\u2500", 59) + "\u2510") << box;
    EXPECT_EQ(lines[top + 1], side + std::string(59, ' ') + "\u2502 \u2588") << box;
    EXPECT_EQ(lines[top + 3], side + "  " + times("\u2580", 55) + "  \u2502 \u2588") << box;
    EXPECT_EQ(lines[top + 7], std::string(8, ' ') + "\u2514" + times("\u2500", 59) + "\u2518 \u2588") << box;
    EXPECT_EQ(lines[top + 8], std::string(9, ' ') + times("\u2580", 62)) << box;
    EXPECT_NE(lines[top + 2].find("\u25A0 "), std::string::npos) << box;
    EXPECT_EQ(t.exit_code(), 0);
}

// AUTO: tmux answers the cursor request, and puts its cursor one column on
// for the two bytes of a UTF-8 character, so the door speaks UTF-8 to it.
// The question is blanked before the picture.
TEST(Utf8Caller, AutoFindsTheTerminalSpeaksUtf8) {
    CallerPane caller;
    ASSERT_TRUE(caller.ok());
    const std::string line = caller.tty();
    e2e::Tmux t;
    set_up_node(t, line, "AUTO", true);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(t.start({.env = {{"KESTREL", t.dir() + "/KESTREL.INI"}}, .args = ""}));
    ASSERT_TRUE(caller.wait_for(kOffer)) << caller.screen();
    EXPECT_EQ(caller.row(12), drawn(kRow12)) << caller.screen();
    // Its answers come at once, and end the terminal test's wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

// A single-byte terminal: luit turns its program's code page 437 into the
// pane's UTF-8, so the probe's two bytes take two columns there. AUTO keeps
// code page 437, and the art still draws as it should.
TEST(Utf8Caller, AutoKeepsCodePage437ForASingleByteTerminal) {
    e2e::Tmux t;
    const std::string tty_file = t.dir() + "/inner.tty";
    CallerPane caller("luit -encoding CP437 sh -c 'tty > " + tty_file + "; exec sleep 100000'");
    ASSERT_TRUE(caller.ok());
    std::optional<std::string> line;
    ASSERT_TRUE(e2e::wait_until(
        [&] {
            line = e2e::read_text(tty_file);
            return line && line->ends_with("\n");
        },
        10000));
    line->pop_back();
    set_up_node(t, *line, "AUTO", true);
    ASSERT_TRUE(t.start({.env = {{"KESTREL", t.dir() + "/KESTREL.INI"}}, .args = ""}));
    ASSERT_TRUE(caller.wait_for(kOffer)) << caller.screen();
    EXPECT_EQ(caller.row(12), drawn(kRow12)) << caller.screen();
}

// A caller whose side never answers (a pipe): AUTO waits its two seconds
// and keeps code page 437, so the art leaves as single bytes.
TEST(Utf8Caller, AutoWithoutAnAnswerKeepsCodePage437) {
    e2e::Tmux t;  // only for its directory
    set_up_node(t, "STDIO", "AUTO", true);
    e2e::Shell r =
        e2e::sh("cd " + e2e::quote(t.dir()) + " && (sleep 7) | KESTREL=" + e2e::quote(t.dir() + "/KESTREL.INI") +
                " setsid " + e2e::quote(PLUMHALL_BINARY) + " > out 2>/dev/null; echo $?");
    EXPECT_EQ(r.output, "0\n");
    auto out = t.file("out");
    ASSERT_TRUE(out);
    EXPECT_NE(out->find("Care For Instructions?"), std::string::npos);
    EXPECT_NE(out->find("\xdb\xdb\xdb"), std::string::npos);  // full blocks, one byte each
    EXPECT_EQ(out->find("\xe2\x96\x88"), std::string::npos);  // never as UTF-8
}
