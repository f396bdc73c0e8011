// What the drop-file readers share: finding and reading a file, taking it
// line by line, and the trims and name rules of the formats.
#pragma once

#include <optional>
#include <string_view>

#include "terminal/cp437.h"

namespace door::drop {

// The whole file, found whatever the case of its name; nothing when it
// cannot be opened.
std::optional<Cp437> read_drop(std::string_view path);

// The directory part of a path, before its last "\" or "/" (empty when it
// has none), and a file in a directory (the current one when it is empty).
Cp437 dir_of(std::string_view path);
Cp437 beside(std::string_view dir, std::string_view name);

// A text file taken line by line. A line ends at LF, a CR before the LF is
// dropped, a NUL ends the line's text and a Ctrl-Z ends the file, as DOS
// text files end.
struct Lines {
    std::string_view rest;
};
Lines lines_of(std::string_view data);
// False at the end of the file.
bool next_line(Lines& file, std::string_view& line);

std::string_view trim_left(std::string_view text);
std::string_view trim_right(std::string_view text);
// Small letters, then the first character in capitals.
Cp437 capitalised(std::string_view text);
// Cuts a full name at its first blank into FirstName and LastName; a name
// without a blank becomes FirstName whole and leaves LastName as it was.
void split_name(std::string_view name);

}  // namespace door::drop
