// The PC keyboard's peek at the local keys, over the console's own.
#include "platform/console.h"

namespace platform {

uint16_t KEYPEEK() {
    LocalKey k = local_key_peek();
    switch (k.kind) {
        case LocalKey::kNone: return 0;
        case LocalKey::kChar: return k.ch != 0 ? k.ch : 0x0100;
        case LocalKey::kExtended: return static_cast<uint16_t>(k.scan << 8);
    }
    return 0;
}

}  // namespace platform
