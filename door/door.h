// Kestrel, the door library: everything said to or typed by the caller,
// the time limit, the sysop's keys and the way back to the BBS.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "door/doorrec.h"
#include "terminal/cp437.h"

namespace door {

// ---- Output (output.cpp, gapputs.cpp) ----

// Shows a text in the colour markup to the caller and on the local screen.
// mode -1 raw, 0 markup, 1 markup and a BEL to the caller, 2 centring only;
// newline 1 ends the line.
void DOORPUTS(std::string_view text, int16_t mode = 0, int16_t newline = 1);
// n line ends; 0 or less gives one.
void NEWLINES(int16_t n);
// Sends a raw colour sequence, only to a caller with colour.
void COLORPUT(std::string_view code);
// Shows a text on the local screen through the ANSI interpreter and sends
// it unchanged to the caller.
void GAPPUTS(std::string_view text);
// The local screen's writing colour: fg 0..31 (16 = blink), bg 0..7.
void GETCOLOR(int16_t& fg, int16_t& bg);
// Forgets a sequence in progress and the saved position (tests, start-up).
void gapputs_reset();

// For the sysop's screen only while it lives: LocalMode is 1, so nothing
// reaches the caller's line, and the earlier value comes back when it goes.
class LocalScreenOnly {
public:
    LocalScreenOnly();
    ~LocalScreenOnly();
    LocalScreenOnly(const LocalScreenOnly&) = delete;
    LocalScreenOnly& operator=(const LocalScreenOnly&) = delete;

private:
    int16_t earlier_;
};

// ---- Input (input.cpp) ----

// Names the running routine in CurRoutine for the error log, and gives the
// caller's name back when the routine returns. A failure thrown through it
// leaves the name in place, so the error trap names the routine that failed.
class RoutineName {
public:
    explicit RoutineName(std::string_view name);
    ~RoutineName();
    RoutineName(const RoutineName&) = delete;
    RoutineName& operator=(const RoutineName&) = delete;

private:
    Cp437 caller_;
    int unwinding_;
};

// Key values of GETKEY besides characters.
constexpr int16_t kKeyEsc = 27;
constexpr int16_t kKeyEnter = 13;
constexpr int16_t kKeyF1 = -1;
constexpr int16_t kKeyStatus = -2;  // a status-bar key was handled
constexpr int16_t kKeyCtrlF10 = 359;

// One poll of both keyboards; with nothing typed it sleeps until a key, a
// hang-up, or the next moment the door has work: the status bar's next
// minute, the time limit's warning or end, the inactivity check's second
// (see IdlePollLimit).
int16_t GETKEY();

// GETKEY's idle poll sleeps at most ms while it lives, and the earlier limit
// comes back when it goes; kIdleUntilNextSecond, the limit outside any
// guard, lets it sleep until the door has work. A loop that keeps its own
// pace (an animation's frames) sets 0, so its poll does not sleep.
constexpr int64_t kIdleUntilNextSecond = -1;
class IdlePollLimit {
public:
    explicit IdlePollLimit(int64_t ms);
    ~IdlePollLimit();
    IdlePollLimit(const IdlePollLimit&) = delete;
    IdlePollLimit& operator=(const IdlePollLimit&) = delete;

private:
    int64_t earlier_;
};

// An edited input line; the buffer's length is the most that can be typed.
void DOORGETS(Cp437& buffer);
// Sends a caller back who was silent longer than INACTIVITY= minutes
// of KESTREL.INI (five unless it says otherwise).
void IDLECHK();
// Seconds since midnight of the day of the first call.
int32_t SECSNOW();
// Forgets the first day (tests, and a new run in the same process).
void secsnow_reset();
// Erases n characters left of the cursor on both screens.
void BACKSPC(int16_t n);

// ---- Screens and prompts (prompts.cpp) ----

void CLEARSCR();
void PAUSEKEY();
void COLORSEL();

// ---- Time limit (time_limit.cpp) ----

void TIMECHK();
void TIMCRED(int16_t mode);
void WAITSECS(int16_t n);
// The SECSNOW second at which TIMECHK next acts (the warning or the end);
// nothing in a local run or during a chat.
std::optional<int32_t> timechk_next_secs();

// ---- Sysop keys (sysop_keys.cpp) ----

// The sysop's extended keys (ESC as 27); returns GETKEY's value, 0 (no key)
// for a key without a function.
int16_t SYSOPKEY(int16_t scan);

// ---- Status bar (status.cpp) ----

void STATUS(int16_t page);
void CLOCKUPD();
// True when CLOCKUPD has work at its next call (arming again after a
// redraw, or a minute that has already changed); otherwise its next work
// comes with the next minute of the clock.
bool clockupd_due();
// Forgets the minute the clock last saw (tests).
void clockupd_reset();

// ---- Chat and terminal detection (dochat.cpp, detect.cpp) ----

void DOCHAT();
void CHATCHAR(int16_t key);
// A chat line starts afresh (tests).
void chat_reset();
void DETECT();
// With the terminal test off, CHARSET=AUTO still asks a caller whom the
// drop file says speaks ANSI whether his terminal takes UTF-8.
void detect_charset();
void WAITRPLY(int16_t secs, Cp437& reply);

// ---- Strings and files (strings.cpp) ----

void REPLACST(Cp437& text, std::string_view pattern, std::string_view replacement, int16_t& found,
              int16_t& emptypattern);
void NAMECASE(Cp437& name);
Cp437 TRIMNUL(Cp437& text);
int16_t NOFILE(std::string_view path);

// ---- Start (initdoor.cpp), leaving and the carrier (leave.cpp) ----

void INITDOOR();
[[noreturn]] void LEAVE(int16_t exit_code);
[[noreturn]] void LOSTCARR();
[[noreturn]] void CARRMSG();

// ---- The command line (command_line.cpp) ----

// The words of the door's command line as typed, split at blanks.
std::vector<Cp437> command_words();
// A whole word of the command line, without regard to case; a word with a
// blank ("COLOR OFF") is those words one after the other.
bool command_has(std::string_view word);
// What follows key ("INI=", "NODE=") in the first word that begins with
// it, as typed; nothing when no word does.
std::optional<Cp437> command_value(std::string_view key);
// RLOGIN on the command line: a caller who comes over rlogin from one of
// the boards KESTREL.INI lists, with no drop file.
bool serves_boards();

}  // namespace door
