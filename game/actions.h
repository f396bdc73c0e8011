// The verbs: what the player can do to the things in the house.
#pragma once

#include <string_view>

#include "game/next.h"

namespace game {

// The three questions for a second object, eleven blanks deep.
inline constexpr std::string_view kAskIn = "           ...In";
inline constexpr std::string_view kAskWith = "           ...With";
inline constexpr std::string_view kAskTo = "           ...To";

// Asks "<prompt> what?" and keeps the first three letters of the answer's
// first word in Word.
void ASKWHAT(std::string_view prompt);
// The player picks up the object of the command.
Next TAKE();

// GO and CLIMB.
Next GO();
Next GET();
Next LOOK();
Next DROP();
Next HIT();
Next OPEN();
Next TIE();
Next PUSH();
Next PAY();
Next OIL();
Next ROW();

}  // namespace game
