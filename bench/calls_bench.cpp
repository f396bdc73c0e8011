// What a screen costs the door in system calls, and how soon a key at the
// animated "Press any key" pause brings the next screen.
//
// Calls: the door under `strace -f -c` plays a scripted game on a line of
// each kind (a pseudo-terminal device line, standard input and output on a
// pseudo-terminal, a telnet socket): the caller types each command a key at
// a time, each a moment after the echo of the one before, and the Enter,
// then waits for the next prompt (east and west: a cleared screen and a
// room each time). The same door
// without a command gives the start and the end, which are taken away; what
// is left, divided by the commands, is one screen cycle. Prints the calls a
// cycle, in all and for the ones that make most of them.
//
// Pause: without strace, on a pseudo-terminal device line, the caller asks
// for the help (its screen ends at the animated pause), lets the animation
// run for a while, and presses a key; from that key to the first byte of
// the pause's erasing, and to the next prompt. The floor beside it: the
// same key after the same quiet through a pseudo-terminal in raw mode to a
// program that only answers it with as many bytes (the machine's own
// wake-ups, which a quiet of a third of a second makes slower than a busy
// line's). Prints the median, the p90 and the slowest of each.
//
// Usage: calls_bench [binary] [commands] [pauses]   (build/plumhall, 100, 50)
// strace must be installed for the calls (Debian's strace package); 0
// commands measures the pause alone, 0 pauses the calls alone.
// Built with -DPLUMHALL_BENCH=ON, or alone:
//   c++ -O2 -std=c++20 bench/calls_bench.cpp -o calls_bench
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_util.h"

namespace {

constexpr std::string_view kPrompt = "What do you want to do?";

enum class Line { Pty, Stdio, Socket };

const char* name_of(Line line) {
    switch (line) {
        case Line::Pty: return "pseudo-terminal device line";
        case Line::Stdio: return "stdio on a pseudo-terminal";
        case Line::Socket: return "telnet socket";
    }
    return "";
}

struct Door {
    pid_t pid = -1;
    int caller = -1;  // the caller's end: the master, or the socket
    int slave = -1;   // held until the door has its line: a master alone reads EIO
    std::string dir;
};

// Starts the door as a BBS daemon does (a session of its own, no terminal)
// with its caller on a line of the given kind; under strace when traced,
// which counts the door's calls into dir/calls.
Door start(const std::string& binary, Line line, bool traced) {
    Door d;
    char tmpl[] = "/tmp/plumhall-calls-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return d;
    d.dir = tmpl;
    int door_end = -1;
    std::string device;
    if (line == Line::Socket) {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return d;
        door_end = fds[0];
        d.caller = fds[1];
        device = "SOCKET:3";
    } else {
        d.caller = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (d.caller < 0 || ::grantpt(d.caller) != 0 || ::unlockpt(d.caller) != 0) return d;
        const std::string slave = ::ptsname(d.caller);
        d.slave = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        device = line == Line::Pty ? slave : "STDIO";
        if (line == Line::Stdio) door_end = d.slave;
    }
    write_board(d.dir, device);  // a colour caller at 38400 bps: the pause is the animated one
    const std::string ini = d.dir + "/KESTREL.INI";
    const std::string calls = d.dir + "/calls";
    d.pid = ::fork();
    if (d.pid == 0) {
        ::setsid();
        if (::chdir(d.dir.c_str()) != 0) ::_exit(126);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(line == Line::Stdio ? door_end : null, 0);
        ::dup2(line == Line::Stdio ? door_end : null, 1);
        ::dup2(null, 2);
        if (line == Line::Socket) {
            if (door_end != 3) ::dup2(door_end, 3);
            ::fcntl(3, F_SETFD, 0);  // inherited by the door
        }
        ::setenv("KESTREL", ini.c_str(), 1);
        if (traced)
            ::execlp("strace", "strace", "-f", "-c", "-o", calls.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        else
            ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (line == Line::Socket) ::close(door_end);
    return d;
}

// The caller hangs up and the door ends.
void stop(Door& d) {
    if (d.slave >= 0) ::close(d.slave);
    if (d.caller >= 0) ::close(d.caller);
    d.slave = d.caller = -1;
    if (d.pid > 0) ::waitpid(d.pid, nullptr, 0);
    d.pid = -1;
}

// Takes whatever the caller's side has, without waiting.
void drain(int fd) {
    char buf[65536];
    for (pollfd p{fd, POLLIN, 0}; ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) && ::read(fd, buf, sizeof buf) > 0;) {
    }
}

// The caller answers the instructions' question and waits at the first
// prompt; the door holds its line by then.
bool at_prompt(Door& d) {
    std::string seen;
    if (d.pid <= 0 || !await(d.caller, "Y/n", seen)) return false;
    ::usleep(200'000);
    seen.clear();
    return ::write(d.caller, "n\r", 2) == 2 && await(d.caller, kPrompt, seen);
}

// A caller's moment between keys: the door is back in its wait by then,
// as it is for the keys of a person.
constexpr useconds_t kBetweenKeysUs = 2000;

// One command, a key at a time as a caller types it: each key a moment
// after its echo came back, the Enter a moment after the echo of the last.
bool command(Door& d, std::string_view keys) {
    std::string seen;
    for (char key : keys) {
        // The echo is the letter in capitals.
        const char shown = static_cast<char>(key >= 'a' && key <= 'z' ? key - 32 : key);
        seen.clear();
        ::usleep(kBetweenKeysUs);
        if (::write(d.caller, &key, 1) != 1 || !await(d.caller, std::string_view(&shown, 1), seen)) return false;
    }
    seen.clear();
    ::usleep(kBetweenKeysUs);
    return ::write(d.caller, "\r", 1) == 1 && await(d.caller, kPrompt, seen);
}

// strace -c's table: each call's name and its count.
std::map<std::string, long> read_counts(const std::string& path) {
    std::map<std::string, long> counts;
    std::ifstream in(path);
    std::string row;
    while (std::getline(in, row)) {
        std::istringstream words(row);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        // % time, seconds, usecs/call, calls, [errors,] name
        if (w.size() < 5 || w[0].find_first_not_of("0123456789.") != std::string::npos) continue;
        counts[w.back()] = std::atol(w[3].c_str());
    }
    return counts;
}

// The door's calls over a game of `commands` commands on a line of the kind.
std::map<std::string, long> game_calls(const std::string& binary, Line line, int commands, bool& ok) {
    Door d = start(binary, line, true);
    ok = at_prompt(d);
    for (int i = 0; ok && i < commands; ++i) ok = command(d, i % 2 == 0 ? "e" : "w");
    stop(d);
    std::map<std::string, long> counts = read_counts(d.dir + "/calls");
    remove_dir(d.dir);
    if (counts.empty()) ok = false;
    return counts;
}

bool report_calls(const std::string& binary, Line line, int commands) {
    bool ok_none = false, ok_all = false;
    std::map<std::string, long> none = game_calls(binary, line, 0, ok_none);
    std::map<std::string, long> all = game_calls(binary, line, commands, ok_all);
    if (!ok_none || !ok_all) {
        std::fprintf(stderr, "%s: the game went wrong\n", name_of(line));
        return false;
    }
    std::vector<std::pair<double, std::string>> rows;
    for (const auto& [call, n] : all) {
        if (call == "total") continue;
        const double per = static_cast<double>(n - none[call]) / commands;
        if (per >= 0.05) rows.emplace_back(per, call);
    }
    std::sort(rows.rbegin(), rows.rend());
    std::printf("%-28s %6.1f calls a screen cycle:", name_of(line),
                static_cast<double>(all["total"] - none["total"]) / commands);
    for (const auto& [per, call] : rows) std::printf(" %s %.1f", call.c_str(), per);
    std::printf("  (%d commands)\n", commands);
    std::fflush(stdout);
    return true;
}

void report_times(const char* what, std::vector<double>& us) {
    std::sort(us.begin(), us.end());
    std::printf("%-36s median %7.1f us  p90 %7.1f us  slowest %7.1f us  (%zu keys)\n", what, us[us.size() / 2],
                us[us.size() * 9 / 10], us.back(), us.size());
}

// How long the caller waits before his key at the pause: some frames into
// the animation, at a different moment of a frame each time.
useconds_t quiet_before(int i) { return static_cast<useconds_t>(300'000 + (i * 37'000) % 170'000); }

// What the door sends after the key: the erasing and the next screen.
constexpr size_t kAnswerBytes = 400;

// The floor: a program on a raw pseudo-terminal that answers each byte with
// kAnswerBytes bytes of erasing, timed as the door is.
bool report_floor(int pauses) {
    int master = -1, slave = -1;
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&master, &slave, nullptr, &raw, nullptr) != 0) return false;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(master);
        std::string answer;
        while (answer.size() < kAnswerBytes) answer += "\b \b";
        char c = 0;
        while (::read(slave, &c, 1) == 1)
            if (::write(slave, answer.data(), answer.size()) <= 0) break;
        ::_exit(0);
    }
    ::close(slave);
    std::vector<double> us;
    bool ok = pid > 0;
    for (int i = 0; ok && i < pauses; ++i) {
        ::usleep(quiet_before(i));
        std::string seen;
        const double t0 = now_us();
        ok = ::write(master, "x", 1) == 1 && await(master, "\b \b", seen);
        us.push_back(now_us() - t0);
        drain(master);
    }
    ::close(master);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    if (ok) report_times("floor: key to a raw pty's answer", us);
    return ok;
}

// The help, whose screen ends at the animated pause, again and again: a key
// some frames into the animation, timed to the pause's erasing and to the
// next prompt.
bool report_pause(const std::string& binary, int pauses) {
    std::vector<double> to_erase, to_prompt;
    Door d = start(binary, Line::Pty, false);
    bool ok = at_prompt(d);
    for (int i = 0; ok && i < pauses; ++i) {
        std::string seen;
        ok = ::write(d.caller, "h\r", 2) == 2 && await(d.caller, "ANY KEY", seen);
        if (!ok) break;
        ::usleep(quiet_before(i));
        drain(d.caller);
        seen.clear();
        const double t0 = now_us();
        ok = ::write(d.caller, "x", 1) == 1 && await(d.caller, "\b \b", seen);
        const double t1 = now_us();
        ok = ok && await(d.caller, kPrompt, seen);
        if (!ok) break;
        to_erase.push_back(t1 - t0);
        to_prompt.push_back(now_us() - t0);
    }
    stop(d);
    remove_dir(d.dir);
    if (!ok) {
        std::fprintf(stderr, "the pause went wrong\n");
        return false;
    }
    report_times("pause: key to its erasing", to_erase);
    report_times("pause: key to the next prompt", to_prompt);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string binary = binary_arg(argc, argv);
    const int commands = argc > 2 ? std::atoi(argv[2]) : 100;
    const int pauses = argc > 3 ? std::atoi(argv[3]) : 50;
    ::signal(SIGPIPE, SIG_IGN);
    int status = 0;
    if (commands <= 0) {
        // The pause alone.
    } else if (std::system("strace -V > /dev/null 2>&1") != 0) {
        std::fprintf(stderr, "strace is not installed: no calls counted\n");
        status = 1;
    } else {
        for (Line line : {Line::Pty, Line::Stdio, Line::Socket})
            if (!report_calls(binary, line, commands)) status = 1;
    }
    if (pauses > 0 && (!report_pause(binary, pauses) || !report_floor(pauses))) status = 1;
    return status;
}
