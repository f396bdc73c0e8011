// Any bytes from the caller into the input line: no undefined behaviour,
// the line keeps to its length and holds only printable characters, and
// nothing but those, erasures and the line end is echoed back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/door.h"
#include "fake/door_fixture.h"
#include "platform/serial.h"
#include "terminal/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    fake::fresh_door(true);
    // The first byte picks the line's length and the case, the second where
    // the caller pauses for a moment; the rest is what the caller sends.
    size_t max = data[0] % 80 + 1;
    door::Door.KeepCase = (data[0] & 0x80) != 0 ? 1 : 0;
    std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    size_t pause = bytes.empty() ? 0 : data[1] % (bytes.size() + 1);
    fake::caller_type(bytes.substr(0, pause), 1);
    fake::caller_type(bytes.substr(pause), 300 + (data[1] & 0x7F));
    fake::caller_type("\r", 2000);
    std::string line(max, ' ');
    door::DOORGETS(line);
    if (line.size() > max) __builtin_trap();
    for (unsigned char c : line)
        if (c < 32 || c > 126) __builtin_trap();
    for (unsigned char c : fake::sent())
        if (c != '\b' && c != '\r' && c != '\n' && (c < 32 || c > 126)) __builtin_trap();
    const terminal::TextScreen& s = terminal::screen();
    if (s.row < 1 || s.row > terminal::kScreenRows || s.col < 1 || s.col > terminal::kScreenCols) __builtin_trap();
    return 0;
}
