// The keyboard decoder on arbitrary terminal bytes: it never overruns its
// bounds, never hangs on a sequence and gives only well-formed keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/keydecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    platform::KeyDecoder d;
    d.family = static_cast<platform::TermFamily>(data[0] % 3);
    platform::KeyQueue q;
    auto check = [&] {
        if (d.seq_len < 0 || d.seq_len >= platform::kKeySeqMax) std::abort();
        if (q.count < 0 || q.count > platform::kKeyQueueMax) std::abort();
        while (q.count > 0) {
            platform::LocalKey k = platform::key_take(q);
            if (k.kind == platform::LocalKey::kExtended ? k.scan == 0 : k.kind != platform::LocalKey::kChar)
                std::abort();
        }
    };
    for (size_t i = 1; i < size; ++i) {
        // 0xFF never comes from a UTF-8 terminal: here it stands for the
        // short wait passing with nothing more.
        if (data[i] == 0xFF) {
            platform::key_wait_over(d, q);
            if (platform::key_pending(d)) std::abort();
        } else {
            platform::key_feed(d, data[i], q);
        }
        check();
    }
    platform::key_wait_over(d, q);
    if (platform::key_pending(d)) std::abort();
    check();
    return 0;
}
