// End-to-end harness: the real binary on a pseudo-terminal of 80 x 25 in
// a detached tmux session, the terminal emulator that is not ours. Each
// harness has its own tmux server (its own socket) and its own scratch
// directory, so tests run in parallel.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#ifndef PLUMHALL_BINARY
#error "the tests' CMake names the binary under test in PLUMHALL_BINARY"
#endif

namespace e2e {

// A word for sh, in single quotes.
inline std::string quote(std::string_view word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

struct Shell {
    int status = -1;
    std::string output;
};

// The longest any one command line may take: the door's whole run where a
// test runs it in the foreground, a few seconds of it at most.
constexpr int kShellTimeoutMs = 30000;

// Runs a command line with sh, its input /dev/null, and collects its
// standard output. A command still running at the deadline (a door that
// hangs) is killed with its process group and reads as failed: status -1,
// and its output ends with a line saying so. Whatever it started in a
// session of its own loses its reader and meets a broken pipe.
inline Shell sh(const std::string& command, int timeout_ms = kShellTimeoutMs) {
    Shell r;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return r;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return r;
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (null >= 0) ::dup2(null, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // whichever of the two runs first
    ::close(out[1]);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    auto left_ms = [&] {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<int64_t>(left.count(), 0));
    };
    bool late = false;
    std::array<char, 4096> buf;
    for (;;) {
        const int left = left_ms();
        if (left == 0) {
            late = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, left);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;  // the deadline is checked above
        const ssize_t n = ::read(out[0], buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        r.output.append(buf.data(), static_cast<size_t>(n));
    }
    ::close(out[0]);
    // The shell closed its output, or is late and goes now; it may still
    // have to end.
    if (late) ::kill(-pid, SIGKILL);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, late ? 0 : WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        if (done == 0 && left_ms() == 0) {
            late = true;
            ::kill(-pid, SIGKILL);
        } else if (done == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    r.status = late ? -1 : status;
    if (late) r.output += "\n[still running after " + std::to_string(timeout_ms) + " ms, killed: " + command + "]\n";
    return r;
}

inline std::optional<std::string> read_text(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Polls until done() or the time is up; true when done.
template <typename Done>
bool wait_until(Done done, int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Row r (1-based) of a captured screen, trailing blanks removed; "" past
// its end.
inline std::string screen_row(const std::string& screen, int r) {
    std::istringstream in(screen);
    std::string line;
    for (int i = 1; std::getline(in, line); ++i)
        if (i == r) {
            line.erase(line.find_last_not_of(' ') + 1);
            return line;
        }
    return "";
}

struct Run {
    std::vector<std::pair<std::string, std::string>> env;  // set for the run
    std::vector<std::string> unset = {"KESTREL"};          // removed for the run
    std::string args;                                      // the command line, as sh words
};

class Tmux {
public:
    Tmux() {
        char tmpl[] = "/tmp/plumhall-e2e-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        dir_ = made != nullptr ? made : "/tmp";
        // No status line: the pane is the whole 80 x 25.
        std::ofstream(dir_ + "/tmux.conf") << "set -g status off\nset -g escape-time 0\n";
    }
    ~Tmux() {
        tmux("kill-server");
        sh("rm -rf " + quote(dir_));
    }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    // The scratch directory: the run's current directory, its files.
    const std::string& dir() const { return dir_; }

    // Starts the binary. Around it the pane records the terminal's settings
    // before and after (stty.before, stty.after), the door's process id
    // (pid) and its exit code (rc), then shows a prompt "DONE>" and stays.
    bool start(const Run& run) {
        std::string door = "echo $$ > pid; exec env";
        for (const std::string& name : run.unset) door += " -u " + name;
        for (const auto& [name, value] : run.env) door += " " + quote(name + "=" + value);
        door += " " + quote(PLUMHALL_BINARY) + " " + run.args;
        std::string script = "cd " + quote(dir_) + " || exit; stty -a > stty.before; sh -c " + quote(door) +
                             "; echo $? > rc; stty -a > stty.after; printf 'DONE> '; exec sleep 3600";
        std::string cmd = "new-session -d -x 80 -y 25 -s door " + quote("sh -c " + quote(script));
        return sh("tmux -S " + quote(socket()) + " -f " + quote(dir_ + "/tmux.conf") + " " + cmd + " 2>&1").status == 0;
    }

    // Keys by tmux's names: "F1", "C-F10", "Up", "Enter", "C-c", or text.
    void send_keys(std::initializer_list<std::string_view> keys) {
        std::string cmd = "send-keys -t door";
        for (std::string_view k : keys) cmd += " " + quote(k);
        tmux(cmd);
    }
    // Text exactly as given, no key names looked up.
    void send_text(std::string_view text) { tmux("send-keys -t door -l " + quote(text)); }
    // Raw bytes, as a terminal would send them.
    void send_bytes(std::string_view bytes) {
        std::string cmd = "send-keys -t door -H";
        char hex[4];
        for (unsigned char b : bytes) {
            std::snprintf(hex, sizeof hex, " %02x", b);
            cmd += hex;
        }
        tmux(cmd);
    }

    // The screen as text, one line a row; with colours as SGR sequences.
    std::string screen(bool colours = false) {
        return tmux(std::string("capture-pane -p -t door") + (colours ? " -e" : "")).output;
    }
    // One row, 1-based, trailing blanks removed.
    std::string row(int r) { return screen_row(screen(), r); }
    bool wait_for(std::string_view text, int timeout_ms = 10000) {
        return wait_until([&] { return screen().find(text) != std::string::npos; }, timeout_ms);
    }

    // A tmux format of the pane: "#{alternate_on}", "#{cursor_flag}",
    // "#{cursor_x}" ...
    std::string query(std::string_view format) {
        std::string out = tmux("display-message -p -t door " + quote(format)).output;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }

    // The door's process id, once it has started.
    std::optional<int> pid(int timeout_ms = 10000) { return number("pid", timeout_ms); }
    // The door's exit code, once it has ended.
    std::optional<int> exit_code(int timeout_ms = 15000) { return number("rc", timeout_ms); }

    std::optional<std::string> file(const std::string& name) { return read_text(dir_ + "/" + name); }

    // The server's socket lies in the scratch directory and goes with it.
    std::string socket() const { return dir_ + "/tmux.sock"; }

private:
    Shell tmux(const std::string& args) { return sh("tmux -S " + quote(socket()) + " " + args + " 2>/dev/null"); }
    std::optional<int> number(const std::string& name, int timeout_ms) {
        std::optional<int> value;
        wait_until(
            [&] {
                auto text = file(name);
                if (!text || text->empty() || text->back() != '\n') return false;
                value = std::atoi(text->c_str());
                return true;
            },
            timeout_ms);
        return value;
    }

    std::string dir_;
};

}  // namespace e2e
