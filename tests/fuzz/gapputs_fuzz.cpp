// Any bytes through the markup, the local screen's interpreter and the
// input line: no undefined behaviour, the cursor stays on the screen.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/door.h"
#include "fake/fake_platform.h"
#include "terminal/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fake::reset();
    door::Door = {};
    door::gapputs_reset();
    door::Door.CrLf = "\r\n";
    door::Door.LocalMode = 1;
    door::Door.BbsType = "LOCAL";
    std::string bytes(reinterpret_cast<const char*>(data), size);
    door::Door.GraphMode = size > 0 && (data[0] & 1);
    terminal::scr_view(1, 23);
    door::DOORPUTS(bytes, 0, 1);
    door::GAPPUTS(bytes);
    // The same bytes typed at the keyboard into a short line.
    fake::local_type(bytes);
    fake::local_type("\r");
    std::string line(10, ' ');
    door::DOORGETS(line);
    const terminal::TextScreen& s = terminal::screen();
    if (s.row < 1 || s.row > terminal::kScreenRows || s.col < 1 || s.col > terminal::kScreenCols) __builtin_trap();
    return 0;
}
