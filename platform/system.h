// The rest of the host: the program's end, its environment and command
// line, the sysop's shell and the directories.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "terminal/cp437.h"

namespace platform {

// Installs the handlers of the signals that end the door (SIGTERM, SIGHUP,
// SIGINT, SIGQUIT and the like): each puts the console, the line and the
// sysop's shell back in order and ends the run with exit code 0. The first
// thing the program does.
void install_signal_handlers();

// Ends the program with the code, the console given back as it was found.
[[noreturn]] void exit_program(int code);

// The value of an environment variable; empty when it is not set.
std::string env_value(const char* name);

// The words after the program's name, as they were given.
std::string command_line();
// The program entry hands its arguments over once.
void set_command_line(int argc, char** argv);

// Free memory available to the program, in bytes (informational).
int64_t free_memory();

// Runs the sysop's shell on the console and waits for it. Throws RunError
// when it cannot be started.
void run_shell();

std::string current_dir();
void change_dir(const std::string& path);

}  // namespace platform
