// The telnet filter on any bytes from the caller, in any pieces: never more
// data or answers than came in, and the state machine always bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "terminal/telnet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    terminal::TelnetState state;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first byte cuts the rest into reads of that length.
    const size_t piece = size > 0 ? data[0] % 16 + 1 : 1;
    size_t in = 0;
    std::string out, answers;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        std::string_view read = bytes.substr(at, piece);
        telnet_receive(state, read, out, answers);
        in += read.size();
        if (out.size() > in || answers.size() > in) std::abort();
        if (state.sub_length > terminal::telnet::kSubnegotiationMax + 1) std::abort();
    }
    return 0;
}
