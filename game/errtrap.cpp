// The error trap: a run-time failure that no routine handles ends here. It
// is logged to ERROR.LOG, shown to the sysop in a box, and the run ends
// with exit code 0; the caller on the line sees none of it. A failure the
// game goes on after is logged and shown the same way.
#include "game/errtrap.h"

#include <cstdio>
#include <string>

#include "door/config.h"
#include "door/door.h"
#include "door/numbers.h"
#include "door/session_log.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/serial.h"
#include "platform/system.h"
#include "terminal/screen.h"

namespace game {

namespace {

constexpr const char* kRunTime = "Kestrel run-time";
constexpr int kFieldWidth = 30;
constexpr int kCountdown = 10;
// How long a failure the game goes on after keeps its box up.
constexpr int16_t kNoteSeconds = 3;

// The record's own line break; the record as a whole ends with CR LF.
const Cp437 kLfCr = "\n\r";

Cp437 two_digits(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// "The Plumhall reports Kestrel run-time error 53 (File not found)"
Cp437 failure_text(int16_t number) {
    Cp437 r = door::Door.ProgTitle + " reports " + kRunTime + " error" + door::num_text(number);
    if (const char* text = platform::error_text(number)) r += " (" + Cp437(text) + ")";
    return r;
}

// The failure and its routine on one line, for a record that was not written.
Cp437 failure_line(int16_t number) {
    Cp437 r = failure_text(number);
    if (!door::Door.CurRoutine.empty()) r += " in " + door::Door.CurRoutine;
    return r;
}

// The record; what names the step that failed and the file or directory
// it failed on ("make directory /srv/bbs/PLUMHALL"), which the sysop needs
// to mend it: a line of its own before the closing row.
Cp437 error_record(int16_t number, std::string_view what) {
    const door::DOORREC& d = door::Door;
    Cp437 r = "**** ERROR " + Cp437(64, '*') + kLfCr;
    r += failure_text(number);
    if (!d.CurRoutine.empty()) {
        platform::DateTime now = platform::local_now();
        r += kLfCr + "occured in program subroutine [ " + d.CurRoutine + " ] on " + two_digits(now.month) + "-" +
             two_digits(now.day) + "-" + door::num_bare(now.year) + " at " + two_digits(now.hour) + ":" +
             two_digits(now.minute) + ":" + two_digits(now.second) + "." + kLfCr;
    }
    if (!what.empty()) r += (d.CurRoutine.empty() ? kLfCr : Cp437()) + "What failed: " + door::harmless(what) + kLfCr;
    r += Cp437(70, '*');
    return r;
}

// A text centred in the box's 30 columns: the routine's name with half its
// length rounded down, the error's text with the half rounded to even, so an
// odd-length text leaves the field a column short. A text too long for the
// field gets no blanks and is cut.
Cp437 centred(std::string_view text, bool round_half) {
    int pad = round_half ? door::round_half_even(15 - static_cast<double>(text.size()) / 2)
                         : 15 - static_cast<int>(text.size() / 2);
    Cp437 blanks(static_cast<size_t>(pad > 0 ? pad : 0), ' ');
    return (blanks + Cp437(text) + blanks).substr(0, kFieldWidth);
}

Cp437 error_box(int16_t number) {
    const char* text = platform::error_text(number);
    Cp437 name = centred(door::Door.CurRoutine, false);
    Cp437 what = text != nullptr ? centred(text, true) : Cp437(kFieldWidth, ' ');

    const Cp437 left = "\x1b[0;1m\x1b[20C\x1b[0;30;41m";
    const Cp437 inside = "\xB3 \x1b[0;30;47m";
    const Cp437 right = "\x1b[0;30;41m \xB3\x1b[40m";
    const Cp437 rule(36, '\xC4');
    const Cp437 blank_line = left + inside + Cp437(34, ' ') + right;
    Cp437 lines[10] = {
        left + "\xDA" + rule + "\xBF\x1b[40m",
        blank_line,
        left + inside + "  Program Error" + Cp437(19, ' ') + right,
        left + inside + "  \x1b[0;1;30;47m" + Cp437(13, '\xDF') + "\x1b[0;30;47m" + Cp437(19, ' ') + right,
        left + inside + "  An Error Has Occured In Module  " + right,
        left + inside + "  " + name + "  " + right,
        blank_line,
        left + "\xB3 \x1b[0;1;30;47m  \x1b[0;1;31m" + what +
            "\x1b[0;1;30;47m  \x1b[0;1;30;41m \x1b[0;30;41m\xB3\x1b[40m",
        blank_line,
        left + "\xC0" + rule + "\xD9\x1b[1;0m",
    };
    const Cp437& crlf = kLfCr;
    Cp437 box = "\x1b[1;1H\x1b[40m";
    for (int i = 0; i < 5; ++i) box += crlf;
    for (const Cp437& line : lines) box += crlf + line;
    return box;
}

// The trap's waits are bare clock ticks, never WAITSECS: a hang-up during
// one only ends it early, and the box stays up for the sysop instead of
// the carrier notice.
void trap_wait(int seconds) { platform::TICKWAIT(static_cast<int16_t>(seconds * 18)); }

// A record that could not be written is not lost without a word: the
// sysop's screen says so, and so does his terminal after the run.
void tell_unlogged(const Cp437& record_line, const platform::RunError& why) {
    Cp437 line = "ERROR.LOG could not be written: error" + door::num_text(why.number());
    if (const char* text = platform::error_text(why.number())) line += " (" + Cp437(text) + ")";
    line += ", " + Cp437(why.what());
    const Cp437 lost = "Not recorded: " + record_line;
    // Below the box, each text in rows of 80 columns.
    terminal::scr_color(15, 0);
    int row = 18;
    for (const Cp437& text : {line, lost}) {
        for (size_t at = 0; at < text.size() && row <= 23; at += 80) {
            terminal::scr_locate(row++, 1);
            terminal::scr_write(std::string_view(text).substr(at, 80));
        }
    }
    platform::console_flush();
    platform::console_exit_note(line);
    platform::console_exit_note(lost);
}

// The line back to the BBS as it was, then the end.
[[noreturn]] void end_run() {
    if (door::Door.LocalMode == 0) platform::COMCLOSE();
    platform::exit_program(0);
}

// The box for the sysop alone: the caller's line is kept out of it.
void show_box(int16_t number) {
    door::LocalScreenOnly sysop_only;
    door::DOORPUTS(error_box(number), 0, 1);
}

// One line for the board's log of the door's standard error (where that is
// not the caller's): the failure, its routine and what it failed on, so a
// door whose ERROR.LOG cannot be written anywhere still says why it ended.
void tell_board(const platform::RunError& failure) {
    Cp437 line = failure_line(failure.number());
    if (*failure.what() != '\0') line += ": " + Cp437(failure.what());
    platform::stderr_note(line);
}

}  // namespace

void ERRNOTE(const platform::RunError& failure) {
    const int16_t number = failure.number();
    tell_board(failure);
    // The box stands over the sysop's view of the game for a few seconds;
    // then his screen is the caller's again, as it was, and the game goes on.
    const terminal::TextScreen before = terminal::screen();
    show_box(number);
    try {
        door::error_log_append(error_record(number, failure.what()) + "\r\n");
    } catch (const platform::RunError& why) {
        tell_unlogged(failure_line(number), why);
    }
    door::WAITSECS(kNoteSeconds);
    terminal::TextScreen& now = terminal::screen();
    // The status bar below the window is the door's own and stays current.
    for (int row = before.top; row <= before.bottom && row <= terminal::kScreenRows - 2; ++row)
        now.cells[static_cast<size_t>(row - 1)] = before.cells[static_cast<size_t>(row - 1)];
    now.row = before.row;
    now.col = before.col;
    now.attr = before.attr;
    now.wrap_pending = before.wrap_pending;
    platform::console_flush();
}

void ERRTRAP(const platform::RunError& failure) {
    door::DOORREC& d = door::Door;
    int16_t number = failure.number();
    door::call_ending(door::CallEnd::kErrorTrap, number);
    d.CrLf = kLfCr;
    Cp437 record = error_record(number, failure.what());
    tell_board(failure);

    d.GraphMode = 1;
    show_box(number);

    // One write per record: two nodes failing at once never interleave. A
    // log that cannot be written is told to the sysop and ends the run at
    // once, with no countdown; the trap does not trap itself.
    try {
        door::error_log_append(record + "\r\n");
    } catch (const platform::RunError& why) {
        tell_unlogged(failure_line(number), why);
        end_run();
    }

    if (d.LocalMode == 1) {
        terminal::scr_color(15, 0);
        for (int n = 1; n <= kCountdown; ++n) {
            trap_wait(1);
            terminal::scr_locate(19, 38);
            terminal::scr_cursor(false);
            terminal::scr_write("[" + door::num_text(kCountdown - n) + " ]\n");
            platform::console_flush();
            // A key from the sysop ends the countdown; the key itself is dropped.
            if (platform::local_key_peek().kind != terminal::LocalKey::kNone) {
                platform::local_key();
                break;
            }
        }
    } else {
        trap_wait(5);
    }
    end_run();
}

}  // namespace game
