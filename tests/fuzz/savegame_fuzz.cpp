// The saved-game reader on any bytes: it either takes a position the game
// can hold or refuses the file with the game untouched; it never reads or
// indexes out of bounds. The same bytes as a caller's name (first name up
// to the first LF, last name after it) give a bounded file name that stays
// in its directory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/gamerec.h"
#include "game/savegame.h"
#include "game/world.h"
#include "platform/run_error.h"

namespace {

bool in_range(int16_t v, int lo, int hi) { return v >= lo && v <= hi; }

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    __builtin_trap();
}

void check_file_name(std::string_view bytes) {
    size_t lf = bytes.find('\n');
    std::string_view first = bytes.substr(0, lf);
    std::string_view last = lf == std::string_view::npos ? std::string_view() : bytes.substr(lf + 1);
    Cp437 name = game::caller_file_name(first, last);
    if (name.empty() || name.size() > 64) __builtin_trap();
    if (name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_%~-") != Cp437::npos) __builtin_trap();
    // Short names are read back byte for byte: no two names meet.
    if (name.find('~') == Cp437::npos && name != "NO-NAME") {
        Cp437 back;
        for (size_t i = 0; i < name.size(); ++i) {
            char c = name[i];
            if (c == '_') {
                back += ' ';
            } else if (c == '%') {
                if (i + 2 >= name.size()) __builtin_trap();
                back += static_cast<char>(hex(name[i + 1]) * 16 + hex(name[i + 2]));
                i += 2;
            } else {
                back += c;
            }
        }
        Cp437 whole(first);
        if (!first.empty() && !last.empty()) whole += ' ';
        whole += last;
        for (char& c : whole)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (back != whole) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace game;
    Game = {};
    WORLDSET();
    Game.ShownRoom = Game.Room;
    const GAMEREC before = Game;
    check_file_name(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        read_saved_game(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const platform::RunError& e) {
        if (e.number() != platform::kInputPastEnd && e.number() != platform::kTypeMismatch) __builtin_trap();
        // A refused file changes nothing.
        if (Game.RoomName != before.RoomName || Game.Loc != before.Loc || Game.Exit != before.Exit ||
            Game.Room != before.Room || Game.ShownRoom != before.ShownRoom || Game.Minute != before.Minute)
            __builtin_trap();
        return 0;
    }
    if (!in_range(Game.Room, 1, kRooms) || !in_range(Game.ShownRoom, 1, kRooms) || !in_range(Game.Minute, 0, 59))
        __builtin_trap();
    for (int obj = kFirstObject; obj <= kWords; ++obj)
        if (!in_range(Game.Loc[obj], 0, kRooms) && Game.Loc[obj] != kOutOfPlay) __builtin_trap();
    for (int room = 1; room <= kRooms; ++room)
        for (int dir = 1; dir <= kDirections; ++dir)
            if (!in_range(Game.Exit[room][dir], 0, kRooms)) __builtin_trap();
    // What was read is written back the same way it reads.
    Cp437 again = saved_game_text();
    GAMEREC first = Game;
    read_saved_game(again);
    if (Game.RoomName != first.RoomName || Game.Loc != first.Loc || Game.Exit != first.Exit) __builtin_trap();
    return 0;
}
