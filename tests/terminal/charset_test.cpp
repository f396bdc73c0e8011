// Code page 437 out as UTF-8, and a UTF-8 caller's bytes back.
#include "terminal/charset.h"

#include <gtest/gtest.h>

using terminal::cp437_to_utf8;
using terminal::Utf8Decoder;

namespace {

Cp437 decode(std::string_view bytes) {
    Utf8Decoder d;
    Cp437 out;
    d.feed(bytes, out);
    return out;
}

}  // namespace

TEST(Charset, Cp437GoesOutAsUtf8) {
    struct {
        std::string_view cp437;
        std::string_view utf8;
    } cases[] = {
        {"Plumhall", "Plumhall"},
        {"\r\n\b\a\x1b[0;1;37m\x7f", "\r\n\b\a\x1b[0;1;37m\x7f"},  // the terminal's commands stay commands
        {std::string_view("\0\x01\x1a", 3), std::string_view("\0\x01\x1a", 3)},
        {"\xDB\xDB\xB0\xB1\xB2", "██░▒▓"},
        {"\xC9\xCD\xBB\xBA\xC8\xBC", "╔═╗║╚╝"},
        {"\x82t\x82", "été"},
        {"\xFE \xFF", "■ \u00A0"},
    };
    for (auto [cp437, utf8] : cases) {
        SCOPED_TRACE(std::string(utf8));
        EXPECT_EQ(cp437_to_utf8(cp437), utf8);
    }
}

TEST(Charset, Utf8ComesBackAsCp437) {
    struct {
        std::string_view utf8;
        std::string_view cp437;
    } cases[] = {
        {"look\r", "look\r"},
        {"café", "caf\x82"},
        {"█▓░╬", "\xDB\xB2\xB0\xCE"},
        {"β µ", "\xE1 \xE6"},  // what a keyboard gives for the PC's ß and µ
        {"€中😀x", "x"},        // no such character on the PC: dropped
        {"☺♥→⌂y", "y"},        // glyphs of control codes would be keys: dropped
        {"\xC0\x81\xC1\xBF"
         "a",
         "a"},  // over-long two-byte forms
        {"\xE0\x81\x81\xF0\x80\x80\x81"
         "b",
         "b"},  // over-long three- and four-byte forms
        {"\xED\xA0\x80\xF4\x90\x80\x80\xF5\x80"
         "c",
         "c"},  // a surrogate, past Unicode
        {"\x80\xBF"
         "d",
         "d"},  // stray continuation bytes
        {"\xC3"
         "e",
         "e"},                         // a character cut short by a plain byte
        {"\xE2\x96\xC3\xA9", "\x82"},  // ... and by the start of another
        {"\xC3\x1b[A", "\x1b[A"},      // ... and by an arrow key's ESC
        {"\xFF\xFE\xFD", ""},
    };
    for (auto [utf8, cp437] : cases) {
        SCOPED_TRACE(std::string(utf8));
        EXPECT_EQ(decode(utf8), cp437);
    }
}

TEST(Charset, PlainBytesPassAtOnceAndACharacterWhenWhole) {
    Utf8Decoder d;
    EXPECT_EQ(d.feed('a'), 'a');
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(d.feed(0xE2), -1);  // █ is E2 96 88
    EXPECT_EQ(d.feed(0x96), -1);
    EXPECT_TRUE(d.pending());
    EXPECT_EQ(d.feed(0x88), 0xDB);
    EXPECT_FALSE(d.pending());

    // A reset forgets a character begun: its last byte is then a stray.
    d.feed(0xC3);
    d.reset();
    EXPECT_EQ(d.feed(0xA9), -1);
    EXPECT_EQ(d.feed('\r'), '\r');
}

// Every byte of code page 437, sent as UTF-8 and typed back, is itself.
TEST(Charset, EveryByteComesBackThroughUtf8) {
    Cp437 all;
    for (int ch = 0; ch < 256; ++ch) all += static_cast<char>(ch);
    EXPECT_EQ(decode(cp437_to_utf8(all)), all);
}

// Both ends of every range a UTF-8 caller's bytes fall in: the bytes that
// begin no character (continuations, C0, C1, F5 and up) and those that
// begin one of two, three or four bytes; the least and greatest character
// of each length, the surrogates and the end of Unicode. What comes out is
// a code page 437 byte or nothing; pending says whether a character is
// still arriving. The byte after is always taken as itself.
TEST(Charset, Utf8AtTheEndsOfEveryRange) {
    struct {
        std::string_view utf8;
        std::string_view cp437;
        bool pending;
    } cases[] = {
        {"\x7F", "\x7F", false},
        {"\x80", "", false},  // continuations begin nothing
        {"\xBF", "", false},
        {"\xC0", "", false},  // C0 and C1 begin only over-long forms
        {"\xC1", "", false},
        {"\xC2", "", true},
        {"\xDF", "", true},
        {"\xC2\x80", "", false},      // U+0080, the least of two bytes
        {"\xC2\xA0", "\xFF", false},  // U+00A0, the least the PC has
        {"\xCF\x86", "\xED", false},  // U+03C6, the greatest of two bytes it has
        {"\xDF\xBF", "", false},      // U+07FF
        {"\xE0", "", true},
        {"\xE0\xA0", "", true},
        {"\xE0\xA0\x80", "", false},      // U+0800, the least of three bytes
        {"\xE0\x9F\xBF", "", false},      // over-long U+07FF
        {"\xE2\x81\xBF", "\xFC", false},  // U+207F, the least of three bytes the PC has
        {"\xE2\x96\xA0", "\xFE", false},  // U+25A0, the greatest
        {"\xED\x9F\xBF", "", false},      // U+D7FF
        {"\xED\xA0\x80", "", false},      // U+D800, the first surrogate
        {"\xED\xBF\xBF", "", false},      // U+DFFF, the last
        {"\xEE\x80\x80", "", false},      // U+E000
        {"\xEF", "", true},
        {"\xEF\xBF\xBF", "", false},  // U+FFFF
        {"\xF0", "", true},
        {"\xF0\x90\x80", "", true},
        {"\xF0\x90\x80\x80", "", false},  // U+10000, the least of four bytes
        {"\xF0\x8F\xBF\xBF", "", false},  // over-long U+FFFF
        {"\xF4", "", true},
        {"\xF4\x8F\xBF\xBF", "", false},  // U+10FFFF, the end of Unicode
        {"\xF4\x90\x80\x80", "", false},  // past it
        {"\xF5", "", false},
        {"\xFF", "", false},
    };
    for (auto [utf8, cp437, pending] : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(utf8)));
        Utf8Decoder d;
        Cp437 out;
        d.feed(utf8, out);
        EXPECT_EQ(out, cp437);
        EXPECT_EQ(d.pending(), pending);
        EXPECT_EQ(d.feed('x'), 'x');
        EXPECT_FALSE(d.pending());
    }
}
