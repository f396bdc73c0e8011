// Replacing every occurrence of one text by another.
#include "door/door.h"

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

}  // namespace door
