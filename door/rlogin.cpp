// A caller who comes over rlogin: his handshake read, his board found by
// its secret, his call's record made from what the handshake says.
#include "door/rlogin.h"

#include <algorithm>
#include <charconv>

#include "door/config.h"
#include "door/door.h"
#include "door/dropfile_text.h"
#include "door/numbers.h"
#include "door/session_log.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/rlogin.h"
#include "platform/system.h"

namespace door {

std::optional<RloginHandshake> parse_handshake(std::string_view bytes) {
    if (bytes.empty() || bytes.front() != '\0' || bytes.back() != '\0') return std::nullopt;
    bytes.remove_prefix(1);
    Cp437 fields[3];
    for (Cp437& field : fields) {
        const size_t nul = bytes.find('\0');
        if (nul == std::string_view::npos) return std::nullopt;
        field = Cp437(bytes.substr(0, nul));
        bytes.remove_prefix(nul + 1);
    }
    if (!bytes.empty()) return std::nullopt;
    return RloginHandshake{fields[0], fields[1], fields[2]};
}

bool same_secret(std::string_view given, std::string_view secret) {
    // Every byte of the longer one is looked at, wherever they differ.
    const size_t n = std::max(given.size(), secret.size());
    unsigned diff = given.size() == secret.size() ? 0U : 1U;
    for (size_t i = 0; i < n; ++i) {
        const unsigned a = i < given.size() ? static_cast<unsigned char>(given[i]) : 0U;
        const unsigned b = i < secret.size() ? static_cast<unsigned char>(secret[i]) : 0U;
        diff |= a ^ b;
    }
    return diff == 0;
}

RloginAdmission admit(const RloginHandshake& handshake, const std::vector<BoardEntry>& boards) {
    RloginAdmission a;
    // Every board is tried against both names, whichever matched first, so
    // the time taken tells nothing of which secret was near.
    const Cp437* caller = nullptr;
    for (const BoardEntry& board : boards) {
        const bool client = same_secret(handshake.client_user, board.Secret);
        const bool server = same_secret(handshake.server_user, board.Secret);
        if (a.board == nullptr && (client || server)) {
            a.board = &board;
            caller = client ? &handshake.server_user : &handshake.client_user;
        }
    }
    if (caller != nullptr) a.caller = handshake_name(*caller);
    return a;
}

Cp437 handshake_name(std::string_view text) {
    Cp437 name;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) continue;
        if (c == ' ' && (name.empty() || name.back() == ' ')) continue;
        if (name.size() == kHandshakeNameMax) break;
        name += static_cast<char>(c);
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

namespace {

Cp437 terminal_type(std::string_view terminal) {
    Cp437 type(terminal.substr(0, terminal.find('/')));
    for (char& c : type)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return type;
}

}  // namespace

bool terminal_speaks_ansi(std::string_view terminal) {
    // Terminals that draw no ANSI; every other type a client sends today
    // (ansi, ansi-bbs, syncterm, xterm, vt100, linux, screen) does.
    constexpr std::string_view kPlain[] = {"", "dumb", "unknown", "ascii", "tty", "vt52", "network"};
    const Cp437 type = terminal_type(terminal);
    return std::find(std::begin(kPlain), std::end(kPlain), type) == std::end(kPlain);
}

int32_t terminal_speed(std::string_view terminal) {
    constexpr int32_t kSpeed = 38400;  // a socket's, as boards write it
    const size_t slash = terminal.find('/');
    if (slash == std::string_view::npos) return kSpeed;
    const std::string_view digits = terminal.substr(slash + 1);
    int32_t speed = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), speed);
    if (ec != std::errc() || end != digits.data() + digits.size() || speed <= 0) return kSpeed;
    return speed;
}

namespace {

// The answers go out within this; a client that takes nothing is gone.
constexpr int64_t kSendMs = 5000;

int connection = -1;

// A connection that is no listed board's call: no game, a line in the
// session log and on standard error with the peer's address, and the
// connection closed as the run ends. Nothing of the handshake is told:
// neither a secret nor the name that came with it.
[[noreturn]] void refuse(std::string_view why) {
    const Cp437 text = "rlogin connection from " + Config.RloginPeer + " refused: " + Cp437(why) + ".";
    session_note(text);
    platform::stderr_note(text);
    end_start();
}

// A setting that leaves the server no board to serve, or no node.
[[noreturn]] void cannot_serve(const Cp437& message) {
    startup_failure(message);
    end_start();
}

void why_refused(platform::HandshakeRead read) {
    switch (read) {
        case platform::HandshakeRead::kComplete: return;
        case platform::HandshakeRead::kTimedOut:
            refuse("the handshake did not end within " + num_bare(int32_t{kHandshakeMs / 1000}) + " seconds");
        case platform::HandshakeRead::kTooLong:
            refuse("the handshake is longer than " + num_bare(int32_t{kHandshakeMax}) + " bytes");
        case platform::HandshakeRead::kClosed: refuse("the client closed the connection during the handshake");
        case platform::HandshakeRead::kNotRlogin: refuse("it does not begin with an rlogin handshake");
    }
}

}  // namespace

void rlogin_answer() {
    // The caller is on the connection, never on a terminal: a terminal the
    // run has is the sysop's, and standard error is the engine's log.
    platform::console_decide();
    std::string why;
    connection = platform::rlogin_connection(why);
    if (connection < 0) cannot_serve("plumhall RLOGIN: " + Cp437(why));
    Config.RloginPeer = platform::peer_address(connection);
    // A setting that stops the server is told the client on his connection.
    const Cp437 line = "RLOGIN:" + num_bare(int32_t{connection});
    Config.Line = line;
    check_bbs_name();
    if (!Config.BoardProblems.empty()) cannot_serve(Config.BoardProblems.front());
    if (Config.Boards.empty())
        cannot_serve("KESTREL.INI lists no board (BOARD <TAG>=<secret>): no board can send callers over rlogin");
    if (Door.NodeCount < 1) cannot_serve("KESTREL.INI has no NODES=: a caller over rlogin needs a node");
    Config.Line.clear();  // a refusal below tells the client nothing

    std::string bytes;
    why_refused(platform::read_handshake(connection, kHandshakeMax, kHandshakeMs, bytes));
    const std::optional<RloginHandshake> handshake = parse_handshake(bytes);
    if (!handshake) refuse("the handshake is malformed");
    const RloginAdmission admission = admit(*handshake, Config.Boards);
    if (admission.board == nullptr) refuse("the handshake names no listed board's secret");
    if (admission.caller.empty()) refuse("board " + admission.board->Tag + " named no caller");
    Config.RloginBoard = admission.board->Tag;

    // One NUL: the strings were received, and the line is the caller's.
    if (!platform::rlogin_send(connection, std::string_view("\0", 1), kSendMs))
        refuse("the client took no answer to its handshake");

    // The call's record, as a DOOR32.SYS of a socket would leave it.
    Door.UserName = admission.caller;
    drop::split_name(Door.UserName);
    NAMECASE(Door.FirstName);
    NAMECASE(Door.LastName);
    Door.GraphMode = terminal_speaks_ansi(handshake->terminal) ? 1 : 0;
    Door.ConnectBps = Door.PortBps = terminal_speed(handshake->terminal);
    Door.TimeLimit = Door.TimeLeft = static_cast<int16_t>(Config.RloginMinutes);
    Door.ComPort = 1;
    Door.LocalMode = 0;
    Door.PageLength = 23;
    Door.ScreenOn = 1;
    Door.DropLine = line;
    // A failure from here on is told to the caller on his own line.
    Config.Line = line;
}

void rlogin_take_node() {
    // The nodes' locks lie in the game's directory beside KESTREL.INI.
    const Cp437 dir = game_root();
    if (!platform::dir_exists(dir)) platform::make_dir(dir);
    std::string why;
    const int node = platform::node_lock_take(dir, Door.NodeCount, why);
    if (node < 0) cannot_serve("The nodes cannot be locked: " + Cp437(why));
    if (node == 0) {
        const Cp437 busy =
            "All " + num_bare(Door.NodeCount) + " nodes of " + Door.BbsName + " are busy. Please call again later.";
        platform::rlogin_send(connection, "\r\n" + busy + "\r\n", kSendMs);
        const Cp437 text = "rlogin connection from " + Config.RloginPeer + " (board " + Config.RloginBoard +
                           ") turned away: every node is busy.";
        session_note(text);
        platform::stderr_note(text);
        end_start();
    }
    Door.NodeNum = static_cast<int16_t>(node);
}

}  // namespace door
