// The rest of the host: the end of the run, environment, command line,
// the sysop's shell and the current directory.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/console.h"
#include "platform/host_console.h"
#include "platform/host_system.h"
#include "platform/run_error.h"
#include "platform/serial.h"
#include "platform/system.h"

namespace platform {

namespace {

std::string the_command_line;

// The sysop's shell while it runs, for the signal handlers.
volatile sig_atomic_t shell_pid = 0;

}  // namespace

bool shell_signal_stop() {
    pid_t pid = shell_pid;
    if (pid <= 0) return false;
    // A shell ends on a hang-up; one that was stopped is woken to get it.
    ::kill(pid, SIGHUP);
    ::kill(pid, SIGCONT);
    return true;
}

void install_signal_handlers() {}

void set_command_line(int argc, char** argv) {
    the_command_line.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1) the_command_line += ' ';
        the_command_line += argv[i];
    }
}

void exit_program(int code) {
    console_flush();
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
    std::string shell = env_value("SHELL");
    if (shell.empty()) shell = "/bin/sh";
    // A pipe closed on exec tells a shell that could not start from one
    // that ran and ended with any status.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) throw_errno(errno, "start " + shell);
    console_suspend();
    pid_t pid = ::fork();
    if (pid < 0) {
        int err = errno;
        ::close(report[0]);
        ::close(report[1]);
        console_resume();
        throw_errno(err, "start " + shell);
    }
    if (pid == 0) {
        ::close(report[0]);
        ::execl(shell.c_str(), shell.c_str(), static_cast<char*>(nullptr));
        int err = errno;
        ssize_t ignored = ::write(report[1], &err, sizeof err);
        (void)ignored;
        std::_Exit(127);
    }
    ::close(report[1]);
    shell_pid = pid;
    int exec_errno = 0;
    ssize_t got;
    while ((got = ::read(report[0], &exec_errno, sizeof exec_errno)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    shell_pid = 0;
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
