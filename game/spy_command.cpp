// "plumhall spy": the nodes that are running, or the local screen of one.
#include "game/spy_command.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "door/config.h"
#include "door/spy_door.h"
#include "platform/files.h"
#include "platform/spy.h"
#include "platform/system.h"

namespace game {

namespace {

constexpr const char* kUsage = "usage: plumhall spy [N] [INI=path]";

// SPY DIR= of the configuration, as the door reads it; empty when the
// file has none.
Cp437 spy_setting(std::string_view text) {
    Cp437 value;
    while (!text.empty()) {
        size_t end = text.find('\n');
        door::INIVALUE(text.substr(0, end), "SPY DIR=", value);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return value;
}

}  // namespace

bool is_spy_command(int argc, char** argv) { return argc >= 2 && std::string_view(argv[1]) == "spy"; }

int spy_command(int argc, char** argv) {
    std::optional<int> node;
    Cp437 ini_word;
    for (int i = 2; i < argc; ++i) {
        std::string_view word = argv[i];
        if (word.size() > 4 && (word.substr(0, 4) == "INI=" || word.substr(0, 4) == "ini=")) {
            ini_word = Cp437(word.substr(4));
            continue;
        }
        int n = 0;
        bool digits = !word.empty() && word.size() <= 5 && !node;
        for (char c : word) {
            if (c < '0' || c > '9') digits = false;
            n = n * 10 + (c - '0');
        }
        if (!digits || n < 1) {
            std::fprintf(stderr, "plumhall spy: '%s' is neither a node number nor INI=path\n%s\n", argv[i], kUsage);
            return 2;
        }
        node = n;
    }
    // The configuration is read as the door reads it, for SPY DIR= alone.
    Cp437 kestrel = platform::env_value("KESTREL");
    Cp437 file = ini_word.empty() ? kestrel : ini_word;
    if (file.empty()) {
        std::fprintf(stderr, "plumhall spy: set KESTREL to the door's KESTREL.INI or give INI=path\n%s\n", kUsage);
        return 2;
    }
    int err = 0;
    const std::string path = platform::find_file(platform::host_path(file));
    std::optional<std::string> text = platform::read_file(path, &err);
    if (!text) {
        std::fprintf(stderr, "plumhall spy: %s cannot be read\n", path.c_str());
        return 1;
    }
    // The spy directory, and the user trusted besides the spy's own, come
    // from the configuration the door itself finds.
    const Cp437 door_ini = kestrel.empty() ? file : kestrel;
    const std::string dir = door::spy_dir_of(door_ini, spy_setting(*text));
    const std::string ini_path = platform::host_path(door_ini);
    return node ? platform::spy_attach(dir, *node, ini_path) : platform::spy_list(dir, ini_path);
}

}  // namespace game
