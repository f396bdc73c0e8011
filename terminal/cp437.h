// Text in code page 437: its glyphs in Unicode, and the case of its words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One byte is one character and one screen column.
using Cp437 = std::string;

namespace terminal {

// The Unicode code point of each code page 437 glyph, the control-code
// glyphs (smileys, card suits, arrows) included; 0 shows as a blank.
char32_t cp437_to_unicode(unsigned char ch);

// The code page 437 byte for a code point; 0 when it has none.
unsigned char unicode_to_cp437(char32_t cp);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t cp);

// A code page 437 text for a UTF-8 log or terminal: printable ASCII as it
// is, every other byte as its glyph, so no byte of it can drive a terminal
// or break a line.
std::string cp437_glyphs(std::string_view text);

// Each word with a capital first letter and the rest small; a digit joins
// a word ("3rd"), anything else ends one ("O'Neil").
void PROPCASE(Cp437& text);

}  // namespace terminal
