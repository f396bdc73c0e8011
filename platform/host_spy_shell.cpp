// The sysop's shell for a spy: a key typed at a spy makes F5's shell run
// on that spy's terminal, and the door waits for it as for its own.
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>

#include "platform/host_spy.h"
#include "platform/host_spy_server.h"
#include "platform/serial.h"
#include "terminal/spy_protocol.h"

namespace platform {

namespace {

// How long a spy has to take the request to run the shell.
constexpr int64_t kShellRequestMs = 2000;

}  // namespace

void spy_local_typed() { server.typist = -1; }

bool spy_shell_wanted() { return server.typist >= 0 && static_cast<size_t>(server.typist) < server.spies.size(); }

void spy_run_shell() {
    Spy& spy = server.spies[static_cast<size_t>(server.typist)];
    const int fd = spy.fd;
    // What is on its way goes first, then the request. A spy that does not
    // take it within a while is not the sysop's to wait for.
    spy.out += terminal::spy_message(terminal::kSpyShell, "");
    bool gone = !send_within(spy, kShellRequestMs);
    // The spy has the shell until it says it is over or goes away; a
    // caller who hangs up meanwhile ends the wait, and the door then finds
    // the line lost.
    terminal::SpyReader& in = spy.in;
    while (!gone) {
        char type = 0;
        std::string payload;
        terminal::SpyReader::Result r = in.next(type, payload);
        if (r == terminal::SpyReader::Result::kBad) {
            gone = true;
            break;
        }
        if (r == terminal::SpyReader::Result::kMessage) {
            if (type == terminal::kSpyShellDone) break;
            continue;  // keys typed meanwhile were the shell's
        }
        if (COMLOST() != 0) break;
        LineWatch line = com_wait_watch();
        if (line.lost) break;
        pollfd p[2] = {{fd, POLLIN, 0}, {line.fd, static_cast<short>(line.events & ~(POLLIN | POLLOUT)), 0}};
        // A serial port's carrier shows in no poll(): it is looked at each second.
        int ready = ::poll(p, line.fd >= 0 ? 2 : 1, line.modem ? 1000 : -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            gone = true;
            break;
        }
        if (line.fd >= 0 && p[1].revents != 0) com_wait_woke(p[1].revents, 0);
        if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        char buf[512];
        ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            gone = true;
            break;
        }
        in.feed(std::string_view(buf, static_cast<size_t>(n)));
    }
    for (size_t i = 0; i < server.spies.size(); ++i) {
        if (server.spies[i].fd != fd) continue;
        if (gone) {
            drop(i);
        } else {
            server.spies[i].behind = true;  // its screen is the shell's now
        }
        break;
    }
    server.typist = -1;
}

}  // namespace platform
