// How the game speaks: every text through the door's output routine.
#pragma once

#include <string_view>

#include "door/door.h"

namespace game {

// The colours of the game's texts.
inline constexpr std::string_view kBrightYellow = "\x1b[0;1;33m";
inline constexpr std::string_view kBrightWhite = "\x1b[0;1;37m";
inline constexpr std::string_view kBrightRed = "\x1b[0;1;31m";
inline constexpr std::string_view kBrightGreen = "\x1b[0;1;32m";
inline constexpr std::string_view kBrightCyan = "\x1b[0;1;36m";
inline constexpr std::string_view kBrightMagenta = "\x1b[0;1;35m";
inline constexpr std::string_view kBrightBlue = "\x1b[0;1;34m";
inline constexpr std::string_view kGrey = "\x1b[0;37m";
inline constexpr std::string_view kCyan = "\x1b[0;36m";
inline constexpr std::string_view kGreen = "\x1b[0;32m";
inline constexpr std::string_view kRed = "\x1b[0;31m";

// A text with its colour markup, the cursor staying behind it.
inline void print(std::string_view text) { door::DOORPUTS(text, 0, 0); }
// A text and a line end.
inline void say(std::string_view text) { door::DOORPUTS(text, 0, 1); }
// A colour alone goes only to callers with colour.
inline void colour(std::string_view code) { door::COLORPUT(code); }
// The line break of the caller's terminal.
inline const Cp437& crlf() { return door::Door.CrLf; }

}  // namespace game
