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
