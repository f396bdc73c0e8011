// The shared answers; each leaves its reply on the screen for the prompt.
#include "game/replies.h"

#include "game/gamerec.h"
#include "game/say.h"

namespace game {

Next NOWORD() {
    say(crlf() + "I don't know that word!");
    return Next::Prompt;
}

Next NOHOW() {
    say(crlf() + "I don't know how to do that.");
    return Next::Prompt;
}

Next NOTYET() {
    say(crlf() + "I can't do that to the " + Game.ObjName[Game.Noun] + "... yet.");
    return Next::Prompt;
}

Next CANTDO() {
    colour(kBrightRed);
    say(crlf() + "Sorry " + door::Door.FirstName + "... You can't do that.");
    return Next::Prompt;
}

Next NOTHING() {
    say(crlf() + "You see nothing special.");
    return Next::Prompt;
}

Next NOTHAVE() {
    say(crlf() + "You don't have it...");
    return Next::Prompt;
}

Next NOEFFECT() {
    say(crlf() + "Hmmm... Nothing happened...");
    return Next::Prompt;
}

}  // namespace game
