// Code page 437 to Unicode and back.
#include "terminal/cp437.h"

#include <gtest/gtest.h>

#include <set>

using terminal::append_utf8;
using terminal::cp437_to_unicode;
using terminal::unicode_to_cp437;

TEST(Cp437, GlyphsOfTheScreen) {
    struct {
        unsigned char ch;
        char32_t cp;
    } cases[] = {
        {0x00, U' '}, {0x01, U'☺'}, {0x03, U'♥'}, {0x07, U'•'}, {0x0A, U'◙'}, {0x0D, U'♪'}, {0x1B, U'←'},
        {0x1F, U'▼'}, {'A', U'A'},  {'~', U'~'},  {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x9E, U'₧'}, {0xB0, U'░'},
        {0xC4, U'─'}, {0xC9, U'╔'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xE6, U'µ'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
    };
    for (auto [ch, cp] : cases) {
        SCOPED_TRACE(int(ch));
        EXPECT_EQ(cp437_to_unicode(ch), cp);
    }
}

// Every byte but 0 has a glyph of its own, and the glyph leads back to it:
// a slip in the table shows as a clash or a wrong way back.
TEST(Cp437, EveryGlyphLeadsBack) {
    std::set<char32_t> seen;
    for (int ch = 1; ch < 256; ++ch) {
        SCOPED_TRACE(ch);
        char32_t cp = cp437_to_unicode(static_cast<unsigned char>(ch));
        EXPECT_TRUE(seen.insert(cp).second);
        EXPECT_EQ(unicode_to_cp437(cp), ch);
    }
}

TEST(Cp437, CodePointsWithoutAGlyph) {
    struct {
        char32_t cp;
        unsigned char ch;
    } cases[] = {
        {U'\r', 13},  {U'\t', 9},   {U'€', 0},         {U'中', 0},        {0x0080, 0},
        {0x1F600, 0}, {U'β', 0xE1}, {U'\u2126', 0xEA}, {U'\u03BC', 0xE6}, {0, 0},
    };
    for (auto [cp, ch] : cases) {
        SCOPED_TRACE(uint32_t(cp));
        EXPECT_EQ(unicode_to_cp437(cp), ch);
    }
}

TEST(Cp437, Utf8) {
    struct {
        char32_t cp;
        std::string_view bytes;
    } cases[] = {
        {U'A', "A"},
        {0x00E9, "\xC3\xA9"},
        {0x07FF, "\xDF\xBF"},
        {0x2591, "\xE2\x96\x91"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0xD800, "\xEF\xBF\xBD"},    // a surrogate is no character
        {0x110000, "\xEF\xBF\xBD"},  // past Unicode
    };
    for (auto [cp, bytes] : cases) {
        SCOPED_TRACE(uint32_t(cp));
        std::string out = "x";
        append_utf8(out, cp);
        EXPECT_EQ(out, "x" + std::string(bytes));
    }
}

TEST(Cp437, Propcase) {
    std::string name = "o'NEIL mc-donald 3RD";
    terminal::PROPCASE(name);
    EXPECT_EQ(name, "O'Neil Mc-Donald 3rd");
}

// Both ends of every range of code points: each length of UTF-8, and the
// surrogates and what lies past Unicode, which are no characters.
TEST(Cp437, Utf8AtTheEndsOfEveryRange) {
    struct {
        char32_t cp;
        std::string_view bytes;
    } cases[] = {
        {0x0000, std::string_view("\0", 1)},
        {0x007F, "\x7F"},
        {0x0080, "\xC2\x80"},
        {0x07FF, "\xDF\xBF"},
        {0x0800, "\xE0\xA0\x80"},
        {0xD7FF, "\xED\x9F\xBF"},
        {0xD800, "\xEF\xBF\xBD"},
        {0xDFFF, "\xEF\xBF\xBD"},
        {0xE000, "\xEE\x80\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, "\xEF\xBF\xBD"},
        {0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (auto [cp, bytes] : cases) {
        SCOPED_TRACE(uint32_t(cp));
        std::string out;
        append_utf8(out, cp);
        EXPECT_EQ(out, bytes);
    }
}
