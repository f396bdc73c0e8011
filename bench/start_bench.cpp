// How long a caller waits from the door's start to its first question, with
// the terminal detection on, against a terminal that answers: the door runs
// on a pseudo-terminal device line, on standard input and output (a
// pseudo-terminal, as boards start native doors) and on a telnet socket;
// this program plays the caller's terminal and answers the cursor-position
// query as an ANSI terminal does (and the RIP query too, as a RIP terminal,
// for "rip"). "off" is the same start with the detection off. Prints the
// median, the fastest and the slowest run of each line kind.
//
// Usage: start_bench [binary] [runs] [ansi|rip|off]   (build/plumhall, 5, ansi)
// Built with -DPLUMHALL_BENCH=ON, or alone:
//   c++ -O2 -std=c++20 bench/start_bench.cpp -o start_bench
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_util.h"

namespace {

constexpr std::string_view kQuestion = "Care For Instructions?";

enum class Line { Pty, Stdio, Socket };

double now_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void set_up(const std::string& dir, const std::string& device, bool detect) {
    std::ofstream(dir + "/KESTREL.INI", std::ios::binary)
        << "BBS NAME=Bench BBS\r\nBBS TYPE=WILDCAT\r\nNODES=1\r\n"
        << "detect rip/ansi=" << (detect ? "ON" : "OFF") << "\r\n"
        << "NODE1=" << dir << "/DOOR.SYS\r\nNODE1 DEVICE=" << device << "\r\n";
    // An ANSI caller on COM1 with 45 minutes left.
    std::ofstream(dir + "/DOOR.SYS", std::ios::binary)
        << "COM1:\r\n38400\r\n8\r\n1\r\nN\r\nY\r\nN\r\nN\r\nN\r\nADA LOVELACE\r\nLondon\r\n555-1212\r\n555-3434\r\n"
        << "SECRET\r\n50\r\n7\r\n05/04/96\r\n2700\r\n45\r\nGR\r\n24\r\n";
}

// Plays the terminal until the first question has come; false after 10 s.
bool answer_until_question(int fd, bool rip) {
    std::string seen;
    size_t answered_cpr = 0, answered_rip = 0;
    const double end = now_ms() + 10000;
    while (now_ms() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        seen.append(buf, static_cast<size_t>(n));
        // Each query is answered once, as it arrives.
        for (size_t at = seen.find("\x1b[6n", answered_cpr); at != std::string::npos;
             at = seen.find("\x1b[6n", answered_cpr)) {
            answered_cpr = at + 4;
            if (::write(fd, "\x1b[1;1R", 6) != 6) return false;
        }
        for (size_t at = seen.find("\x1b[!", answered_rip); rip && at != std::string::npos;
             at = seen.find("\x1b[!", answered_rip)) {
            answered_rip = at + 3;
            if (::write(fd, "RIPSCRIP015400", 14) != 14) return false;
        }
        if (seen.find(kQuestion) != std::string::npos) return true;
    }
    return false;
}

// One start: milliseconds from the fork to the first question; negative
// when the run went wrong.
double one_run(const std::string& binary, Line line, const std::string& mode) {
    char tmpl[] = "/tmp/plumhall-start-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return -1;
    const std::string dir = tmpl;
    int caller = -1;  // the terminal's end
    int door = -1;    // the door's end: the pty's slave or the socket
    if (line == Line::Socket) {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return -1;
        caller = fds[1];
        door = fds[0];
        set_up(dir, "SOCKET:3", mode != "off");
    } else {
        caller = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (caller < 0 || ::grantpt(caller) != 0 || ::unlockpt(caller) != 0) return -1;
        const std::string slave = ::ptsname(caller);
        door = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
        set_up(dir, line == Line::Pty ? slave : "STDIO", mode != "off");
    }
    const std::string ini = dir + "/KESTREL.INI";
    const double start = now_ms();
    pid_t pid = ::fork();
    if (pid == 0) {
        // As a BBS daemon runs it: a session of its own, no terminal.
        ::setsid();
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(line == Line::Stdio ? door : null, 0);
        ::dup2(line == Line::Stdio ? door : null, 1);
        ::dup2(null, 2);
        if (line == Line::Socket) {
            ::dup2(door, 3);
            ::fcntl(3, F_SETFD, 0);  // inherited by the door
        }
        ::close(caller);
        ::setenv("KESTREL", ini.c_str(), 1);
        ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    double took = -1;
    if (pid > 0 && answer_until_question(caller, mode == "rip")) took = now_ms() - start;
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    ::close(caller);
    ::close(door);
    remove_dir(dir);
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string binary = binary_arg(argc, argv);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string mode = argc > 3 ? argv[3] : "ansi";
    if (mode != "ansi" && mode != "rip" && mode != "off") {
        std::fprintf(stderr, "the terminal is ansi, rip or off\n");
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    const struct {
        Line line;
        const char* name;
    } kinds[] = {{Line::Pty, "pseudo-terminal"}, {Line::Stdio, "stdio"}, {Line::Socket, "telnet socket"}};
    int failed = 0;
    for (auto [line, name] : kinds) {
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i) {
            double took = one_run(binary, line, mode);
            if (took < 0) {
                std::fprintf(stderr, "%s: no first question within 10 s\n", name);
                ++failed;
            } else {
                ms.push_back(took);
            }
        }
        if (ms.empty()) continue;
        std::sort(ms.begin(), ms.end());
        std::printf("%-16s (%s) start to first question: median %7.1f ms, fastest %7.1f, slowest %7.1f (%zu runs)\n",
                    name, mode.c_str(), ms[ms.size() / 2], ms.front(), ms.back(), ms.size());
    }
    return failed == 0 ? 0 : 1;
}
