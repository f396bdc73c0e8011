// What every benchmark takes first on its command line: the program to
// measure, build/plumhall unless named, made absolute.
#pragma once

#include <cstdlib>
#include <string>

inline std::string binary_arg(int argc, char** argv) {
    std::string binary = argc > 1 ? argv[1] : "build/plumhall";
    if (char* whole = ::realpath(binary.c_str(), nullptr)) {
        binary = whole;
        std::free(whole);
    }
    return binary;
}
