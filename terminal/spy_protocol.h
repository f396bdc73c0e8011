// What a door and a sysop's spy say to each other over the spy socket.
//
// The door speaks first, one line of text: "PLUMHALL-SPY <version>\n".
// Then both sides send messages of a type byte, a payload length (two
// bytes, low byte first) and the payload:
//   door to spy  'F' frame      the whole local screen (see encode_frame)
//                'S' shell      run the sysop's shell on the spy's terminal
//                'E' end        the call ended; the payload says how
//   spy to door  'K' key        a key of the local keyboard: kind (1 a
//                               character, 2 an extended key), character,
//                               scan code
//                'D' shell done the shell has ended
// A message of a type the reader does not know is skipped; one longer than
// the bounds below ends the connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/cp437.h"
#include "terminal/keydecode.h"
#include "terminal/screen.h"

namespace terminal {

// What a spy learns of the call besides the screen.
struct SpyStatus {
    int node = 0;
    Cp437 name;             // the caller's, as the door shows it
    int minutes_left = 0;   // of the caller's time
    int64_t idle_secs = 0;  // since the caller's last key
    bool chat = false;      // the sysop's chat is open
};

constexpr int kSpyVersion = 1;
constexpr std::string_view kSpyGreeting = "PLUMHALL-SPY ";
// The longest greeting line read, its line end included.
constexpr size_t kSpyGreetingMax = 32;

constexpr char kSpyFrame = 'F';
constexpr char kSpyShell = 'S';
constexpr char kSpyEnd = 'E';
constexpr char kSpyKey = 'K';
constexpr char kSpyShellDone = 'D';

// The longest payload either side sends: a frame with the longest name.
constexpr size_t kSpyPayloadMax = 16 + 255 + kScreenRows * kScreenCols * 2;

// The door's greeting line.
std::string spy_greeting();

// A whole message: type, length and payload (cut to kSpyPayloadMax).
std::string spy_message(char type, std::string_view payload);

// A frame's payload: cursor row and column, flags (1 the cursor shows,
// 2 a chat is open), node (two bytes), minutes left (two bytes, signed),
// idle seconds (four bytes), the name's length and its bytes (at most
// 255), then every cell row by row, its character and its attribute.
struct SpyFrame {
    TextScreen screen;  // cells, cursor and its visibility
    SpyStatus status;
};
std::string spy_frame_payload(const TextScreen& screen, const SpyStatus& status);
std::optional<SpyFrame> spy_read_frame(std::string_view payload);

std::string spy_key_payload(const LocalKey& key);
std::optional<LocalKey> spy_read_key(std::string_view payload);

// Takes the bytes of one side as they come and hands out whole messages.
class SpyReader {
public:
    enum class Result { kNone, kMessage, kBad };
    // The spy's reader starts with the door's greeting to read; the
    // door's with messages straight away.
    explicit SpyReader(bool greeting) : greeting_(greeting) {}
    void feed(std::string_view bytes) { buf_.append(bytes); }
    // The greeting's version once read; nothing before, -1 when the line
    // is no spy greeting.
    std::optional<int> version() const { return version_; }
    // The next whole message; kBad when the bytes cannot be one (a
    // greeting that is none, a payload over the bound).
    Result next(char& type, std::string& payload);

private:
    bool greeting_;
    std::optional<int> version_;
    std::string buf_;
    size_t at_ = 0;
};

}  // namespace terminal
