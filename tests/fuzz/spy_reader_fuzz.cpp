// The spy's reader on any bytes from the other side, in any pieces: it
// hands out only messages within the bound, and every frame and key it
// hands out reads back without fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "terminal/spy_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte: which side reads (the spy reads a greeting first) and
    // the length of each read.
    const bool greeting = (data[0] & 0x80) != 0;
    const size_t piece = data[0] % 64 + 1;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    terminal::SpyReader reader(greeting);
    for (size_t at = 0; at < bytes.size(); at += piece) {
        reader.feed(bytes.substr(at, piece));
        char type = 0;
        std::string payload;
        terminal::SpyReader::Result r;
        while ((r = reader.next(type, payload)) == terminal::SpyReader::Result::kMessage) {
            if (payload.size() > terminal::kSpyPayloadMax) std::abort();
            if (type == terminal::kSpyFrame) {
                if (auto f = terminal::spy_read_frame(payload)) {
                    if (f->screen.row < 1 || f->screen.row > terminal::kScreenRows) std::abort();
                    if (f->screen.col < 1 || f->screen.col > terminal::kScreenCols) std::abort();
                }
            } else if (type == terminal::kSpyKey) {
                (void)terminal::spy_read_key(payload);
            }
        }
        if (r == terminal::SpyReader::Result::kBad) return 0;
    }
    return 0;
}
