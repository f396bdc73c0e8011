// The rlogin handshake on any bytes: taken apart or refused, and the
// caller's name it gives always bounded and free of control bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "door/rlogin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<door::RloginHandshake> handshake = door::parse_handshake(bytes);
    if (!handshake) return 0;
    const std::vector<door::BoardEntry> boards = {{"HAVEN", "hunter2"}, {"OTHER", "\xff"}};
    const door::RloginAdmission a = door::admit(*handshake, boards);
    if (a.caller.size() > door::kHandshakeNameMax) std::abort();
    for (unsigned char c : a.caller)
        if (c < 0x20 || c == 0x7F) std::abort();
    door::terminal_speaks_ansi(handshake->terminal);
    if (door::terminal_speed(handshake->terminal) <= 0) std::abort();
    return 0;
}
