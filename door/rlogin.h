// The door as one game server for many boards: a caller who comes over
// rlogin, sent by a board that KESTREL.INI lists with its secret.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "door/config.h"
#include "terminal/cp437.h"

namespace door {

// The most a handshake may hold, and how long the client has to send it.
constexpr size_t kHandshakeMax = 1024;
constexpr int64_t kHandshakeMs = 10000;
// The longest caller's name taken from a handshake; the rest is cut.
constexpr size_t kHandshakeNameMax = 40;

// The client's three strings: two user names and "terminal/speed".
struct RloginHandshake {
    Cp437 client_user;
    Cp437 server_user;
    Cp437 terminal;
};

// A NUL and three NUL-ended strings, and nothing more; nothing when the
// bytes are not that.
std::optional<RloginHandshake> parse_handshake(std::string_view bytes);

// Whether given is the secret, compared in a time that does not tell how
// much of it was right.
bool same_secret(std::string_view given, std::string_view secret);

// The board a handshake comes from and the caller it names: one user name
// is a listed board's secret, the other the caller's name, in either
// order (clients differ). No board when neither is a secret.
struct RloginAdmission {
    const BoardEntry* board = nullptr;
    Cp437 caller;  // as handshake_name leaves it; empty when none is named
};
RloginAdmission admit(const RloginHandshake& handshake, const std::vector<BoardEntry>& boards);

// A caller's name from a handshake: control bytes taken out, blanks run
// together and trimmed, at most kHandshakeNameMax characters.
Cp437 handshake_name(std::string_view text);

// Whether the terminal type of "type/speed" draws ANSI: every type but
// an empty one and those of plain terminals ("dumb", "unknown", ...).
bool terminal_speaks_ansi(std::string_view terminal);
// The speed of "type/speed"; 38400 when it gives none.
int32_t terminal_speed(std::string_view terminal);

// The start of a call that comes over rlogin: the connection the service
// engine handed over, its handshake, its board and the call's record. A
// connection that is no listed board's ends the run at once, logged, with
// no game.
void rlogin_answer();
// The lowest free node of NODES=, held until the run ends; when every one
// is busy the caller is told so and the run ends.
void rlogin_take_node();

}  // namespace door
