// The sysop's spy against a real door whose caller is on standard input
// and output (a pair of pipes): how long a key the spy sends takes to come
// back to it as a frame that shows its echo, and what a spy that reads
// every frame costs the caller over a run of commands. Prints the key's
// median and p90; the caller's time a command (from his command to the
// next prompt) and the door's processor time a command, without a spy and
// with one; and how many frames that spy read. The spy asks for changes,
// as plumhall spy does; a door that sends none sends it whole frames.
//
// Usage: spy_bench [binary] [keys] [commands] [rounds]
//        (build/plumhall, 400, 150 and 5 by default)
// Built with -DPLUMHALL_BENCH=ON.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_util.h"
#include "terminal/spy_protocol.h"

namespace {

constexpr std::string_view kPrompt = "What do you want to do?";

struct Door {
    pid_t pid = -1;
    int caller = -1;  // the door's standard input
    int output = -1;  // its standard output
    std::string dir;
};

// Node 1 with its caller on the door's standard input and output, run as a
// BBS daemon runs it: a session of its own and no terminal.
Door start(const std::string& binary) {
    Door d;
    char tmpl[] = "/tmp/plumhall-spy-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return d;
    d.dir = tmpl;
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return d;
    write_board(d.dir, "STDIO");
    const std::string ini = d.dir + "/KESTREL.INI";
    d.pid = ::fork();
    if (d.pid == 0) {
        ::setsid();
        if (::chdir(d.dir.c_str()) != 0) ::_exit(126);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(null, 2);
        ::setenv("KESTREL", ini.c_str(), 1);
        ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    d.caller = in[1];
    d.output = out[0];
    return d;
}

// Hangs up and waits for the door.
void stop(Door& d) {
    if (d.caller >= 0) ::close(d.caller);  // end of input: a hang-up
    if (d.output >= 0) ::close(d.output);
    int status = 0;
    if (d.pid > 0) ::waitpid(d.pid, &status, 0);
    remove_dir(d.dir);
}

// Takes whatever the caller's side has, without waiting.
void drain(int fd) {
    char buf[65536];
    for (pollfd p{fd, POLLIN, 0}; ::poll(&p, 1, 0) > 0 && ::read(fd, buf, sizeof buf) > 0;) {
    }
}

// The caller answers the instructions' question and waits at the first prompt.
bool at_prompt(Door& d) {
    std::string seen;
    if (d.pid <= 0 || !await(d.output, "Y/n", seen)) return false;
    ::usleep(200'000);
    seen.clear();
    return ::write(d.caller, "n\r", 2) == 2 && await(d.output, kPrompt, seen);
}

// A spy on the door's socket, speaking the protocol itself.
struct Spy {
    int fd = -1;
    terminal::SpyReader in{true};
    ~Spy() {
        if (fd >= 0) ::close(fd);
    }
    bool connect(const std::string& dir) {
        std::string path = dir + "/PLUMHALL-SPY/node1.sock";
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.c_str(), std::min(path.size() + 1, sizeof addr.sun_path - 1));
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        return fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    // The door's screen as the frames and changes so far make it, and how
    // many of each came.
    terminal::SpyFrame shown;
    long wholes = 0, changes = 0;
    size_t bytes = 0;  // of their payloads
    // Asks for changes instead of whole frames after the first.
    bool ask_changes() {
        std::string m = terminal::spy_message(terminal::kSpyChanges, "");
        return ::send(fd, m.data(), m.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(m.size());
    }
    // The screen after the next frame or changes; nothing after 10 s, on
    // an end, or on changes that cannot be made.
    std::optional<terminal::SpyFrame> frame() {
        const double end = now_us() + 10e6;
        for (;;) {
            char type = 0;
            std::string payload;
            terminal::SpyReader::Result r;
            while ((r = in.next(type, payload)) == terminal::SpyReader::Result::kMessage) {
                if (type != terminal::kSpyFrame && type != terminal::kSpyChanges) continue;
                std::optional<terminal::SpyFrame> f = type == terminal::kSpyFrame
                                                          ? terminal::spy_read_frame(payload)
                                                          : terminal::spy_read_changes(payload, shown);
                if (!f) return std::nullopt;
                shown = *f;
                ++(type == terminal::kSpyFrame ? wholes : changes);
                bytes += payload.size();
                return f;
            }
            if (r == terminal::SpyReader::Result::kBad || now_us() >= end) return std::nullopt;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[65536];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return std::nullopt;
            in.feed(std::string_view(buf, static_cast<size_t>(n)));
        }
    }
    bool key(unsigned char ch) {
        terminal::LocalKey k;
        k.kind = terminal::LocalKey::kChar;
        k.ch = ch;
        std::string m = terminal::spy_message(terminal::kSpyKey, terminal::spy_key_payload(k));
        return ::send(fd, m.data(), m.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(m.size());
    }
};

// A letter typed at the prompt from the spy, then erased, again and again:
// each time from the key's sending to the first frame whose cursor has
// moved to where the echo leaves it, the letter (in capitals) behind it.
std::vector<double> spy_keys(const std::string& binary, int count) {
    std::vector<double> us;
    Door d = start(binary);
    Spy spy;
    if (!at_prompt(d) || !spy.connect(d.dir) || !spy.ask_changes()) {
        stop(d);
        return us;
    }
    std::optional<terminal::SpyFrame> f = spy.frame();
    const int col = f ? f->screen.col : 0;
    for (int i = 0; f && i < count; ++i) {
        const bool erase = i % 2 == 1;
        const int want = erase ? col : col + 1;
        double t0 = now_us();
        if (!spy.key(erase ? 8 : 'a')) break;
        auto shown = [&](const terminal::SpyFrame& g) {
            return g.screen.col == want && (erase || g.screen.cells[g.screen.row - 1][col - 1].ch == 'A');
        };
        while ((f = spy.frame()) && !shown(*f)) {
        }
        if (!f) break;
        us.push_back(now_us() - t0);
        drain(d.output);
    }
    stop(d);
    return us;
}

// The cursor's row as text, its blanks at the end cut.
std::string cursor_row(const terminal::SpyFrame& f) {
    std::string text;
    for (const terminal::Cell& c : f.screen.cells[f.screen.row - 1]) text += static_cast<char>(c.ch);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct Run {
    double caller_us = 0;  // the caller's time a command
    double cpu_us = 0;     // the door's processor time a command
};

// East and west again and again: each time the screen cleared and a room
// drawn, each command typed once the prompt stands (the door throws
// type-ahead away). The caller's time a command is from his command to
// the next prompt on his side. A spy, when there is one, then reads until
// it has the frame that shows that prompt, before the next command: it
// reads every frame the door sends, and the door has sent one for every
// command. The caller's mean time a command over the run; -1 on a fault.
double caller_time(Door& d, Spy* spy, int commands) {
    double total = 0;
    for (int i = 0; i < commands; ++i) {
        std::string seen;
        const char* line = i % 2 == 0 ? "e\r" : "w\r";
        const long before = spy != nullptr ? spy->wholes + spy->changes : 0;
        const double t0 = now_us();
        if (::write(d.caller, line, 2) != 2 || !await(d.output, kPrompt, seen)) return -1;
        total += now_us() - t0;
        if (spy == nullptr) continue;
        for (;;) {
            std::optional<terminal::SpyFrame> f = spy->frame();
            if (!f) return -1;
            if (spy->wholes + spy->changes > before && cursor_row(*f).ends_with(kPrompt)) break;
        }
    }
    return total / commands;
}

// The median of each.
Run median(std::vector<Run>& runs) {
    Run m;
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.caller_us < b.caller_us; });
    m.caller_us = runs[runs.size() / 2].caller_us;
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.cpu_us < b.cpu_us; });
    m.cpu_us = runs[runs.size() / 2].cpu_us;
    return m;
}

struct Throughput {
    Run alone, watched;
    long wholes = 0, changes = 0;  // what the spies read, over every round
    size_t bytes = 0;              //   and its size
};

// The processor time a process has used so far, in µs; -1 when it is not
// to be had.
double cpu_us_of(pid_t pid) {
    clockid_t clock{};
    timespec ts{};
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &ts) != 0) return -1;
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// The same commands on a fresh door, without a spy and with one that reads
// every frame, in turn, so that the machine's load falls on both alike (a
// game closes after some 200 commands). The door's processor time is
// taken over the commands alone, from the first prompt (and the spy's
// first screen) to the last, not its start and end.
bool throughput(const std::string& binary, int commands, int rounds, Throughput& t) {
    std::vector<Run> without, with;
    for (int r = 0; r < rounds * 2; ++r) {
        const bool spied = r % 2 == 1;
        Door d = start(binary);
        Spy spy;
        bool ok = at_prompt(d) && (!spied || (spy.connect(d.dir) && spy.ask_changes() && spy.frame()));
        const size_t first = spy.bytes;  // the first screen
        const double cpu0 = ok ? cpu_us_of(d.pid) : -1;
        const double us = cpu0 >= 0 ? caller_time(d, spied ? &spy : nullptr, commands) : -1;
        const double cpu1 = cpu_us_of(d.pid);
        stop(d);
        if (us <= 0 || cpu1 < cpu0) return false;
        t.wholes += spied ? spy.wholes - 1 : 0;  // not the first screen
        t.changes += spy.changes;
        t.bytes += spy.bytes - first;
        (spied ? with : without).push_back(Run{us, (cpu1 - cpu0) / commands});
    }
    t.alone = median(without);
    t.watched = median(with);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string binary = binary_arg(argc, argv);
    const int keys = argc > 2 ? std::atoi(argv[2]) : 400;
    const int commands = argc > 3 ? std::atoi(argv[3]) : 150;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
    ::signal(SIGPIPE, SIG_IGN);
    int status = 0;

    std::vector<double> us = spy_keys(binary, keys);
    if (us.size() < 2) {
        std::fprintf(stderr, "the spy's keys went wrong\n");
        status = 1;
    } else {
        std::sort(us.begin(), us.end());
        std::printf("spy key to its frame: median %.1f us  p90 %.1f us  (%zu keys)\n", us[us.size() / 2],
                    us[us.size() * 9 / 10], us.size());
    }

    Throughput t;
    if (!throughput(binary, commands, rounds, t)) {
        std::fprintf(stderr, "the caller's commands went wrong\n");
        status = 1;
    } else {
        std::printf("caller's time a command: %.1f us alone, %.1f us with a spy (%+.1f%%; %d rounds of %d commands)\n",
                    t.alone.caller_us, t.watched.caller_us,
                    100 * (t.watched.caller_us - t.alone.caller_us) / t.alone.caller_us, rounds, commands);
        std::printf("door's processor time: %.1f us a command alone, %.1f us with a spy (%+.1f%%)\n", t.alone.cpu_us,
                    t.watched.cpu_us, 100 * (t.watched.cpu_us - t.alone.cpu_us) / t.alone.cpu_us);
        const long frames = t.wholes + t.changes;
        std::printf("the spy read every frame: %ld for %d commands, %ld of them changes, %ld whole, %.0f bytes each\n",
                    frames, rounds * commands, t.changes, t.wholes,
                    frames > 0 ? static_cast<double>(t.bytes) / static_cast<double>(frames) : 0.0);
    }
    return status;
}
