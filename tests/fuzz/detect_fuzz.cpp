// Any bytes from the caller's terminal as answers to the terminal test: no
// undefined behaviour, the wait is bounded by the four seconds of a silent
// terminal, the RIP answer kept is bounded, and a RIP answer never leaves
// the line in UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/config.h"
#include "door/door.h"
#include "fake/door_fixture.h"
#include "platform/serial.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    fake::fresh_door(true);
    // The first byte picks the node's CHARSET=AUTO and what the drop file
    // said, the second where the answers pause and for how long; the rest is
    // what the terminal sends.
    door::Config.LineCharset = (data[0] & 1) != 0 ? door::NodeCharset::kAuto : door::NodeCharset::kCp437;
    door::Door.GraphMode = (data[0] & 2) != 0 ? 1 : 0;
    std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    size_t pause = bytes.empty() ? 0 : data[1] % (bytes.size() + 1);
    fake::caller_type(bytes.substr(0, pause), 20);
    fake::caller_type(bytes.substr(pause), 20 + (data[1] & 0x7F) * 30);
    const int64_t start = fake::now_ms();
    door::DETECT();
    if (fake::now_ms() - start > 4100) __builtin_trap();
    if (door::Door.RipActive.size() > 80) __builtin_trap();
    if (door::Door.GraphMode != 0 && door::Door.GraphMode != 1) __builtin_trap();
    if (!door::Door.RipActive.empty() && fake::line_charset() != platform::Charset::kCp437) __builtin_trap();
    door::Config = {};
    return 0;
}
