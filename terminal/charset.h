// The caller's character set at the line: code page 437 out as UTF-8, and a
// UTF-8 caller's keys back into code page 437.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/cp437.h"

namespace terminal {

// Code page 437 text as UTF-8 for a caller whose terminal speaks it: each
// byte above 127 becomes its Unicode character. Bytes below 128 go as they
// are, the control bytes among them: on the line they are the terminal's
// commands (CR, LF, BS, BEL, ESC), not the PC's glyphs.
std::string cp437_to_utf8(std::string_view text);

// A UTF-8 caller's bytes turned back into code page 437, one byte at a time.
// A character code page 437 lacks is dropped, and so is a malformed or
// over-long sequence, a surrogate or a value past Unicode. A character whose
// PC glyph sits on a control code (the smileys, the arrows, the house) is
// dropped too: arriving as 1 to 31 or 127 it would be a key the caller never
// pressed. At most one byte comes out for each byte in.
class Utf8Decoder {
public:
    // The code page 437 byte the input completes, or -1 while a character is
    // still arriving or when it is dropped. A byte below 128 comes back at
    // once; one that cuts a character short ends it, and is taken itself.
    int feed(unsigned char byte);
    // Feeds every byte of the input and appends what comes out.
    void feed(std::string_view in, Cp437& out);
    // True while a character has begun and not ended.
    bool pending() const { return left_ > 0; }
    // Forgets a character cut short (the line closed, the caller went).
    void reset() { left_ = 0; }

private:
    char32_t cp_ = 0;
    int length_ = 0;  // bytes of the character begun, 2 to 4
    int left_ = 0;    // continuation bytes still to come
};

}  // namespace terminal
