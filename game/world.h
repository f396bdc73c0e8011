// The house and its words, and a new game set up from them.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/gamerec.h"

namespace game {

// Rooms.
enum RoomNumber : int16_t {
    kFrontRoom = 1,
    kWaitingRoom = 2,
    kBathroom = 3,
    kOffice = 4,
    kBalcony = 5,
    kAlley = 6,
    kBar = 7,
    kInsideFireplace = 8,
    kHiddenCorridor = 9,
    kSecretPassage = 10,
    kTurkishBath = 11,
    kOnTheRaft = 12,
    kMassageRoom = 13,
    kStoreroom = 14,
    kLoft = 15,
    kSauna = 16,
    kVadosApartment = 17,
    kSittingRoom = 18,
    kSmChamber = 19,
};

// Word numbers: the directions, then the objects.
enum WordNumber : int16_t {
    kNorth = 1,
    kSouth = 2,
    kEast = 3,
    kWest = 4,
    kUp = 5,
    kDown = 6,
    kHammer = 7,
    kWatch = 8,
    kWhip = 9,
    kMagazine = 10,  // also RAILING, whose code is RAI
    kSwitchblade = 11,
    kOar = 12,
    kKey = 13,
    kBeer = 14,
    kBodyOil = 15,
    kSuitcase = 16,
    kBucket = 17,
    kTorch = 18,
    kNails = 19,
    kCurtain = 20,
    kRaft = 21,
    kGate = 22,
    kBedroomDoor = 23,
    kFire = 24,
    kToilet = 25,
    kSign = 26,
    kRailing = 27,  // also DIRTY, whose code is DIR
    kFireplace = 28,
    kRat = 29,
    kWine = 30,
    kCheese = 31,
};

// The cut-open suitcase is called this, and only the money pays.
constexpr std::string_view kMoney = "Money";
// The bedroom door once the key has opened it.
constexpr std::string_view kVadoInBed = "Vado in her Bed";

// A new game: the player in the Front Room at 8:00, every object where it
// starts, every puzzle unsolved and the word tables as they were made.
void WORLDSET();

// The letters a word is known by.
constexpr size_t kCodeLength = 3;

// The word number of a three-letter code: the aliases first, then the
// names; 0 for a word the game does not know.
int16_t word_number(std::string_view code);
// The verb number of a command's first three letters, synonyms folded
// onto their verbs (CLIMB is GO ...); 0 for no verb.
int16_t verb_number(std::string_view code);

// Word keeps its first three letters, followed by three blanks.
void CUTVERB();
// The first three letters of Word, which is what is compared after CUTVERB.
std::string_view verb_code();

}  // namespace game
