// The spy's reader on any bytes from the other side, in any pieces: it
// hands out only messages within the bound, and every frame, change and
// key it hands out reads back without fault; changes are made to the
// screen the frames and changes before them left, as a spy makes them, and
// what they make is made again from the door's side into the same screen.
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
    terminal::SpyFrame shown;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        reader.feed(bytes.substr(at, piece));
        char type = 0;
        std::string payload;
        terminal::SpyReader::Result r;
        while ((r = reader.next(type, payload)) == terminal::SpyReader::Result::kMessage) {
            if (payload.size() > terminal::kSpyPayloadMax) std::abort();
            if (type == terminal::kSpyFrame || type == terminal::kSpyChanges) {
                auto f = type == terminal::kSpyFrame ? terminal::spy_read_frame(payload)
                                                     : terminal::spy_read_changes(payload, shown);
                if (!f) continue;
                if (f->screen.row < 1 || f->screen.row > terminal::kScreenRows) std::abort();
                if (f->screen.col < 1 || f->screen.col > terminal::kScreenCols) std::abort();
                // What the door would send for the same step makes the same screen.
                if (auto again = terminal::spy_changes_payload(shown.screen, f->screen, f->status)) {
                    auto back = terminal::spy_read_changes(*again, shown);
                    if (!back || back->screen.cells != f->screen.cells) std::abort();
                }
                shown = std::move(*f);
            } else if (type == terminal::kSpyKey) {
                (void)terminal::spy_read_key(payload);
            }
        }
        if (r == terminal::SpyReader::Result::kBad) return 0;
    }
    return 0;
}
