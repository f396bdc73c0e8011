// The sysop's keyboard as the terminal sends it, turned into the keys of
// the PC keyboard: code page 437 characters, ESC, and extended keys with
// their PC scan codes. Pure: the console host feeds it the bytes it read
// and tells it when the short wait after a lone ESC has passed.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace terminal {

// One key from the local keyboard, as the PC keyboard gives it.
struct LocalKey {
    enum Kind : uint8_t { kNone, kChar, kExtended } kind = kNone;
    unsigned char ch = 0;    // kChar: the code page 437 character (ESC is 27)
    unsigned char scan = 0;  // kExtended: the PC scan code (F1 59, Up 72 ...)
};

// The terminals disagree only on the codes ESC [23~ to ESC [34~: rxvt
// (and PuTTY) send them for Shift-F1 to Shift-F10, xterm for F11 and F12
// and then Shift-F3 onwards, the Linux console for F11, F12 and
// Shift-F1 to Shift-F8.
enum class TermFamily : uint8_t { kXterm, kRxvt, kLinux };

// The family of a TERM value; xterm for everything not rxvt or linux
// (VTE, tmux, screen and the rest send xterm's codes).
TermFamily term_family(std::string_view term);

// Decoded keys waiting to be taken, oldest first. Like the PC's keyboard
// buffer it is small: a key that finds it full is lost.
constexpr int kKeyQueueMax = 64;
struct KeyQueue {
    std::array<LocalKey, kKeyQueueMax> keys{};
    int head = 0;
    int count = 0;
};
// False when the queue was full and the key was lost.
bool key_put(KeyQueue& q, LocalKey key);
// The oldest key, taken or only looked at; kNone when the queue is empty.
LocalKey key_take(KeyQueue& q);
LocalKey key_front(const KeyQueue& q);

// The longest escape sequence kept, its ESC included. A longer one is
// dropped whole: the bytes up to its final byte go nowhere.
constexpr int kKeySeqMax = 16;

// Most keys one byte can complete: ESC, ESC and a character, when a
// character ends two pending ESCs that began no sequence.
constexpr int kKeysPerByte = 3;

struct KeyDecoder {
    TermFamily family = TermFamily::kXterm;
    std::array<unsigned char, kKeySeqMax> seq{};  // from its ESC on
    int seq_len = 0;
    bool discarding = false;  // inside an over-long sequence
    char32_t utf8_cp = 0;     // the character being assembled
    int utf8_left = 0;        // continuation bytes still to come
    int utf8_len = 0;         // its length in bytes
    // A terminal in a single-byte set (code page 437, Latin-1) sends each
    // character as one byte: from 0x80 up, the code page 437 character
    // each stands for, 0 for none. Otherwise those bytes are UTF-8.
    bool single_byte = false;
    std::array<unsigned char, 128> high_keys{};
};

// One byte from the terminal; the keys it completes go to out.
void key_feed(KeyDecoder& d, unsigned char byte, KeyQueue& out);
void key_feed(KeyDecoder& d, std::string_view bytes, KeyQueue& out);

// True while a sequence or a character is half read: the host then waits
// a short while for the rest before it calls key_wait_over.
bool key_pending(const KeyDecoder& d);

// No more bytes came within the wait: a lone ESC is the ESC key, ESC and
// one more byte are the ESC key and that key (Alt and a key on terminals
// that send Alt as an ESC in front); a longer unfinished sequence and an
// unfinished character are dropped.
void key_wait_over(KeyDecoder& d, KeyQueue& out);

}  // namespace terminal
