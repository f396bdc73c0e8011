// Code page 437 and UTF-8 at the caller's line, both ways.
#include "terminal/charset.h"

#include <array>

namespace terminal {

std::string cp437_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        unsigned char ch = static_cast<unsigned char>(c);
        if (ch < 0x80)
            out += c;
        else
            append_utf8(out, cp437_to_unicode(ch));
    }
    return out;
}

int Utf8Decoder::feed(unsigned char byte) {
    if (left_ > 0) {
        if ((byte & 0xC0) == 0x80) {
            cp_ = (cp_ << 6) | (byte & 0x3F);
            if (--left_ > 0) return -1;
            // The least code point of each length: anything smaller is an
            // over-long form, which a terminal never sends.
            constexpr std::array<char32_t, 5> kLeast = {0, 0, 0x80, 0x800, 0x10000};
            if (cp_ < kLeast[static_cast<size_t>(length_)] || cp_ > 0x10FFFF || (cp_ >= 0xD800 && cp_ <= 0xDFFF))
                return -1;
            unsigned char ch = unicode_to_cp437(cp_);
            return ch >= 0x80 ? ch : -1;
        }
        left_ = 0;  // a character cut short is dropped; this byte counts anew
    }
    if (byte < 0x80) return byte;
    if (byte >= 0xC2 && byte <= 0xDF) {
        cp_ = byte & 0x1F;
        length_ = 2;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        cp_ = byte & 0x0F;
        length_ = 3;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        cp_ = byte & 0x07;
        length_ = 4;
    } else {
        // A stray continuation byte, or one UTF-8 never uses (C0, C1 begin
        // only over-long forms; F5 and up go past Unicode).
        return -1;
    }
    left_ = length_ - 1;
    return -1;
}

void Utf8Decoder::feed(std::string_view in, Cp437& out) {
    for (char c : in) {
        int ch = feed(static_cast<unsigned char>(c));
        if (ch >= 0) out += static_cast<char>(ch);
    }
}

}  // namespace terminal
