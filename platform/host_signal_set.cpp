// Which signals end the door, written once.
#include "platform/host_signal_set.h"

#include <signal.h>

#include <array>

namespace platform {

namespace {

// What a BBS, a sysop or the system sends to end a door. The keyboard sends
// none of them: the console is read with its signals off.
constexpr std::array kEndSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};

}  // namespace

int signal_end_text(int sig, char* out, int room) {
    int n = 0;
    auto put = [&](const char* text) {
        for (; *text != '\0' && n + 1 < room; ++text) out[n++] = *text;
    };
    const char* name = nullptr;
    switch (sig) {
        case SIGHUP: put("The caller hung up."); break;
        case SIGTERM: name = "SIGTERM"; break;
        case SIGINT: name = "SIGINT"; break;
        case SIGQUIT: name = "SIGQUIT"; break;
        case SIGUSR1: name = "SIGUSR1"; break;
        case SIGUSR2: name = "SIGUSR2"; break;
        case SIGALRM: name = "SIGALRM"; break;
        default: {
            put("The door was stopped by signal ");
            char digits[12];
            int len = 0;
            for (unsigned v = static_cast<unsigned>(sig); len == 0 || v > 0; v /= 10)
                digits[len++] = static_cast<char>('0' + v % 10);
            while (len > 0 && n + 1 < room) out[n++] = digits[--len];
            put(".");
        }
    }
    if (name != nullptr) {
        put("The door was stopped by ");
        put(name);
        put(".");
    }
    if (room > 0) out[n] = '\0';
    return n;
}

void handle_end_signals(void (*handler)(int)) {
    struct sigaction end {};
    end.sa_handler = handler;
    sigfillset(&end.sa_mask);  // nothing else runs while the settings go back
    for (int sig : kEndSignals) ::sigaction(sig, &end, nullptr);
}

void block_end_signals(bool block) {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kEndSignals) sigaddset(&set, sig);
    ::sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

void default_signals() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig : kEndSignals) ::sigaction(sig, &dfl, nullptr);
    // The others the door sets for itself.
    for (int sig : {SIGPIPE, SIGWINCH, SIGTTOU}) ::sigaction(sig, &dfl, nullptr);
}

}  // namespace platform
