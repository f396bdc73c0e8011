// A caller who reads nothing, against the door on a telnet socket
// (SOCKET:3). First he floods it with option changes (DO ECHO, DONT ECHO,
// up to a gigabyte) and reads none of the answers: how much the door took
// and its peak memory (VmHWM of /proc/PID/status) against its memory
// before. Then, with a time limit of 2 minutes and INACTIVITY=1, he plays,
// stops reading and goes on typing a command ten times a second: how long
// until the door lets him go, and how the session log says the call ended.
//
// Usage: stall_bench [binary] [megabytes] [flood seconds]
//   (build/plumhall, 1024 and 10 by default)
// Built with -DPLUMHALL_BENCH=ON, or alone:
//   c++ -O2 -std=c++20 bench/stall_bench.cpp -o stall_bench
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "bench_util.h"

namespace {

struct Door {
    pid_t pid = -1;
    int caller = -1;
    std::string dir;
};

// Starts the door as a board that hands it the caller's socket does: a
// session of its own, no terminal, the door's end of a socket pair as
// descriptor 3. With a small send buffer the door's socket models a caller
// whose window is shut after a few kilobytes.
Door start(const std::string& binary, int minutes, int send_buffer) {
    Door d;
    char tmpl[] = "/tmp/plumhall-stall-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return d;
    d.dir = tmpl;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return d;
    if (send_buffer > 0) ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof send_buffer);
    d.caller = fds[1];
    write_board(d.dir, "SOCKET:3", "detect rip/ansi=OFF\r\nINACTIVITY=1\r\nSESSION LOG=" + d.dir + "/session.log\r\n",
                "GR", minutes);
    const std::string ini = d.dir + "/KESTREL.INI";
    d.pid = ::fork();
    if (d.pid == 0) {
        ::setsid();
        if (::chdir(d.dir.c_str()) != 0) ::_exit(126);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::dup2(fds[0], 3);
        ::fcntl(3, F_SETFD, 0);  // inherited by the door
        ::setenv("KESTREL", ini.c_str(), 1);
        ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[0]);
    return d;
}

void stop(Door& d) {
    if (d.caller >= 0) ::close(d.caller);
    if (d.pid > 0) {
        ::kill(d.pid, SIGTERM);
        ::waitpid(d.pid, nullptr, 0);
    }
    remove_dir(d.dir);
}

// A figure of the process's memory in kB: "VmRSS" now, "VmHWM" its peak.
long memory_kb(pid_t pid, std::string_view field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::atol(line.c_str() + field.size() + 1);
    return 0;
}

void flood(const std::string& binary, size_t megabytes, double seconds) {
    Door d = start(binary, 45, 0);
    std::string seen;
    if (d.pid <= 0 || !await(d.caller, "Y/n", seen)) {
        std::printf("flood: the door did not ask its first question\n");
        stop(d);
        return;
    }
    const long before = memory_kb(d.pid, "VmRSS");
    std::string requests;
    for (int i = 0; i < 16384; ++i) requests += "\xff\xfd\x01\xff\xfe\x01";
    const size_t total = megabytes << 20;
    size_t sent = 0;
    const double t0 = now_us();
    const double end = t0 + seconds * 1e6;
    while (sent < total && now_us() < end) {
        const size_t at = sent % requests.size();
        const size_t want = std::min(requests.size() - at, total - sent);
        ssize_t n = ::send(d.caller, requests.data() + at, want, MSG_DONTWAIT);
        if (n > 0)
            sent += static_cast<size_t>(n);
        else
            ::usleep(1000);  // the door takes nothing more for now
    }
    const double took = (now_us() - t0) / 1e6;
    const long peak = memory_kb(d.pid, "VmHWM");
    std::printf("flood: the door took %.1f MB of %zu MB in %.1f s; memory %ld kB before, peak %ld kB (+%ld kB)\n",
                static_cast<double>(sent) / (1 << 20), megabytes, took, before, peak, peak - before);
    stop(d);
}

void let_go(const std::string& binary) {
    Door d = start(binary, 2, 4096);
    std::string seen;
    bool playing = d.pid > 0 && await(d.caller, "Y/n", seen);
    if (playing) {
        ::usleep(200'000);
        playing = ::write(d.caller, "n\r", 2) == 2 && await(d.caller, "What do you want to do?", seen);
    }
    if (!playing) {
        std::printf("let go: the door did not reach its prompt\n");
        stop(d);
        return;
    }
    // From here on nothing is read.
    const double t0 = now_us();
    int status = 0;
    bool ended = false;
    while (!ended && now_us() - t0 < 300e6) {
        ssize_t typed = ::send(d.caller, "look\r", 5, MSG_DONTWAIT);
        (void)typed;  // a full socket takes no more: he types on regardless
        ::usleep(100'000);
        ended = ::waitpid(d.pid, &status, WNOHANG) == d.pid;
    }
    const double took = (now_us() - t0) / 1e6;
    std::string how;
    std::ifstream log(d.dir + "/session.log");
    for (std::string line; std::getline(log, line);) how = line.substr(line.find(": ") + 2);
    if (ended) {
        d.pid = -1;
        std::printf("let go: %.1f s after the caller stopped reading, exit code %d: %s\n", took,
                    WIFEXITED(status) ? WEXITSTATUS(status) : -1, how.c_str());
    } else {
        std::printf("let go: still there after %.0f s\n", took);
    }
    stop(d);
}

}  // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    const std::string binary = binary_arg(argc, argv);
    const size_t megabytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1024;
    const double seconds = argc > 3 ? std::strtod(argv[3], nullptr) : 10;
    flood(binary, megabytes, seconds);
    let_go(binary);
    return 0;
}
