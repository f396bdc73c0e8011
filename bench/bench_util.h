// What the benchmarks share: the program to measure, the clock, and
// reading the caller's side until a text has come.
#pragma once

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

// The program to measure, first on the command line: build/plumhall unless
// named, made absolute.
inline std::string binary_arg(int argc, char** argv) {
    std::string binary = argc > 1 ? argv[1] : "build/plumhall";
    if (char* whole = ::realpath(binary.c_str(), nullptr)) {
        binary = whole;
        std::free(whole);
    }
    return binary;
}

inline double now_us() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// Reads fd until what came holds text; false after 10 s or at its end.
// Counts what it read in bytes, when given.
inline bool await(int fd, std::string_view text, std::string& seen, size_t* bytes = nullptr) {
    const double end = now_us() + 10e6;
    while (now_us() < end) {
        if (seen.find(text) != std::string::npos) return true;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[65536];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        seen.append(buf, static_cast<size_t>(n));
        if (bytes != nullptr) *bytes += static_cast<size_t>(n);
    }
    return false;
}

// A board of one node in dir: KESTREL.INI with the node's line (device) and
// the extra lines given, and the node's DOOR.SYS for Ada Lovelace on COM1 at
// 38400 bps with 45 minutes left, ANSI (GR), unless told.
inline void write_board(const std::string& dir, const std::string& device,
                        std::string_view extra = "detect rip/ansi=OFF\r\n", std::string_view graphics = "GR",
                        int minutes = 45) {
    std::ofstream(dir + "/KESTREL.INI", std::ios::binary)
        << "BBS NAME=Bench BBS\r\nBBS TYPE=WILDCAT\r\nNODES=1\r\n"
        << extra << "NODE1=" << dir << "/DOOR.SYS\r\nNODE1 DEVICE=" << device << "\r\n";
    std::ofstream(dir + "/DOOR.SYS", std::ios::binary)
        << "COM1:\r\n38400\r\n8\r\n1\r\nN\r\nY\r\nN\r\nN\r\nN\r\nADA LOVELACE\r\nLondon\r\n555-1212\r\n555-3434\r\n"
        << "SECRET\r\n50\r\n7\r\n05/04/96\r\n"
        << minutes * 60 << "\r\n"
        << minutes << "\r\n"
        << graphics << "\r\n24\r\n";
}

// Removes a scratch directory and all in it; says so when it cannot.
inline void remove_dir(const std::string& dir) {
    const std::string rm = "rm -rf '" + dir + "'";
    if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
}
