// What a door and a sysop's spy say to each other over the spy socket.
//
// The door speaks first, one line of text: "PLUMHALL-SPY <version>\n".
// Then both sides send messages of a type byte, a payload length (two
// bytes, low byte first) and the payload:
//   door to spy  'F' frame      the whole local screen (spy_frame_payload)
//                'C' changes    what changed since the spy's last frame
//                               (spy_changes_payload), only to a spy that
//                               asked for them
//                'S' shell      run the sysop's shell on the spy's terminal
//                'E' end        the call ended; the payload says how
//   spy to door  'K' key        a key of the local keyboard: kind (1 a
//                               character, 2 an extended key), character,
//                               scan code
//                'D' shell done the shell has ended
//                'C' changes    this spy reads changes; until it says so
//                               every frame is whole
// A message of a type the reader does not know is skipped; one longer than
// the bounds below ends the connection. A door that knows no changes skips
// the spy's 'C' and goes on sending whole frames, and a spy that knows none
// never asks for them, so either side may be older than the other.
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
constexpr char kSpyChanges = 'C';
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

// What changed from one screen to the next: the frame's fields up to the
// cells (cursor, flags, the call's state), then runs of changed cells, each
// its first cell's place counted from 0 row by row (two bytes), its number
// of cells (two bytes) and those cells as a frame has them. Nothing when
// that is no shorter than the whole frame, which goes instead.
std::optional<std::string> spy_changes_payload(const TextScreen& from, const TextScreen& to, const SpyStatus& status);
// The screen that was before with the changes made; nothing, and before
// untouched, when a run leaves the screen or the payload is cut short.
std::optional<SpyFrame> spy_read_changes(std::string_view payload, const SpyFrame& before);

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
