// Names, fixed-length fields and file tests.
#include <algorithm>

#include "door/door.h"
#include "platform/cp437.h"
#include "platform/files.h"

namespace door {

void NAMECASE(Cp437& name) {
    platform::PROPCASE(name);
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
