// The game server under load: rlogin_bench [binary] [callers] [idle seconds]
// (200 and 10 by default). systemd-socket-activate --accept starts one door
// for each connection on loopback, as the server's socket unit does; the
// callers come one after another and stay. For each: the time from the
// connection to the first screen's question; then, with every caller at
// that question, the doors' memory (RSS, and PSS, their share of the
// pages they have in common) and their CPU, for the start and for the
// idle seconds; then all hang up, and the time until every door is gone.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_util.h"

namespace {

constexpr std::string_view kOffer = "Care For Instructions?";

int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size);
    ::close(fd);
    return ntohs(at.sin_port);
}

int connect_to(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) return fd;
    ::close(fd);
    return -1;
}

// The doors: the children of the engine.
std::vector<int> children_of(int parent) {
    std::vector<int> pids;
    DIR* proc = ::opendir("/proc");
    while (dirent* e = proc != nullptr ? ::readdir(proc) : nullptr) {
        const int pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        int ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent) pids.push_back(pid);
    }
    if (proc != nullptr) ::closedir(proc);
    return pids;
}

// A field of /proc/pid/status or smaps_rollup, in kB.
long kb(int pid, const std::string& file, std::string_view field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field) && line[field.size()] == ':') return std::atol(line.c_str() + field.size() + 1);
    return 0;
}

// The CPU time a process has had, in ms, to the nanosecond the scheduler
// counts (its first figure in /proc/pid/schedstat), not in clock ticks.
double cpu_ms(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    in >> ns;
    return ns / 1e6;
}

double at(std::vector<double> v, double share) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(share * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    const std::string binary = binary_arg(argc, argv);
    const int callers = argc > 2 ? std::atoi(argv[2]) : 200;
    const int idle = argc > 3 ? std::atoi(argv[3]) : 10;
    char tmpl[] = "/tmp/rlogin-bench-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    std::ofstream(dir + "/KESTREL.INI") << "BBS NAME=Bench BBS\r\nNODES=" << callers
                                        << "\r\ndetect rip/ansi=OFF\r\nBOARD BENCH=secret\r\n";
    const int port = free_port();
    const pid_t engine = ::fork();
    if (engine == 0) {
        ::setsid();
        // The engine's own lines (a connection, a child) are not measured.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        const std::string listen = "127.0.0.1:" + std::to_string(port);
        const std::string ini = "INI=" + dir + "/KESTREL.INI";
        ::execlp("systemd-socket-activate", "systemd-socket-activate", "--accept", "-l", listen.c_str(), binary.c_str(),
                 "RLOGIN", ini.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::signal(SIGPIPE, SIG_IGN);
    int probe = -1;
    for (int i = 0; i < 200 && (probe = connect_to(port)) < 0; ++i) ::usleep(25000);
    if (probe < 0) {
        std::fprintf(stderr, "systemd-socket-activate does not listen\n");
        return 1;
    }
    ::close(probe);
    ::usleep(200000);  // the door of the probe has gone

    std::vector<int> fds;
    std::vector<double> start_ms;
    for (int i = 0; i < callers; ++i) {
        const double t0 = now_us();
        const int fd = connect_to(port);
        const std::string hello =
            std::string("\0secret\0caller ", 15) + std::to_string(i) + std::string("\0ansi/38400\0", 12);
        std::string seen;
        if (fd < 0 || ::write(fd, hello.data(), hello.size()) != static_cast<ssize_t>(hello.size()) ||
            !await(fd, kOffer, seen)) {
            std::fprintf(stderr, "caller %d got no first screen\n", i + 1);
            return 1;
        }
        start_ms.push_back((now_us() - t0) / 1000.0);
        fds.push_back(fd);
    }
    const std::vector<int> doors = children_of(engine);
    double rss = 0, pss = 0, cpu_start = 0;
    for (int pid : doors) {
        rss += static_cast<double>(kb(pid, "status", "VmRSS"));
        pss += static_cast<double>(kb(pid, "smaps_rollup", "Pss"));
        cpu_start += cpu_ms(pid);
    }
    ::sleep(static_cast<unsigned>(idle));
    double cpu_idle = 0;
    for (int pid : doors) cpu_idle += cpu_ms(pid);
    cpu_idle -= cpu_start;

    const double t0 = now_us();
    for (int fd : fds) ::close(fd);
    double gone_ms = -1;
    while (now_us() - t0 < 30e6) {
        if (children_of(engine).empty()) {
            gone_ms = (now_us() - t0) / 1000.0;
            break;
        }
        ::usleep(2000);
    }
    ::kill(engine, SIGTERM);
    ::waitpid(engine, nullptr, 0);
    remove_dir(dir);

    const double n = static_cast<double>(doors.size());
    std::printf("%d callers at once (%zu doors found)\n", callers, doors.size());
    std::printf("connection to first screen: median %.1f ms, p90 %.1f ms, slowest %.1f ms\n", at(start_ms, 0.5),
                at(start_ms, 0.9), at(start_ms, 1.0));
    std::printf("memory a door: RSS %.0f kB, PSS %.0f kB; all doors: PSS %.1f MB\n", rss / n, pss / n, pss / 1024);
    std::printf("CPU a door: %.2f ms to its first screen, %.3f ms in %d s idle (%.4f%% of one core for all)\n",
                cpu_start / n, cpu_idle / n, idle, cpu_idle / (idle * 1000.0) * 100.0);
    std::printf("all hung up: every door gone after %.0f ms\n", gone_ms);
    return gone_ms < 0 ? 1 : 0;
}
