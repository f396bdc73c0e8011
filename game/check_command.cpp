// "plumhall check": the door's start described for the board's words.
#include "game/check_command.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "door/check.h"
#include "game/savegame.h"
#include "platform/host_line.h"
#include "platform/host_terminals.h"
#include "platform/spy.h"
#include "platform/system.h"

namespace game {

namespace {

constexpr const char* kUsage = "usage: plumhall check [NODE=n] [INI=path] [DROP=path] [DEVICE=line] [WORD]...";

door::ConsoleView console_view(std::string_view line) {
    const platform::ConsoleOutlook outlook = platform::console_outlook(std::string(line));
    switch (outlook.kind) {
        case platform::ConsoleOutlook::kTerminal: return {door::ConsoleView::kTerminal, outlook.name};
        case platform::ConsoleOutlook::kStdio: return {door::ConsoleView::kStdio, ""};
        case platform::ConsoleOutlook::kCallersTerminal: return {door::ConsoleView::kCallersTerminal, ""};
        case platform::ConsoleOutlook::kNoTerminal: break;
    }
    return {door::ConsoleView::kNoTerminal, ""};
}

}  // namespace

bool is_check_command(int argc, char** argv) { return argc >= 2 && std::string_view(argv[1]) == "check"; }

int check_command(int argc, char** argv) {
    // The door's words, as the board passes them; none begins with a dash.
    for (int i = 2; i < argc; ++i) {
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "plumhall check: '%s' is no word of the door's\n%s\n", argv[i], kUsage);
            return 2;
        }
    }
    platform::set_command_line(argc - 1, argv + 1);
    door::CheckHost host;
    host.game_dir = [] { return std::string(game_dir_path()); };
    host.serial_device = platform::device_for;
    host.console = console_view;
    host.spy_dir_unfit = platform::spy_dir_unfit;
    const door::CheckReport report = door::run_check(host);
    std::string text;
    for (const std::string& line : report.lines) text += line + "\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) != 0 || !written || std::ferror(stdout) != 0) {
        std::fputs("plumhall check: the lines could not be written to standard output\n", stderr);
        return 1;
    }
    return report.problems == 0 ? 0 : 1;
}

}  // namespace game
