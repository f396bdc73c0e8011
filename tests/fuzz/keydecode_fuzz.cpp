// The keyboard decoder on arbitrary terminal bytes: it never overruns its
// bounds, never hangs on a sequence and gives only well-formed keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "terminal/keydecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    terminal::KeyDecoder d;
    d.family = static_cast<terminal::TermFamily>(data[0] % 3);
    terminal::KeyQueue q;
    auto check = [&] {
        if (d.seq_len < 0 || d.seq_len >= terminal::kKeySeqMax) std::abort();
        if (q.count < 0 || q.count > terminal::kKeyQueueMax) std::abort();
        while (q.count > 0) {
            terminal::LocalKey k = terminal::key_take(q);
            if (k.kind == terminal::LocalKey::kExtended ? k.scan == 0 : k.kind != terminal::LocalKey::kChar)
                std::abort();
        }
    };
    for (size_t i = 1; i < size; ++i) {
        // 0xFF never comes from a UTF-8 terminal: here it stands for the
        // short wait passing with nothing more.
        if (data[i] == 0xFF) {
            terminal::key_wait_over(d, q);
            if (terminal::key_pending(d)) std::abort();
        } else {
            terminal::key_feed(d, data[i], q);
        }
        check();
    }
    terminal::key_wait_over(d, q);
    if (terminal::key_pending(d)) std::abort();
    check();
    return 0;
}
