// The saved-game reader on any bytes: it either takes a position the game
// can hold or refuses the file with the game untouched; it never reads or
// indexes out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/gamerec.h"
#include "game/savegame.h"
#include "game/world.h"
#include "platform/run_error.h"

namespace {

bool in_range(int16_t v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace game;
    Game = {};
    WORLDSET();
    Game.ShownRoom = Game.Room;
    const GAMEREC before = Game;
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
