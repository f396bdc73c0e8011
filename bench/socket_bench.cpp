// The door on a telnet socket, as a board hands it the caller's connection
// (SOCKET:3): how many writes the first screen takes (counted by strace),
// and how long an echo takes at a prompt against a plain echo on the same
// kind of socket. Prints the writes, and the echo's median and p99 for
// the door and for the plain echo.
//
// Usage: socket_bench [binary] [echoes]   (build/plumhall and 1000 by default)
// Built with -DPLUMHALL_BENCH=ON, or alone:
//   c++ -O2 -std=c++20 bench/socket_bench.cpp -o socket_bench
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
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

double now_us() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// Reads until what came holds text; false after 10 s.
bool await(int fd, std::string_view text, std::string& seen) {
    const double end = now_us() + 10e6;
    while (now_us() < end) {
        if (seen.find(text) != std::string::npos) return true;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[65536];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        seen.append(buf, static_cast<size_t>(n));
    }
    return false;
}

struct Door {
    pid_t pid = -1;
    int caller = -1;
    std::string dir;
};

// Starts the door on the door's end of a socket pair, as descriptor 3; under
// strace, its writes go to dir/trace.
Door start(const std::string& binary, bool traced) {
    Door d;
    char tmpl[] = "/tmp/plumhall-socket-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return d;
    d.dir = tmpl;
    std::ofstream(d.dir + "/KESTREL.INI", std::ios::binary)
        << "BBS NAME=Bench BBS\r\nBBS TYPE=WILDCAT\r\nNODES=1\r\ndetect rip/ansi=OFF\r\n"
        << "NODE1=" << d.dir << "/DOOR.SYS\r\nNODE1 DEVICE=SOCKET:3\r\n";
    std::ofstream(d.dir + "/DOOR.SYS", std::ios::binary)
        << "COM1:\r\n38400\r\n8\r\n1\r\nN\r\nY\r\nN\r\nN\r\nN\r\nADA LOVELACE\r\nLondon\r\n555-1212\r\n555-3434\r\n"
        << "SECRET\r\n50\r\n7\r\n05/04/96\r\n2700\r\n45\r\nGR\r\n24\r\n";
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return d;
    const std::string ini = d.dir + "/KESTREL.INI";
    const std::string trace = d.dir + "/trace";
    d.pid = ::fork();
    if (d.pid == 0) {
        ::setsid();
        if (::chdir(d.dir.c_str()) != 0) ::_exit(126);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (fds[0] != 3) ::dup2(fds[0], 3);
        ::fcntl(3, F_SETFD, 0);  // inherited by the door
        ::setenv("KESTREL", ini.c_str(), 1);
        if (traced)
            ::execlp("strace", "strace", "-qq", "-e", "trace=write,sendto,sendmsg,writev", "-o", trace.c_str(),
                     binary.c_str(), static_cast<char*>(nullptr));
        else
            ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[0]);
    d.caller = fds[1];
    return d;
}

void stop(Door& d) {
    if (d.caller >= 0) ::close(d.caller);
    if (d.pid > 0) ::waitpid(d.pid, nullptr, 0);
    std::string rm = "rm -rf '" + d.dir + "'";
    if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", d.dir.c_str());
}

// The door's writes to its line (descriptor 3) until the first question
// stood whole on the caller's side.
int writes_for_first_screen(const std::string& binary) {
    Door d = start(binary, true);
    std::string seen;
    bool asked = await(d.caller, "Care For Instructions?", seen) && await(d.caller, "Y/n", seen);
    ::usleep(300'000);
    const std::string trace = d.dir + "/trace";
    std::string dir = d.dir;
    d.dir = "";
    ::close(d.caller);
    d.caller = -1;
    ::waitpid(d.pid, nullptr, 0);
    int writes = -1;
    if (asked) {
        std::ifstream in(trace);
        std::string line;
        writes = 0;
        while (std::getline(in, line))
            if (line.find("(3,") != std::string::npos) ++writes;
        std::printf("first screen: %zu bytes to the caller in %d writes\n", seen.size(), writes);
    }
    std::string rm = "rm -rf '" + dir + "'";
    if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
    return writes;
}

void report(const char* what, std::vector<double>& us) {
    std::sort(us.begin(), us.end());
    std::printf("%-28s median %7.1f us  p99 %7.1f us  (%zu echoes)\n", what, us[us.size() / 2],
                us[us.size() * 99 / 100], us.size());
}

// Types a letter and erases it, again and again, timing each echo.
std::vector<double> door_echoes(const std::string& binary, int count) {
    std::vector<double> us;
    Door d = start(binary, false);
    std::string seen;
    if (!await(d.caller, "Y/n", seen)) return us;
    ::usleep(200'000);
    if (::write(d.caller, "n\r", 2) != 2) return us;
    if (!await(d.caller, "What do you want to do?", seen)) return us;
    ::usleep(200'000);
    for (int i = 0; i < count; ++i) {
        const bool erase = i % 2 == 1;
        const std::string_view key = erase ? "\x7f" : "a";
        const std::string_view echo = erase ? "\b \b" : "A";
        seen.clear();
        double t0 = now_us();
        if (::write(d.caller, key.data(), key.size()) != ssize_t(key.size()) || !await(d.caller, echo, seen)) break;
        us.push_back(now_us() - t0);
    }
    stop(d);
    return us;
}

// The floor: a thread that sends back each byte it reads, on a socket pair.
std::vector<double> plain_echoes(int count) {
    std::vector<double> us;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return us;
    std::thread echo([fd = fds[0]] {
        char c;
        while (::read(fd, &c, 1) == 1)
            if (::write(fd, &c, 1) != 1) break;
    });
    for (int i = 0; i < count; ++i) {
        char c = 'a';
        pollfd p{fds[1], POLLIN, 0};
        double t0 = now_us();
        if (::write(fds[1], &c, 1) != 1 || ::poll(&p, 1, 1000) != 1 || ::read(fds[1], &c, 1) != 1) break;
        us.push_back(now_us() - t0);
    }
    ::shutdown(fds[1], SHUT_RDWR);
    echo.join();
    ::close(fds[0]);
    ::close(fds[1]);
    return us;
}

}  // namespace

int main(int argc, char** argv) {
    std::string binary = argc > 1 ? argv[1] : "build/plumhall";
    if (char* whole = ::realpath(binary.c_str(), nullptr)) {
        binary = whole;
        std::free(whole);
    }
    int count = argc > 2 ? std::atoi(argv[2]) : 1000;
    ::signal(SIGPIPE, SIG_IGN);
    if (writes_for_first_screen(binary) < 0) std::fprintf(stderr, "no first screen under strace\n");
    std::vector<double> door = door_echoes(binary, count);
    std::vector<double> plain = plain_echoes(count);
    if (door.size() < 2 || plain.size() < 2) {
        std::fprintf(stderr, "the echoes went wrong\n");
        return 1;
    }
    report("door on a telnet socket", door);
    report("plain echo on a socket", plain);
    return 0;
}
