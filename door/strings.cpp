// Helpers the other rooms share: replacing text, a name's capitals, a
// field's end, and whether a file opens.
#include <algorithm>
#include <string_view>

#include "door/door.h"
#include "platform/files.h"
#include "terminal/cp437.h"

namespace door {

void REPLACST(Cp437& text, std::string_view pattern, std::string_view replacement, int16_t& found,
              int16_t& emptypattern) {
    found = 0;
    if (pattern.empty()) {
        emptypattern = -1;
        return;
    }
    emptypattern = 0;
    if (pattern == replacement) return;
    size_t pos = text.find(pattern);
    if (pos == Cp437::npos) return;
    // The search resumes behind the inserted text, so it is never searched
    // again and a replacement that holds the pattern cannot loop.
    while (pos != Cp437::npos) {
        text.replace(pos, pattern.size(), replacement);
        size_t from = pos + replacement.size();
        pos = from > text.size() ? Cp437::npos : text.find(pattern, from);
    }
    found = -1;
}

void NAMECASE(Cp437& name) {
    terminal::PROPCASE(name);
    // Roman numerals after a full name keep their capitals.
    auto ends_with = [&](std::string_view tail) {
        return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    bool numeral = ends_with(" Ii") || ends_with(" Iii") || ends_with(" Iv");
    if (numeral && std::count(name.begin(), name.end(), ' ') >= 2) {
        for (size_t i = name.rfind(' ') + 1; i < name.size(); ++i)
            if (name[i] >= 'a' && name[i] <= 'z') name[i] = static_cast<char>(name[i] - 32);
    }
}

Cp437 TRIMNUL(Cp437& text) {
    size_t nul = text.find('\0');
    if (nul != Cp437::npos) text.erase(nul);
    Cp437 trimmed = text;
    trimmed.erase(trimmed.find_last_not_of(' ') + 1);
    return trimmed;
}

int16_t NOFILE(std::string_view path) { return platform::CANOPEN(path) != 0 ? 0 : 1; }

}  // namespace door
