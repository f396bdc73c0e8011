// The rest of the host: the end of the run, environment, command line,
// the sysop's shell and the current directory.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/console.h"
#include "platform/host_console.h"
#include "platform/host_signal_set.h"
#include "platform/host_spy.h"
#include "platform/host_system.h"
#include "platform/run_error.h"
#include "platform/serial.h"
#include "platform/system.h"

namespace platform {

namespace {

std::string the_command_line;

// The sysop's shell while it runs, for the signal handlers; its process
// id is its process group's.
volatile sig_atomic_t shell_pid = 0;
// A shell ran in this door: the jobs it left behind are the door's
// children from then on, and end with the door.
volatile sig_atomic_t shell_ran = 0;

// How long the shell and its jobs have to end after a hang-up, and then
// to go after being killed.
constexpr int64_t kHangUpMs = 2000;
constexpr int64_t kKillMs = 500;

// The helpers below run in a signal handler: system calls only.
int64_t clock_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

void nap_ms(long ms) {
    timespec ts{0, ms * 1'000'000L};
    ::nanosleep(&ts, nullptr);
}

void reap() {
    int status = 0;
    while (::waitpid(-1, &status, WNOHANG) > 0) {
    }
}

// The door's children as the kernel lists them; -1 when it does not. While
// the shell runs the door is their subreaper, so a job of the shell whose
// parent is gone is among them.
int children(pid_t* pids, int max) {
    int fd = ::open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char buf[4096];
    size_t len = 0;
    ssize_t n;
    while (len < sizeof buf && (n = ::read(fd, buf + len, sizeof buf - len)) > 0) len += static_cast<size_t>(n);
    ::close(fd);
    int count = 0;
    pid_t value = 0;
    bool digits = false;
    for (size_t i = 0; i <= len && count < max; ++i) {
        if (i < len && buf[i] >= '0' && buf[i] <= '9') {
            value = value * 10 + (buf[i] - '0');
            digits = true;
        } else if (digits) {
            pids[count++] = value;
            value = 0;
            digits = false;
        }
    }
    return count;
}

// Sends sig to the shell's process group and to every child of the door
// with its own group (the shell's jobs have groups of their own). True
// when any of them is still there.
bool signal_shell(pid_t shell, int sig) {
    reap();
    bool left = false;
    // With no shell running only its leftovers are signalled: kill(-0)
    // would be the door's own group.
    if (shell > 0 && ::kill(-shell, 0) == 0) {
        left = true;
        ::kill(-shell, sig);
    }
    pid_t pids[256];
    int count = children(pids, 256);
    for (int i = 0; i < count; ++i) {
        left = true;
        pid_t group = ::getpgid(pids[i]);
        if (group > 0 && group != ::getpgrp()) ::kill(-group, sig);
        ::kill(pids[i], sig);
    }
    return left;
}

}  // namespace

bool shell_signal_stop() {
    pid_t pid = shell_pid;
    if (pid <= 0 && shell_ran == 0) return false;
    // A shell and its jobs end on a hang-up; a stopped one is woken to get
    // it. The hang-up is sent again now and then for the jobs that come to
    // the door as their parents go.
    int64_t start = clock_ms();
    for (int pass = 0; clock_ms() - start < kHangUpMs; ++pass) {
        if (pass % 10 == 0) {
            if (!signal_shell(pid, SIGHUP)) return true;
            signal_shell(pid, SIGCONT);
        } else {
            reap();
            pid_t any[1];
            if ((pid <= 0 || ::kill(-pid, 0) != 0) && children(any, 1) <= 0) return true;
        }
        nap_ms(5);
    }
    start = clock_ms();
    while (signal_shell(pid, SIGKILL) && clock_ms() - start < kKillMs) nap_ms(5);
    reap();
    return true;
}

void set_command_line(int argc, char** argv) {
    the_command_line.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1) the_command_line += ' ';
        the_command_line += argv[i];
    }
}

void exit_program(int code) {
    // Jobs the sysop's shell left running end with the door, before the
    // terminal they may be using is given back.
    shell_signal_stop();
    console_flush();
    spy_close();
    console_restore();
    std::fflush(nullptr);
    std::_Exit(code);
}

std::string env_value(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string command_line() { return the_command_line; }

int64_t free_memory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    int64_t kb = 0;
    std::string unit;
    while (meminfo >> key >> kb >> unit) {
        if (key == "MemAvailable:") return kb * 1024;
    }
    return 0;
}

void run_shell() {
    // The caller reads that the sysop has gone before the shell starts.
    com_wait_watch();
    // The spy that pressed the key has the shell, on its own terminal.
    if (spy_shell_wanted()) {
        spy_run_shell();
        return;
    }
    std::string shell = env_value("SHELL");
    if (shell.empty()) shell = "/bin/sh";
    // A pipe closed on exec tells a shell that could not start from one
    // that ran and ended with any status.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) throw_errno(errno, "start " + shell);
    console_suspend();
    // Jobs the shell leaves behind come to the door, which ends them with
    // the shell or, when the shell exits first, as the door ends.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    shell_ran = 1;
    // A signal finds the shell recorded as soon as it exists.
    block_end_signals(true);
    pid_t pid = ::fork();
    if (pid < 0) {
        int err = errno;
        block_end_signals(false);
        ::close(report[0]);
        ::close(report[1]);
        console_resume();
        throw_errno(err, "start " + shell);
    }
    if (pid == 0) {
        // The shell is a job of its own, in the console's foreground, so
        // the sysop's keys reach it and its jobs, and a signal ends them
        // all. Both sides set this, whichever runs first.
        ::close(report[0]);
        ::setpgid(0, 0);
        console_foreground(::getpid());
        default_signals();
        block_end_signals(false);
        ::execl(shell.c_str(), shell.c_str(), static_cast<char*>(nullptr));
        int err = errno;
        ssize_t ignored = ::write(report[1], &err, sizeof err);
        (void)ignored;
        std::_Exit(127);
    }
    ::close(report[1]);
    ::setpgid(pid, pid);  // fails harmlessly once the child has run the shell
    shell_pid = pid;
    console_foreground(pid);
    block_end_signals(false);
    int exec_errno = 0;
    ssize_t got;
    while ((got = ::read(report[0], &exec_errno, sizeof exec_errno)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    shell_pid = 0;
    console_foreground(0);
    console_resume();
    if (got == static_cast<ssize_t>(sizeof exec_errno)) throw_errno(exec_errno, "start " + shell);
}

std::string current_dir() {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) != nullptr ? buf : "";
}

void change_dir(const std::string& path) {
    if (!path.empty() && ::chdir(path.c_str()) != 0) throw_errno(errno, "change directory " + path);
}

}  // namespace platform
