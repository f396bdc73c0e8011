// Where a command leaves the player.
#pragma once

namespace game {

enum class Next {
    Room,    // the screen is cleared and the room shown again
    Prompt,  // the reply stays on the screen; only the prompt follows
    Over,    // the game is over
};

}  // namespace game
