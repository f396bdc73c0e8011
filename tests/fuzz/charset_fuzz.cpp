// The caller's UTF-8 decoder on arbitrary bytes: never more out than in, and
// code page 437 text sent as UTF-8 and typed back is the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/charset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    terminal::Utf8Decoder d;
    Cp437 out;
    size_t fed = 0;
    for (char c : bytes) {
        int ch = d.feed(static_cast<unsigned char>(c));
        if (ch < -1 || ch > 255) std::abort();
        if (ch >= 0) out += static_cast<char>(ch);
        if (out.size() > ++fed) std::abort();
    }

    terminal::Utf8Decoder back;
    Cp437 again;
    back.feed(terminal::cp437_to_utf8(bytes), again);
    if (again != bytes || back.pending()) std::abort();
    return 0;
}
