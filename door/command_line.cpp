// The door's command line, split into its words once: a word counts only
// as a whole word, never inside a path ("INI=/usr/local/..." is no LOCAL).
#include <optional>
#include <vector>

#include "door/door.h"
#include "door/numbers.h"
#include "platform/system.h"

namespace door {

std::vector<Cp437> command_words() {
    // The words as typed, split at blanks; the program's arguments are
    // joined with blanks first, so "COLOR OFF" may come as one or two.
    std::vector<Cp437> words;
    const Cp437 line = platform::command_line();
    size_t pos = 0;
    while (pos < line.size()) {
        size_t end = line.find(' ', pos);
        if (end == Cp437::npos) end = line.size();
        if (end > pos) words.push_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
    return words;
}

bool command_has(std::string_view word) {
    // A word of two ("COLOR OFF") is two words in a row.
    std::vector<Cp437> wanted;
    for (size_t pos = 0; pos <= word.size();) {
        size_t end = word.find(' ', pos);
        if (end == std::string_view::npos) end = word.size();
        wanted.push_back(upper(word.substr(pos, end - pos)));
        pos = end + 1;
    }
    const std::vector<Cp437> words = command_words();
    for (size_t i = 0; i + wanted.size() <= words.size(); ++i) {
        bool all = true;
        for (size_t j = 0; j < wanted.size() && all; ++j) all = upper(words[i + j]) == wanted[j];
        if (all) return true;
    }
    return false;
}

std::optional<Cp437> command_value(std::string_view key) {
    // The first word that begins with the key; its value as typed.
    const Cp437 caps = upper(key);
    for (const Cp437& word : command_words())
        if (upper(std::string_view(word).substr(0, caps.size())) == caps) return word.substr(caps.size());
    return std::nullopt;
}

}  // namespace door

namespace door {

// RLOGIN: the run is the game server's, its caller on the connection a
// service engine accepted, his board named by the handshake.
bool serves_boards() { return command_has("RLOGIN"); }

}  // namespace door
