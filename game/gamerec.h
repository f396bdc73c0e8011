// The state of one game of The Plumhall.
#pragma once

#include <array>
#include <cstdint>

#include "terminal/cp437.h"

namespace game {

constexpr int kRooms = 19;
constexpr int kWords = 31;  // 1..6 directions, 7..31 objects
constexpr int kFirstObject = 7;
constexpr int kDirections = 6;  // North, South, East, West, Up, Down
constexpr int16_t kCarried = 0;
constexpr int16_t kOutOfPlay = 99;

struct GAMEREC {
    int16_t Room = 0;       // the player's room, 1..19
    int16_t ShownRoom = 0;  // the room last shown or counted
    int16_t Hour = 0;       // 8 at the start, 12 is midnight
    int16_t Minute = 0;
    int16_t RaftSide = 0;  // 11 or 16
    int16_t Carried = 0;
    int16_t FireOut = 0;
    int16_t CurtainLoose = 0;
    int16_t GateOiled = 0;
    // Indexed from 1, as the world counts; slot 0 unused.
    std::array<Cp437, kRooms + 1> RoomName{};
    std::array<Cp437, kWords + 1> ObjName{};
    std::array<int16_t, kWords + 1> Loc{};  // 7..31: 0 carried, 1..19 a room, 99 out of play
    std::array<std::array<int16_t, kDirections + 1>, kRooms + 1> Exit{};
    Cp437 VerbCodes;
    Cp437 NounCodes;
    Cp437 AliasCodes;
    // The command being parsed.
    Cp437 Word;          // the typed line, later its verb cut to three letters
    Cp437 Code = "   ";  // the first three letters of the line's last word
    int16_t Noun = 0;    // word number of Code, 0 unknown
    int16_t Verb = 0;    // 1..11 after synonyms, 0 unknown
};

// The one game of the run.
extern GAMEREC Game;

}  // namespace game
