// The sysop's status bar on rows 24 and 25. The caller never sees it.
#include <cstdio>

#include "door/door.h"
#include "door/numbers.h"
#include "platform/clock.h"
#include "platform/system.h"
#include "terminal/screen.h"

namespace door {

namespace {

const uint8_t kBar = terminal::make_attr(15, 1);        // bright white on blue
const uint8_t kBlinkBar = terminal::make_attr(31, 1);   // the clock's blinking colon
const uint8_t kMinutes = terminal::make_attr(0, 3);     // black on cyan
const uint8_t kMinutesLow = terminal::make_attr(0, 4);  // black on red
const uint8_t kShellMark = terminal::make_attr(10, 0);

bool clock_armed = false;
Cp437 clock_minute;

Cp437 time_of_day() {
    platform::DateTime now = platform::local_now();
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", now.hour % 100, now.minute % 100);
    return text;
}

void write_at(int row, int col, std::string_view text, uint8_t attr) {
    for (size_t i = 0; i < text.size() && col + static_cast<int>(i) <= terminal::kScreenCols; ++i)
        terminal::scr_poke(row, col + static_cast<int>(i), static_cast<unsigned char>(text[i]), attr);
}

// One row of exactly 80 characters: cut, or filled up with blanks.
void write_field(int row, Cp437 text) {
    text.resize(terminal::kScreenCols, ' ');
    write_at(row, 1, text, kBar);
}

Cp437 padded(Cp437 text, size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text;
}

void write_minutes_left() {
    Cp437 text = "     " + num_text(Door.TimeLeft);
    text = text.substr(text.size() - 4) + " ";
    write_at(24, 75, text, Door.TimeLeft < 6 ? kMinutesLow : kMinutes);
}

void write_clock(const Cp437& clock) {
    write_at(25, 75, clock, kBar);
    write_at(25, 77, ":", kBlinkBar);
}

}  // namespace

void STATUS(int16_t page) {
    if (Door.BbsType == "LOCAL") return;
    Cp437 name = Door.UserName;
    NAMECASE(name);
    // The main page's minutes come from a time check made first, so a
    // warning it gives lands in the text window like any other text and the
    // cursor is kept where the warning left it.
    if (page == 0 || page == 1) TIMECHK();
    terminal::TextScreen& s = terminal::screen();
    const int row = s.row, col = s.col;
    const bool pending = s.wrap_pending;
    const uint8_t attr = s.attr;
    Cp437 clock = time_of_day();

    switch (page) {
        case 0:
        case 1: {
            Cp437 speed = Door.LocalMode == 1 ? Cp437("the Keyboard.") : num_bare(Door.ConnectBps) + " baud.";
            if (Door.LocalMode != 1 && !Door.RipActive.empty()) speed += " [RIP]";
            write_field(24, " Node" + num_text(Door.NodeNum) + "  \xFE " + Door.ProgTitle + " \xFE  " + name + " on " +
                                Door.EntryTime + " at " + speed);
            terminal::scr_cursor(false);
            write_minutes_left();
            write_field(25, Cp437(Door.FossilMode != 0 ? "F" : " ") + "Port" + num_text(Door.ComPort) +
                                "  ON:" + num_text(Door.TimesOn) + "  SL:" + num_text(Door.SecLevel) +
                                "  UL:" + num_text(Door.Uploads) + "  DL:" + num_text(Door.Downloads) +
                                "  [End]=Keys  RAM=" + num_bare(static_cast<int32_t>(platform::free_memory() / 1000)) +
                                "k " + Door.TaskTags);
            Door.StatusPage = 1;
            break;
        }
        case 2:
            write_field(24, " [F5] = Dos Shell   [F8] = Twit - Bye!   [F10] = Chat  [PgDn]= Stats");
            write_field(25, " [Home] = User Info       [CF10] = Answer Page      [\x18\x19] = Door Time");
            Door.StatusPage = 0;
            break;
        case 4: {
            Cp437 stars(Door.UserPassword.size(), '*');
            write_field(
                24, " From: " + padded(Door.UserCity, 29) + "  Home: " + Door.HomePhone + " Data: " + Door.DataPhone);
            write_field(25, " Pwrd: " + padded(stars, 21) + "  Subscription: " + Door.SubDate +
                                "  Page Length:" + num_text(Door.PageLength));
            Door.StatusPage = 0;
            break;
        }
        default: break;
    }
    write_clock(clock);
    if (page == 5) {
        write_at(24, 75, "  DOS ", kShellMark);
        write_at(25, 75, " SHELL", kShellMark);
    }
    terminal::scr_locate(row, col);
    s.wrap_pending = pending;
    terminal::scr_set_attr(attr);
}

void CLOCKUPD() {
    if (Door.BbsType == "LOCAL") return;
    Cp437 routine = Door.CurRoutine;
    Door.CurRoutine = "Update.Clock";
    Cp437 now = time_of_day();
    if (!clock_armed) {
        clock_minute = now;
        clock_armed = true;
    } else if (now != clock_minute) {
        // The minute changed: redraw the minutes left and the clock; the
        // next call only arms again with the new minute.
        clock_armed = false;
        TIMECHK();
        terminal::TextScreen& s = terminal::screen();
        const uint8_t attr = s.attr;
        write_minutes_left();
        write_clock(now);
        terminal::scr_set_attr(attr);
        terminal::scr_cursor(true);
    }
    Door.CurRoutine = routine;
}

bool clockupd_due() {
    if (Door.BbsType == "LOCAL") return false;
    return !clock_armed || time_of_day() != clock_minute;
}

void clockupd_reset() {
    clock_armed = false;
    clock_minute.clear();
}

}  // namespace door
