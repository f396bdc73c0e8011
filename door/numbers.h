// Numbers as the door reads and writes them.
#pragma once

#include <cstdint>
#include <string_view>

#include "terminal/cp437.h"

namespace door {

// Halves go to the even number; the result is kept inside int32.
int32_t round_half_even(double value);

// A number as text: one leading blank when not negative, else a minus.
Cp437 num_text(int32_t value);
// Without the leading blank.
Cp437 num_bare(int32_t value);

// The number that begins the text after leading blanks, up to the first
// character that cannot belong to it; no number gives 0.
double text_value(std::string_view text);
// The same rounded (halves to even) and kept inside the field's range.
int16_t text_number(std::string_view text);
int32_t text_number32(std::string_view text);
// Hexadecimal digits from the start of the text ("3F8" is 1016).
int32_t hex_number(std::string_view text);

// Capitals of a to z.
Cp437 upper(std::string_view text);

}  // namespace door
