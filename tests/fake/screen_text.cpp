#include "fake/screen_text.h"

namespace fake {

std::string row(int r) { return terminal::scr_row_text(r); }

uint8_t attr_at(int r, int c) { return terminal::scr_cell(r, c).attr; }

std::string window_text() {
    std::string out;
    for (int r = 1; r <= terminal::kScreenRows; ++r) {
        std::string text = row(r);
        if (text.empty()) continue;
        if (!out.empty()) out += '\n';
        out += text;
    }
    return out;
}

}  // namespace fake
