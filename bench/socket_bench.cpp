// The door on a telnet socket, as a board hands it the caller's connection
// (SOCKET:3): how many writes the first screen takes (counted by strace),
// and how long an echo takes at a prompt against a plain echo on the same
// kind of socket. The same echo on a pseudo-terminal device line (the
// benchmark holds the master) and on standard input and output (a pair of
// pipes), each against a plain echo on the same kind of line. Prints the
// writes, and the echo's median and p99 for the door and for the plain echo
// on each kind of line.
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
#include <termios.h>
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

#include "bench_util.h"

namespace {

enum class Line { Socket, Pty, Stdio };

struct Door {
    pid_t pid = -1;
    int caller = -1;  // what the caller types into: the socket, the master, the door's stdin
    int output = -1;  // what the door sends: the same, or the door's stdout
    int slave = -1;   // held until the door has its line: a master alone reads EIO
    std::string dir;
};

// Starts the door on a line of the given kind: the door's end of a socket
// pair as descriptor 3, a pseudo-terminal's slave by its path, or a pair of
// pipes as standard input and output. Under strace, its writes go to
// dir/trace.
Door start(const std::string& binary, bool traced, Line line = Line::Socket) {
    Door d;
    char tmpl[] = "/tmp/plumhall-socket-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return d;
    d.dir = tmpl;
    int door_in = -1, door_out = -1;  // the door's ends, as they go to it
    std::string device;
    if (line == Line::Socket) {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return d;
        door_in = door_out = fds[0];
        d.caller = d.output = fds[1];
        device = "SOCKET:3";
    } else if (line == Line::Pty) {
        int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return d;
        d.caller = d.output = master;
        device = ::ptsname(master);
        d.slave = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    } else {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return d;
        door_in = in[0];
        d.caller = in[1];
        d.output = out[0];
        door_out = out[1];
        device = "STDIO";
    }
    write_board(d.dir, device);
    const std::string ini = d.dir + "/KESTREL.INI";
    const std::string trace = d.dir + "/trace";
    d.pid = ::fork();
    if (d.pid == 0) {
        // As a BBS daemon runs it: a session of its own, no terminal.
        ::setsid();
        if (::chdir(d.dir.c_str()) != 0) ::_exit(126);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(line == Line::Stdio ? door_in : null, 0);
        ::dup2(line == Line::Stdio ? door_out : null, 1);
        ::dup2(null, 2);
        if (line == Line::Socket) {
            if (door_in != 3) ::dup2(door_in, 3);
            ::fcntl(3, F_SETFD, 0);  // inherited by the door
        }
        ::setenv("KESTREL", ini.c_str(), 1);
        if (traced)
            ::execlp("strace", "strace", "-qq", "-e", "trace=write,sendto,sendmsg,writev", "-o", trace.c_str(),
                     binary.c_str(), static_cast<char*>(nullptr));
        else
            ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (door_in >= 0) ::close(door_in);
    if (door_out >= 0 && door_out != door_in) ::close(door_out);
    return d;
}

// Once the door has asked something it holds its line itself.
void let_go_of_slave(Door& d) {
    if (d.slave >= 0) ::close(d.slave);
    d.slave = -1;
}

void stop(Door& d) {
    let_go_of_slave(d);
    if (d.caller >= 0) ::close(d.caller);
    if (d.output >= 0 && d.output != d.caller) ::close(d.output);
    if (d.pid > 0) ::waitpid(d.pid, nullptr, 0);
    remove_dir(d.dir);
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
    remove_dir(dir);
    return writes;
}

void report(const char* what, std::vector<double>& us) {
    std::sort(us.begin(), us.end());
    std::printf("%-28s median %7.1f us  p99 %7.1f us  (%zu echoes)\n", what, us[us.size() / 2],
                us[us.size() * 99 / 100], us.size());
}

// Types a letter and erases it, again and again, timing each echo.
std::vector<double> door_echoes(const std::string& binary, int count, Line line) {
    std::vector<double> us;
    Door d = start(binary, false, line);
    std::string seen;
    bool ready = d.pid > 0 && await(d.output, "Y/n", seen);
    let_go_of_slave(d);
    if (ready) {
        ::usleep(200'000);
        ready = ::write(d.caller, "n\r", 2) == 2 && await(d.output, "What do you want to do?", seen);
    }
    if (ready) ::usleep(200'000);
    for (int i = 0; ready && i < count; ++i) {
        const bool erase = i % 2 == 1;
        const std::string_view key = erase ? "\x7f" : "a";
        const std::string_view echo = erase ? "\b \b" : "A";
        seen.clear();
        double t0 = now_us();
        if (::write(d.caller, key.data(), key.size()) != ssize_t(key.size()) || !await(d.output, echo, seen)) break;
        us.push_back(now_us() - t0);
    }
    stop(d);
    return us;
}

// Writes a byte to `to`, times its return on `from`.
std::vector<double> time_echoes(int to, int from, int count) {
    std::vector<double> us;
    for (int i = 0; i < count; ++i) {
        char c = 'a';
        pollfd p{from, POLLIN, 0};
        double t0 = now_us();
        if (::write(to, &c, 1) != 1 || ::poll(&p, 1, 1000) != 1 || ::read(from, &c, 1) != 1) break;
        us.push_back(now_us() - t0);
    }
    return us;
}

// The floor on a socket: a thread that sends back each byte it reads, on a
// socket pair.
std::vector<double> plain_echoes(int count) {
    std::vector<double> us;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return us;
    std::thread echo([fd = fds[0]] {
        char c;
        while (::read(fd, &c, 1) == 1)
            if (::write(fd, &c, 1) != 1) break;
    });
    us = time_echoes(fds[1], fds[1], count);
    ::shutdown(fds[1], SHUT_RDWR);
    echo.join();
    ::close(fds[0]);
    ::close(fds[1]);
    return us;
}

// A child that sends back each byte it reads on `in` to `out`, till the end
// of its input.
pid_t start_echo(int in, int out, int close_first, int close_second) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (close_first >= 0) ::close(close_first);
        if (close_second >= 0) ::close(close_second);
        char c;
        while (::read(in, &c, 1) == 1)
            if (::write(out, &c, 1) != 1) break;
        ::_exit(0);
    }
    return pid;
}

// The floor on a pseudo-terminal: a child that opens the slave, puts it in
// raw mode and sends back each byte it reads.
std::vector<double> plain_pty_echoes(int count) {
    std::vector<double> us;
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return us;
    int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) return us;
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    pid_t pid = start_echo(slave, slave, master, -1);
    us = time_echoes(master, master, count);
    ::close(master);  // a hang-up: the child's read ends
    ::close(slave);
    ::waitpid(pid, nullptr, 0);
    return us;
}

// The floor on standard input and output: a child between two pipes.
std::vector<double> plain_pipe_echoes(int count) {
    std::vector<double> us;
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return us;
    pid_t pid = start_echo(in[0], out[1], in[1], out[0]);
    ::close(in[0]);
    ::close(out[1]);
    us = time_echoes(in[1], out[0], count);
    ::close(in[1]);
    ::waitpid(pid, nullptr, 0);
    ::close(out[0]);
    return us;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string binary = binary_arg(argc, argv);
    int count = argc > 2 ? std::atoi(argv[2]) : 1000;
    ::signal(SIGPIPE, SIG_IGN);
    if (writes_for_first_screen(binary) < 0) std::fprintf(stderr, "no first screen under strace\n");
    struct {
        Line line;
        const char* door;
        const char* plain;
        std::vector<double> (*floor)(int);
    } kinds[] = {
        {Line::Socket, "door on a telnet socket", "plain echo on a socket", plain_echoes},
        {Line::Pty, "door on a pseudo-terminal", "plain echo on a pty", plain_pty_echoes},
        {Line::Stdio, "door on stdio (pipes)", "plain echo through pipes", plain_pipe_echoes},
    };
    int status = 0;
    for (auto& kind : kinds) {
        std::vector<double> door = door_echoes(binary, count, kind.line);
        std::vector<double> plain = kind.floor(count);
        if (door.size() < 2 || plain.size() < 2) {
            std::fprintf(stderr, "the echoes went wrong: %s\n", kind.door);
            status = 1;
            continue;
        }
        report(kind.door, door);
        report(kind.plain, plain);
    }
    return status;
}
