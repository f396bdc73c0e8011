// The caller's terminal: an 80 x 25 pane of a tmux server of its own, a
// terminal emulator that is not ours. Only its command runs in it (sleep,
// unless told), so nothing but the door reads what the caller types.
#pragma once

#include <unistd.h>

#include <atomic>
#include <string>
#include <string_view>

#include "tmux.h"

namespace e2e {

class CallerPane {
public:
    explicit CallerPane(const std::string& command = "sleep 100000") {
        static std::atomic<int> serial{0};
        name_ = "plumhall-caller-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        socket_ = "/tmp/" + name_ + ".sock";
        ok_ = tmux("-f /dev/null new-session -d -x 80 -y 25 -s caller " + quote(command) + " \\; set -g status off")
                  .status == 0;
    }
    ~CallerPane() {
        hang_up();
        ::unlink(socket_.c_str());
    }
    CallerPane(const CallerPane&) = delete;
    CallerPane& operator=(const CallerPane&) = delete;

    bool ok() const { return ok_; }
    // The tmux server's socket, removed as the pane goes.
    const std::string& socket() const { return socket_; }
    std::string tty() {
        std::string out = tmux("display-message -p -t caller '#{pane_tty}'").output;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // With colours, the screen carries tmux's SGR sequences.
    std::string screen(bool colours = false) {
        return tmux(std::string("capture-pane -p -t caller") + (colours ? " -e" : "")).output;
    }
    // One row, 1-based, trailing blanks removed.
    std::string row(int r) { return screen_row(screen(), r); }
    bool wait_for(std::string_view text, int timeout_ms = 10000) {
        return wait_until([&] { return screen().find(text) != std::string::npos; }, timeout_ms);
    }
    void send_text(std::string_view text) { tmux("send-keys -t caller -l " + quote(text)); }
    void send_enter() { tmux("send-keys -t caller Enter"); }
    void send_line(std::string_view text) {
        send_text(text);
        send_enter();
    }
    // Keys by tmux's names: the pane's terminal sends their sequences.
    void send_keys(const std::string& names) { tmux("send-keys -t caller " + names); }
    // The caller's modem drops the line: the pane and its terminal go.
    void hang_up() { tmux("kill-server"); }

private:
    Shell tmux(const std::string& args) { return sh("tmux -S " + quote(socket_) + " " + args + " 2>/dev/null"); }
    std::string name_;
    std::string socket_;  // the server's, removed as the pane goes
    bool ok_ = false;
};

}  // namespace e2e
