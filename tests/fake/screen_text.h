// Reading the local screen back in tests: "row 1 is ...".
#pragma once

#include <string>

#include "terminal/screen.h"

namespace fake {

// The row's text, trailing blanks removed.
std::string row(int r);
// The attribute of one cell.
uint8_t attr_at(int r, int c);
// All rows of the text window that are not blank, joined with "\n".
std::string window_text();

}  // namespace fake
