// Text in code page 437, and its mapping to and from Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One byte is one character and one screen column.
using Cp437 = std::string;

namespace platform {

// The Unicode code point of each code page 437 glyph, the control-code
// glyphs (smileys, card suits, arrows) included; 0 shows as a blank.
char32_t cp437_to_unicode(unsigned char ch);

// The code page 437 byte for a code point; 0 when it has none.
unsigned char unicode_to_cp437(char32_t cp);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t cp);

}  // namespace platform
