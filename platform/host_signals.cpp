// The signals that end the door: one place installs their handlers, first
// thing in the run, whatever line and console the run has.
#include <signal.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/host_console.h"
#include "platform/host_serial.h"
#include "platform/host_signal_set.h"
#include "platform/host_spy.h"
#include "platform/host_system.h"
#include "platform/system.h"

namespace platform {

namespace {

extern "C" void on_end_signal(int sig) {
    // Only async-signal-safe calls, in this order: the sysop's shell and its
    // jobs are gone before the terminal is taken back from them, then the
    // line's settings, then a saved game's half-written file.
    shell_signal_stop();
    console_signal_restore();
    com_signal_restore();
    file_signal_cleanup();
    spy_signal_close(sig);
    signal_record(sig);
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

    handle_end_signals(on_end_signal);

    struct sigaction resize {};
    resize.sa_handler = on_resize;
    sigemptyset(&resize.sa_mask);
    // Restarted calls go on undisturbed; poll() is woken all the same.
    resize.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &resize, nullptr);
}

}  // namespace platform
