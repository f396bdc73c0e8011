// The fake platform: linked in place of the host's edge. A clock the test
// moves, a key queue for each keyboard, the bytes sent to the caller, and
// system calls of the file code that fail when a test says so.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/serial.h"

namespace fake {

// Thrown where the program would end.
struct ProgramExit {
    int code;
};

// Thrown when a test waits with nothing left to come (a test fault).
struct Starved {};

// Everything back to a fresh machine: 05-05-1996 10:00:00, empty queues,
// no line, a blank screen. DOORREC is the test's own to reset.
void reset();

// ---- Clock ----
void set_time(const platform::DateTime& when);
void advance_ms(int64_t ms);
int64_t now_ms();

// ---- Keyboards: bytes that become available at a moment ----
void local_type(std::string_view text, int64_t after_ms = 0);
void local_ext(unsigned char scan, int64_t after_ms = 0);
void caller_type(std::string_view bytes, int64_t after_ms = 0);
// The carrier drops at that moment from now.
void drop_carrier(int64_t after_ms = 0);

// ---- What came out ----
std::string& sent();  // every byte sent to the caller, in code page 437
// The same bytes as they left the line, in its character set: UTF-8 after
// com_charset(kUtf8). The caller's bytes pass the same line: with UTF-8 the
// door reads them turned into code page 437.
std::string& wire();
platform::Charset line_charset();
int beeps();
int idle_waits();
bool line_open();
int line_opens();
int16_t line_watch();
// What COMOPEN was given.
struct OpenArgs {
    int16_t port, irq, data_bits, parity, stop_bits;
    int32_t speed;
    int16_t flow, fossil;
};
OpenArgs last_open();
// What com_select was last given: the device, and whether a socket there
// speaks telnet.
std::string selected_line();
bool selected_telnet();
// What the sysop's terminal is left with after the run (console_exit_note).
std::string exit_note();
// The lines the run wrote to standard error for the board's log.
std::string stderr_text();
// COMOPEN fails with this text when not empty.
void refuse_open(std::string_view why);

// ---- Host ----
void set_command_line(std::string_view words);
void set_env(const std::string& name, const std::string& value);
void set_shell_ms(int64_t ms);  // how long the sysop's shell runs
int shell_runs();
// A run without a sysop's terminal (a BBS daemon, the caller on stdio).
void set_console(bool present);

// ---- Files: the host's file code on the real file system, through system
// calls that a test can make fail ----
enum class Sys {
    kOpen,
    kClose,
    kRead,
    kWrite,
    kFsync,
    kFstat,
    kStat,
    kMkdir,
    kRename,
    kUnlink,
    kOpendir,
    kReaddir,
    kClosedir,
    kSigprocmask,
};
constexpr int kSysCalls = static_cast<int>(Sys::kSigprocmask) + 1;
// From now on every such call fails with err (0 lets them through again).
// A failed call touches nothing, but for close and closedir: as on Linux,
// their descriptor is gone all the same.
void fail_sys(Sys call, int err);
// Runs before every such call, with its path (the old name of a rename;
// empty for a call on a descriptor); nullptr stops it. The hook may call
// the file code again.
void before_sys(Sys call, void (*hook)(const char* path));

}  // namespace fake
