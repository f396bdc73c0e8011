// How long a caller waits from the door's start to its first question with
// the terminal detection on, by the kind of terminal he has, and with the
// detection off. This program plays the caller's terminal: an ANSI one that
// answers the cursor-position request only (almost every terminal today),
// a RIP one that answers both queries, a RIP one that answers the RIP query
// only, and a silent one; the drop file says ANSI (GR) or plain text (NG).
// The door runs on a pseudo-terminal device line, on standard input and
// output (a pseudo-terminal, as boards start native doors) and on a telnet
// socket. Prints the median, the fastest and the slowest run of each.
//
// Usage: detect_bench [binary] [runs]   (build/plumhall, 5)
// Built with -DPLUMHALL_BENCH=ON, or alone:
//   c++ -O2 -std=c++20 bench/detect_bench.cpp -o detect_bench
#include <fcntl.h>
#include <poll.h>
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
#include <vector>

#include "bench_util.h"

namespace {

// The first question: the colour offer to a caller without it, else the
// instructions' offer.
constexpr std::string_view kQuestions[] = {"Would you like COLOR?", "Care For Instructions?"};

enum class Line { Pty, Stdio, Socket };

struct Terminal {
    const char* name;
    bool detect;       // the detection on
    bool ansi_drop;    // the drop file says ANSI
    bool answers_cpr;  // answers ESC "[6n" with a cursor report
    bool answers_rip;  // answers ESC "[!" with a RIP version
};

constexpr Terminal kTerminals[] = {
    {"detection off", false, true, true, false},
    {"ANSI terminal, GR drop file", true, true, true, false},
    {"ANSI terminal, NG drop file", true, false, true, false},
    {"RIP terminal", true, false, true, true},
    {"RIP, no cursor report", true, false, false, true},
    {"silent, GR drop file", true, true, false, false},
    {"silent, NG drop file", true, false, false, false},
};

void set_up(const std::string& dir, const std::string& device, const Terminal& t) {
    write_board(dir, device, t.detect ? "detect rip/ansi=ON\r\n" : "detect rip/ansi=OFF\r\n",
                t.ansi_drop ? "GR" : "NG");
}

// Plays the terminal until the first question has come; false after 10 s.
// Each query is answered once, as it arrives, in the order asked.
bool answer_until_question(int fd, const Terminal& t) {
    std::string seen;
    size_t looked = 0;
    const double end = now_us() + 10e6;
    while (now_us() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        seen.append(buf, static_cast<size_t>(n));
        std::string answer;
        for (size_t at = seen.find("\x1b[", looked); at != std::string::npos; at = seen.find("\x1b[", looked)) {
            std::string_view query = std::string_view(seen).substr(at + 2, 2);
            if (query.empty() || query == "6") break;  // the rest is still coming
            looked = at + 2;
            if (query[0] == '!' && t.answers_rip) answer += "RIPSCRIP015400";
            if (query == "6n" && t.answers_cpr) answer += "\x1b[1;1R";
        }
        if (!answer.empty() && ::write(fd, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size()))
            return false;
        for (std::string_view question : kQuestions)
            if (seen.find(question) != std::string::npos) return true;
    }
    return false;
}

// One start: milliseconds from the fork to the first question; negative
// when the run went wrong.
double one_run(const std::string& binary, Line line, const Terminal& t) {
    char tmpl[] = "/tmp/plumhall-detect-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return -1;
    const std::string dir = tmpl;
    int caller = -1;  // the terminal's end
    int door = -1;    // the door's end: the pty's slave or the socket
    if (line == Line::Socket) {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return -1;
        caller = fds[1];
        door = fds[0];
        set_up(dir, "SOCKET:3", t);
    } else {
        caller = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (caller < 0 || ::grantpt(caller) != 0 || ::unlockpt(caller) != 0) return -1;
        const std::string slave = ::ptsname(caller);
        door = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
        set_up(dir, line == Line::Pty ? slave : "STDIO", t);
    }
    const std::string ini = dir + "/KESTREL.INI";
    const double start = now_us();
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
    if (pid > 0 && answer_until_question(caller, t)) took = (now_us() - start) / 1000.0;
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
    ::signal(SIGPIPE, SIG_IGN);
    const struct {
        Line line;
        const char* name;
    } kinds[] = {{Line::Pty, "pseudo-terminal"}, {Line::Stdio, "stdio"}, {Line::Socket, "telnet socket"}};
    int failed = 0;
    for (auto [line, line_name] : kinds) {
        for (const Terminal& t : kTerminals) {
            std::vector<double> ms;
            for (int i = 0; i < runs; ++i) {
                double took = one_run(binary, line, t);
                if (took < 0) {
                    std::fprintf(stderr, "%s, %s: no first question within 10 s\n", line_name, t.name);
                    ++failed;
                } else {
                    ms.push_back(took);
                }
            }
            if (ms.empty()) continue;
            std::sort(ms.begin(), ms.end());
            std::printf("%-16s %-28s median %7.1f ms, fastest %7.1f, slowest %7.1f (%zu runs)\n", line_name, t.name,
                        ms[ms.size() / 2], ms.front(), ms.back(), ms.size());
            std::fflush(stdout);
        }
    }
    return failed == 0 ? 0 : 1;
}
