// The sysop's keyboard: terminal bytes to PC keys.
#include "terminal/keydecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/render.h"

using terminal::KeyDecoder;
using terminal::KeyQueue;
using terminal::LocalKey;
using terminal::TermFamily;

namespace {

// A key as a number: a character is its code, an extended key its scan
// code negated (X(59) is F1).
constexpr int X(int scan) { return -scan; }

std::vector<int> drain(KeyQueue& q) {
    std::vector<int> out;
    for (LocalKey k = terminal::key_take(q); k.kind != LocalKey::kNone; k = terminal::key_take(q))
        out.push_back(k.kind == LocalKey::kChar ? k.ch : X(k.scan));
    return out;
}

// Feeds the bytes one by one, then lets the short wait pass.
std::vector<int> decode(std::string_view bytes, TermFamily family = TermFamily::kXterm) {
    KeyDecoder d;
    d.family = family;
    KeyQueue q;
    terminal::key_feed(d, bytes, q);
    terminal::key_wait_over(d, q);
    return drain(q);
}

struct Case {
    std::string_view bytes;
    std::vector<int> keys;
};

void check(const std::vector<Case>& cases, TermFamily family) {
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(decode(c.bytes, family), c.keys);
    }
}

}  // namespace

// xterm, VTE and tmux (what tmux sends into its panes).
TEST(KeyDecode, XtermSequences) {
    check(
        {
            {"\x1bOP", {X(59)}},      {"\x1bOS", {X(62)}},      {"\x1b[15~", {X(63)}},   {"\x1b[17~", {X(64)}},
            {"\x1b[19~", {X(66)}},    {"\x1b[21~", {X(68)}},    {"\x1b[1;2P", {X(84)}},  {"\x1b[21;2~", {X(93)}},
            {"\x1b[1;5P", {X(94)}},   {"\x1b[21;5~", {X(103)}}, {"\x1b[1;3P", {X(104)}}, {"\x1b[15;3~", {X(108)}},
            {"\x1b[21;3~", {X(113)}}, {"\x1bO2P", {X(84)}},     {"\x1bO5R", {X(96)}},    {"\x1b[1;6P", {X(94)}},
            {"\x1b[1;7P", {X(104)}},  {"\x1b[1;9P", {X(104)}},  {"\x1b[A", {X(72)}},     {"\x1b[B", {X(80)}},
            {"\x1b[C", {X(77)}},      {"\x1b[D", {X(75)}},      {"\x1bOA", {X(72)}},     {"\x1b[H", {X(71)}},
            {"\x1b[F", {X(79)}},      {"\x1bOH", {X(71)}},      {"\x1bOF", {X(79)}},     {"\x1b[1~", {X(71)}},
            {"\x1b[4~", {X(79)}},     {"\x1b[2~", {X(82)}},     {"\x1b[3~", {X(83)}},    {"\x1b[5~", {X(73)}},
            {"\x1b[6~", {X(81)}},     {"\x1b[1;2A", {X(72)}},   {"\x1b[1;5D", {X(115)}}, {"\x1b[1;5C", {X(116)}},
            {"\x1b[1;5H", {X(119)}},  {"\x1b[5;5~", {X(132)}},  {"\x1b[1;3B", {X(160)}}, {"\x1b[23~", {X(133)}},
            {"\x1b[24;5~", {X(138)}}, {"\x1b[25~", {X(86)}},    {"\x1b[Z", {X(15)}},     {"\x1b\x1b[A", {X(152)}},
        },
        TermFamily::kXterm);
}

TEST(KeyDecode, RxvtSequences) {
    check(
        {
            {"\x1b[11~", {X(59)}}, {"\x1b[14~", {X(62)}},  {"\x1b[21~", {X(68)}},      {"\x1b[23~", {X(84)}},
            {"\x1b[24~", {X(85)}}, {"\x1b[34~", {X(93)}},  {"\x1b[11^", {X(94)}},      {"\x1b[21^", {X(103)}},
            {"\x1b[23^", {X(94)}}, {"\x1b[21@", {X(103)}}, {"\x1b\x1b[11~", {X(104)}}, {"\x1b\x1b[21~", {X(113)}},
            {"\x1b[7~", {X(71)}},  {"\x1b[8~", {X(79)}},   {"\x1b[7^", {X(119)}},      {"\x1b[2$", {X(82)}},
            {"\x1b[a", {X(72)}},   {"\x1bOd", {X(115)}},   {"\x1bOM", {13}},           {"\x1bOq", {'1'}},
            {"\x1bOk", {'+'}},
        },
        TermFamily::kRxvt);
}

TEST(KeyDecode, LinuxConsoleSequences) {
    check(
        {
            {"\x1b[[A", {X(59)}},
            {"\x1b[[E", {X(63)}},
            {"\x1b[17~", {X(64)}},
            {"\x1b[21~", {X(68)}},
            {"\x1b[23~", {X(133)}},
            {"\x1b[25~", {X(84)}},
            {"\x1b[34~", {X(91)}},
            {"\x1b[1~", {X(71)}},
            {"\x1b[4~", {X(79)}},
            {"\x1b[G", {}},
            {"\x1b[[F", {}},
            {"\x1b[A", {X(72)}},
        },
        TermFamily::kLinux);
}

TEST(KeyDecode, TermFamilies) {
    struct {
        std::string_view term;
        TermFamily family;
    } cases[] = {
        {"xterm-256color", TermFamily::kXterm},
        {"tmux-256color", TermFamily::kXterm},
        {"screen", TermFamily::kXterm},
        {"", TermFamily::kXterm},
        {"rxvt-unicode-256color", TermFamily::kRxvt},
        {"putty", TermFamily::kRxvt},
        {"linux", TermFamily::kLinux},
    };
    for (auto [term, family] : cases) {
        SCOPED_TRACE(term);
        EXPECT_EQ(terminal::term_family(term), family);
    }
}

TEST(KeyDecode, Characters) {
    check(
        {
            {"a", {'a'}},
            {"\r", {13}},
            {"\x7f", {8}},  // Backspace
            {"\b", {8}},
            {"\x03", {3}},  // Ctrl-C is a key like any other
            {std::string_view("\0", 1), {X(3)}},
            {"\xC3\xA9", {0x82}},          // é
            {"\xE2\x96\x91", {0xB0}},      // ░
            {"\xE2\x98\xBA", {0x01}},      // ☺
            {"\xE2\x82\xAC", {}},          // € has no place in code page 437
            {"\xF0\x9F\x98\x80x", {'x'}},  // nor has an emoji
            {"\xC3x", {'x'}},              // a character cut short
            {"\xC0\x80\xE0\x80\x80", {}},  // over-long forms
            {"\xED\xA0\x80", {}},          // a surrogate
            {"\xFF\x80z", {'z'}},          // bytes UTF-8 never begins with
            {"\xE2\x96", {}},              // unfinished when the wait is over
            {"\xC3\x1b[A", {X(72)}},       // ESC cuts a character short
        },
        TermFamily::kXterm);
}

TEST(KeyDecode, LoneEscape) {
    check(
        {
            {"\x1b", {27}},
            {"\x1b\x1b", {27, 27}},
            {"\x1b\x1b\x1b", {27, 27, 27}},
            {"\x1bx", {27, 'x'}},  // Alt-x, or ESC and x typed fast
            {"\x1b\x1bx", {27, 27, 'x'}},
            {"\x1b[", {27, '['}},
            {"\x1bO", {27, 'O'}},
            {"\x1b\r", {27, 13}},
            {"\x1b[2", {}},  // a sequence that never ended
        },
        TermFamily::kXterm);
}

TEST(KeyDecode, EscapeWaitsForTheWait) {
    KeyDecoder d;
    KeyQueue q;
    terminal::key_feed(d, "\x1b", q);
    EXPECT_TRUE(terminal::key_pending(d));
    EXPECT_EQ(drain(q), std::vector<int>{});
    // The rest of a sequence split over two reads still makes the key.
    terminal::key_feed(d, "[2", q);
    terminal::key_feed(d, "1;5~", q);
    EXPECT_FALSE(terminal::key_pending(d));
    EXPECT_EQ(drain(q), std::vector<int>{X(103)});

    // Once the wait is over the ESC is a key and what follows is typing.
    terminal::key_feed(d, "\x1b", q);
    terminal::key_wait_over(d, q);
    terminal::key_feed(d, "[A", q);
    EXPECT_EQ(drain(q), (std::vector<int>{27, '[', 'A'}));
}

TEST(KeyDecode, UnknownBrokenAndLongSequences) {
    std::string too_long = "\x1b[" + std::string(30, '1') + "~a";
    check(
        {
            {"\x1b[200~hi\x1b[201~", {'h', 'i'}},  // paste brackets
            {"\x1b[?1;2ca", {'a'}},
            {"\x1b[99~", {}},
            {"\x1b[1;2;3;4;5~", {}},
            {"\x1b[1:5P", {}},
            {"\x1bOZ", {}},
            {too_long, {'a'}},   // dropped whole, its ~ too
            {"\x1b[1\r", {13}},  // cut short: the CR is kept
            {"\x1b[1\x1b[A", {X(72)}},
            {"\x1b[" + std::string(20, ';') + "\x1b[B", {X(80)}},
        },
        TermFamily::kXterm);
}

TEST(KeyDecode, QueueIsBounded) {
    KeyDecoder d;
    KeyQueue q;
    terminal::key_feed(d, std::string(terminal::kKeyQueueMax + 10, 'a'), q);
    EXPECT_EQ(q.count, terminal::kKeyQueueMax);
    EXPECT_FALSE(terminal::key_put(q, LocalKey{LocalKey::kChar, 'b', 0}));
    EXPECT_EQ(terminal::key_front(q).ch, 'a');
}

// The sysop's keyboard reads UTF-8 as the caller's line does: the least and
// greatest character of each length the PC has, the bytes that begin no
// character, and whole characters it lacks, each followed by a key that
// must come through.
TEST(KeyDecode, Utf8AtTheEndsOfEveryRange) {
    check(
        {
            {"\xC2\xA0", {0xFF}},      // U+00A0
            {"\xCF\x86", {0xED}},      // U+03C6
            {"\xE2\x81\xBF", {0xFC}},  // U+207F
            {"\xE2\x96\xA0", {0xFE}},  // U+25A0
            {"\xC1\xBFx", {'x'}},
            {"\xF5\x80x", {'x'}},
            {"\xDF\xBFx", {'x'}},                                          // U+07FF
            {"\xE0\xA0\x80\xEF\xBF\xBFx", {'x'}},                          // U+0800, U+FFFF
            {"\xED\x9F\xBF\xED\xA0\x80\xED\xBF\xBF\xEE\x80\x80x", {'x'}},  // about the surrogates
            {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\xF4\x90\x80\x80x", {'x'}},  // four bytes, past Unicode
        },
        TermFamily::kXterm);
}

// A terminal in a single-byte set sends each character as one byte, not as
// UTF-8: under code page 437 the byte is the key itself, under Latin-1 the
// Latin-1 letter's code page 437 twin. A byte the PC has no key for is
// dropped, and the sequences are read as ever.
TEST(KeyDecode, SingleByteTerminals) {
    terminal::HighHalf latin1{};
    for (int b = 0x80; b < 0x100; ++b) latin1[b - 0x80] = static_cast<char32_t>(b);
    struct {
        const char* set;
        terminal::HighHalf high;
        std::string_view bytes;
        std::vector<int> keys;
    } cases[] = {
        {"CP437", terminal::cp437_high_half(), "\x82\x9B\xDB\xFF", {0x82, 0x9B, 0xDB, 0xFF}},
        {"CP437", terminal::cp437_high_half(), "\xC3\xA9", {0xC3, 0xA9}},  // two keys, never é
        {"CP437", terminal::cp437_high_half(), "\xE1x", {0xE1, 'x'}},
        {"CP437", terminal::cp437_high_half(), "\x1b[A\x1b\x82", {X(72), 27, 0x82}},
        {"Latin-1", latin1, "\xE9\xFC\xB0\xA0", {0x82, 0x81, 0xF8, 0xFF}},
        {"Latin-1", latin1, "\x85\xA4\xABz", {0xAE, 'z'}},  // a C1 code and the currency sign go
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set + testing::PrintToString(std::string(c.bytes)));
        terminal::ConsoleCharset cs = terminal::single_byte_console(c.high);
        KeyDecoder d;
        d.single_byte = true;
        d.high_keys = cs.keys;
        KeyQueue q;
        terminal::key_feed(d, c.bytes, q);
        EXPECT_FALSE(terminal::key_pending(d));
        terminal::key_wait_over(d, q);
        EXPECT_EQ(drain(q), c.keys);
    }
}
