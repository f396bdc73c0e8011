// How long a door takes from the caller's hang-up to its exit, on a
// pseudo-terminal device line and on standard input and output: the door
// waits at its first question, the caller's side goes, the clock runs until
// the door has ended. Prints the median, the fastest and the slowest run of
// each. The goal is under 50 ms.
//
// Usage: hangup_bench [binary] [runs]   (build/plumhall and 21 by default)
// Built with -DPLUMHALL_BENCH=ON, or alone:
//   c++ -O2 -std=c++20 bench/hangup_bench.cpp -o hangup_bench
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_util.h"

namespace {

constexpr std::string_view kQuestion = "Care For Instructions?";

double now_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void set_up(const std::string& dir, const std::string& device) {
    write_board(dir, device, "detect rip/ansi=OFF\r\ncomport1 IRQ=4\r\ncomport1 BASE=3F8\r\n");
}

// Reads what the door sends until its first question; false after 10 s.
bool await_question(int fd) {
    std::string seen;
    double end = now_ms() + 10000;
    while (now_ms() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) {
            std::fprintf(stderr, "read: %zd after %zu bytes\n", n, seen.size());
            return false;
        }
        seen.append(buf, static_cast<size_t>(n));
        if (seen.find(kQuestion) != std::string::npos) return true;
    }
    std::fprintf(stderr, "%zu bytes, ending: %s\n", seen.size(),
                 seen.substr(seen.size() > 200 ? seen.size() - 200 : 0).c_str());
    return false;
}

// One run: milliseconds from the hang-up to the door's end; negative when
// the run went wrong.
double one_run(const std::string& binary, bool stdio) {
    char tmpl[] = "/tmp/plumhall-hangup-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return -1;
    const std::string dir = tmpl;
    int caller = -1;  // the caller's end: the pty's master, or the door's stdin
    int output = -1;  // what the door sends
    int door_in = -1, door_out = -1;
    int slave = -1;  // held until the door has its line: a master alone reads EIO
    if (stdio) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return -1;
        caller = in[1];
        door_in = in[0];
        output = out[0];
        door_out = out[1];
        set_up(dir, "STDIO");
    } else {
        caller = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (caller < 0 || ::grantpt(caller) != 0 || ::unlockpt(caller) != 0) return -1;
        output = caller;
        set_up(dir, ::ptsname(caller));
        slave = ::open(::ptsname(caller), O_RDWR | O_NOCTTY);
    }
    const std::string ini = dir + "/KESTREL.INI";
    pid_t pid = ::fork();
    if (pid == 0) {
        // As a BBS daemon runs it: a session of its own, no terminal.
        ::setsid();
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(door_in >= 0 ? door_in : null, 0);
        ::dup2(door_out >= 0 ? door_out : null, 1);
        ::dup2(null, 2);
        // Only the door's own ends stay open in it, or the hang-up is none.
        ::close(caller);
        if (slave >= 0) ::close(slave);
        if (stdio) ::close(output), ::close(door_in), ::close(door_out);
        ::setenv("KESTREL", ini.c_str(), 1);
        ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (door_in >= 0) ::close(door_in);
    if (door_out >= 0) ::close(door_out);
    double took = -1;
    if (pid > 0 && await_question(output)) {
        // Settled in its wait at the question.
        timespec settle{0, 200'000'000};
        ::nanosleep(&settle, nullptr);
        if (slave >= 0) ::close(slave);
        slave = -1;
        double start = now_ms();
        ::close(caller);
        caller = -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        took = now_ms() - start;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "the door ended with status %d\n", status);
            took = -1;
        }
    } else if (pid > 0) {
        std::fprintf(stderr, "the door did not ask its first question\n");
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    if (caller >= 0) ::close(caller);
    if (slave >= 0) ::close(slave);
    if (stdio) ::close(output);
    remove_dir(dir);
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    // The door runs in a scratch directory of its own: its path must not
    // depend on this one.
    const std::string binary = binary_arg(argc, argv);
    int runs = argc > 2 ? std::atoi(argv[2]) : 21;
    ::signal(SIGPIPE, SIG_IGN);
    for (bool stdio : {false, true}) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            double t = one_run(binary, stdio);
            if (t < 0) {
                std::fprintf(stderr, "run %d went wrong\n", i + 1);
                return 1;
            }
            times.push_back(t);
            std::fprintf(stderr, ".");
        }
        std::sort(times.begin(), times.end());
        std::printf("%-26s median %7.1f ms  fastest %7.1f ms  slowest %7.1f ms  (%d runs)\n",
                    stdio ? "standard input and output" : "pseudo-terminal device", times[times.size() / 2],
                    times.front(), times.back(), runs);
        std::fflush(stdout);
    }
    return 0;
}
