// The house as it stands at eight in the evening, and the word tables.
#include "game/world.h"

#include <array>

#include "door/numbers.h"

namespace game {

namespace {

using Exits = std::array<std::array<int16_t, kDirections + 1>, kRooms + 1>;

constexpr std::array<std::string_view, kRooms + 1> kRoomNames{
    "",
    "Front Room",
    "Waiting Room",
    "Bathroom",
    "Office",
    "Balcony",
    "Alley",
    "Bar",
    "Brick Fireplace",
    "Hidden Corridor",
    "Secret Passage",
    "Turkish Bath Chamber",
    "Raft",
    "Massage Room",
    "Storeroom",
    "Loft",
    "Sauna",
    "Vado's Apartment",
    "Sitting Room",
    "S&M Chamber",
};

// The directions as the exit line prints them ("Up " keeps its blank),
// then the objects.
constexpr std::array<std::string_view, kWords + 1> kWordNames{
    "",
    "North",
    "South",
    "East",
    "West",
    "Up ",
    "Down",
    "Sledge Hammer",
    "Watch",
    "Leather Whip",
    "Dirty Magazine",
    "Switchblade",
    "Oar",
    "Key",
    "Beer",
    "Body Oil",
    "Suitcase",
    "Bucket",
    "Torch",
    "Nails",
    "Curtain",
    "Raft",
    "Rusty Gate",
    "Bedroom Door",
    "Fire in the Fireplace",
    "Toilet",
    "Sign",
    "Railing",
    "Brick Fireplace",
    "Rat",
    "Wine",
    "Cheddar Cheese",
};

// Where each object starts; the key is out of play until the rat is looked at.
// clang-format off
constexpr std::array<int16_t, kWords + 1> kStartLoc{
    0, 0, 0, 0, 0, 0, 0,                      // no object 0, the directions
    kBalcony, kFrontRoom, kHiddenCorridor,    // hammer, watch, whip
    kBathroom, kOffice, kAlley,               // magazine, switchblade, oar
    kOutOfPlay, kBar, kMassageRoom,           // key, beer, body oil
    kStoreroom, kStoreroom, kInsideFireplace, // suitcase, bucket, torch
    kLoft, kSauna, kTurkishBath,              // nails, curtain, raft
    kVadosApartment, kSittingRoom,            // gate, bedroom door
    kWaitingRoom, kBathroom, kFrontRoom,      // fire, toilet, sign
    kBalcony, kWaitingRoom, kSmChamber,       // railing, fireplace, rat
    kWaitingRoom, kWaitingRoom,               // wine, cheese
};
// clang-format on

// Room reached going North, South, East, West, Up, Down; 0 for no way.
// Each entry goes one way only.
constexpr Exits kStartExit{{
    {},
    {0, 0, 0, 3, 2, 0, 0},    // Front Room
    {0, 0, 0, 1, 0, 0, 0},    // Waiting Room
    {0, 0, 0, 4, 1, 0, 0},    // Bathroom
    {0, 0, 0, 5, 3, 0, 0},    // Office
    {0, 0, 0, 0, 4, 0, 0},    // Balcony
    {0, 0, 7, 0, 0, 5, 0},    // Alley
    {0, 6, 0, 0, 0, 4, 0},    // Bar
    {0, 0, 2, 0, 0, 0, 0},    // Brick Fireplace
    {0, 13, 0, 0, 0, 3, 0},   // Hidden Corridor
    {0, 11, 8, 0, 19, 0, 0},  // Secret Passage
    {0, 0, 10, 0, 0, 0, 0},   // Turkish Bath Chamber
    {0, 0, 11, 0, 0, 0, 0},   // Raft
    {0, 14, 9, 0, 0, 0, 0},   // Massage Room
    {0, 0, 13, 0, 0, 2, 0},   // Storeroom
    {0, 0, 0, 0, 0, 0, 16},   // Loft
    {0, 0, 0, 0, 0, 0, 0},    // Sauna
    {0, 0, 16, 0, 0, 0, 0},   // Vado's Apartment
    {0, 0, 17, 0, 0, 0, 0},   // Sitting Room
    {0, 0, 0, 10, 13, 0, 0},  // S&M Chamber
}};

// Three letters a word, in verb order: GO GET LOOK DROP HIT OPEN TIE PUSH
// PAY OIL ROW, then CLIMB TAKE READ THROW CUT, the synonyms of GO to HIT.
constexpr std::string_view kVerbCodes = "GO GETLOODROHITOPETIEPUSPAYOILROWCLITAKREATHRCUT";
// Word 10 is coded RAI and word 27 DIR: each has the other's code.
constexpr std::string_view kNounCodes =
    "NORSOUEASWESUP DOWSLEWATWHIRAISWIOARKEYBEEK-YSUIBUCTORNAICURRAFRUSBEDFIRTOISIGDIRBRIRATWINCHE";
// A code and a two-digit word number each; searched before the names, so
// FIR is the fireplace and never the fire.
constexpr std::string_view kAliasCodes = "N  01S  02E  03W  04U  05D  06HAM07MAG10SWI11BEE14OIL15GAT22DOO23FIF23FIR28";
constexpr int kSynonymsFrom = 12;  // CLIMB and on
constexpr int kVerbs = 11;

static_assert(kVerbCodes.size() == 3 * (kVerbs + 5));
static_assert(kNounCodes.size() == 3 * kWords);
static_assert(kAliasCodes.size() == 5 * 15);

template <size_t N>
std::array<Cp437, N> texts(const std::array<std::string_view, N>& names) {
    std::array<Cp437, N> out;
    for (size_t i = 0; i < N; ++i) out[i] = Cp437(names[i]);
    return out;
}

}  // namespace

void WORLDSET() {
    GAMEREC fresh;
    fresh.Room = kFrontRoom;
    fresh.RoomName = texts(kRoomNames);
    fresh.ObjName = texts(kWordNames);
    fresh.Loc = kStartLoc;
    fresh.Hour = 8;
    fresh.RaftSide = kTurkishBath;
    fresh.Exit = kStartExit;
    fresh.VerbCodes = kVerbCodes;
    fresh.AliasCodes = kAliasCodes;
    fresh.NounCodes = kNounCodes;
    // The counts, the clock's minutes and the three puzzle flags start at 0.
    Game = fresh;
}

int16_t word_number(std::string_view code) {
    // Only the first occurrence counts in each table: one that straddles
    // two entries hides a later aligned one.
    size_t p = Game.AliasCodes.find(code);
    if (p != Cp437::npos && p % 5 == 0 && p + 5 <= Game.AliasCodes.size())
        return door::text_number(std::string_view(Game.AliasCodes).substr(p + 3, 2));
    size_t q = Game.NounCodes.find(code);
    if (q != Cp437::npos && q % 3 == 0) return static_cast<int16_t>(q / 3 + 1);
    return 0;
}

int16_t verb_number(std::string_view code) {
    size_t p = Game.VerbCodes.find(code);
    if (p == Cp437::npos || p % 3 != 0) return 0;
    int16_t verb = static_cast<int16_t>(p / 3 + 1);
    return verb >= kSynonymsFrom ? static_cast<int16_t>(verb - kVerbs) : verb;
}

void CUTVERB() { Game.Word = Game.Word.substr(0, kCodeLength) + "   "; }

std::string_view verb_code() { return std::string_view(Game.Word).substr(0, kCodeLength); }

}  // namespace game
