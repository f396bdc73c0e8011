// The signals that end the door: one place installs their handlers, first
// thing in the run, whatever line and console the run has.
#include <signal.h>
#include <unistd.h>

#include <array>

#include "platform/files.h"
#include "platform/host_console.h"
#include "platform/host_serial.h"
#include "platform/host_system.h"
#include "platform/system.h"

namespace platform {

namespace {

// What a BBS, a sysop or the system sends to end a door. The keyboard sends
// none of them: the console is read with its signals off.
constexpr std::array kEndSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};

extern "C" void on_end_signal(int) {
    // Only async-signal-safe calls, in this order: the sysop's shell and its
    // jobs are gone before the terminal is taken back from them, then the
    // line's settings, then a saved game's half-written file.
    shell_signal_stop();
    console_signal_restore();
    com_signal_restore();
    file_signal_cleanup();
    ::_exit(0);
}

extern "C" void on_resize(int) { console_signal_resized(); }

}  // namespace

void install_signal_handlers() {
    // A caller who goes away shows as a failed write, not as a signal.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);

    struct sigaction end {};
    end.sa_handler = on_end_signal;
    sigfillset(&end.sa_mask);  // nothing else runs while the settings go back
    for (int sig : kEndSignals) ::sigaction(sig, &end, nullptr);

    struct sigaction resize {};
    resize.sa_handler = on_resize;
    sigemptyset(&resize.sa_mask);
    // Restarted calls go on undisturbed; poll() is woken all the same.
    resize.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &resize, nullptr);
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
    for (int sig : {SIGPIPE, SIGWINCH, SIGTTOU}) ::sigaction(sig, &dfl, nullptr);
}

}  // namespace platform
