// The rules of paths: either separator, and the door's tests of a path.
#include "platform/files.h"

namespace platform {

std::string host_path(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// Paths are not cut to a DOS buffer: on the host they are often longer.
void DIREXIST(std::string_view path, int16_t& result) {
    result = 0;
    if (path.empty()) return;
    if (path.find_first_of("?*") != std::string_view::npos) return;
    if (path == "\\" || path == "/") {
        result = -1;
        return;
    }
    char last = path.back();
    if (last == '\\' || last == '/') return;
    result = dir_exists(path) ? -1 : 0;
}

int16_t CANOPEN(std::string_view path) { return can_open(path) ? -1 : 0; }

}  // namespace platform
