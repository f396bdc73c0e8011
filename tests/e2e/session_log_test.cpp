// The sysop's session log end to end: a caller on a line plays a call, and
// the log beside KESTREL.INI holds one line for each of its events.
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "caller_pane.h"
#include "play.h"
#include "tmux.h"

using namespace e2e;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

}  // namespace

// Anna Lee calls node 1; the sysop's console plays for her (its keys are
// typed as hers). She saves and loads area 1, burns to death in the
// fireplace and quits at the play-again question.
TEST(SessionLog, EachEventOfACallHasItsLine) {
    CallerPane caller;
    ASSERT_TRUE(caller.ok());
    const std::string line = caller.tty();
    Tmux t;
    write_file(t.dir() + "/KESTREL.INI",
               "BBS NAME=End To End BBS\r\nBBS TYPE=WILDCAT\r\nNODES=1\r\ndetect rip/ansi=OFF\r\n"
               "SESSION LOG=session.log\r\nNODE1=" +
                   t.dir() + "/DOOR.SYS\r\nNODE1 DEVICE=" + line + "\r\n");
    write_file(t.dir() + "/DOOR.SYS",
               "COM1:\r\n38400\r\n8\r\n1\r\nN\r\nY\r\nN\r\nN\r\nN\r\nANNA LEE\r\nSpringfield\r\n555-1212\r\n"
               "555-3434\r\nSECRET\r\n50\r\n3\r\n05/04/96\r\n3600\r\n60\r\nGR\r\n24\r\n");
    ASSERT_TRUE(t.start({.env = {{"KESTREL", t.dir() + "/KESTREL.INI"}}, .args = "FX=OFF"}));
    ASSERT_TRUE(t.wait_for("Care For Instructions? (Y/n) :")) << t.screen();
    ASSERT_NE(answer(t, "N").find("You are in the Front Room."), std::string::npos);
    play(t, "SAVE / 1");
    play(t, "LOAD / 1");
    play(t, "W");
    EXPECT_NE(play(t, "GO FIREPLACE").find("You have Burned to Death!"), std::string::npos) << t.screen();
    type_line(t, "N");
    EXPECT_EQ(t.exit_code(), 0);

    std::optional<std::string> log = t.file("session.log");
    ASSERT_TRUE(log);
    const std::vector<std::string> lines = lines_of(*log);
    const std::string who = "node 1 Anna Lee: ";
    const std::vector<std::string> events = {
        who + "The call starts: 60 minutes, serial device " + line + ".",
        who + "Game saved in area 1.",
        who + "Game loaded from area 1.",
        who + "The caller died: burned in the fireplace.",
        who + "The caller quit.",
    };
    ASSERT_EQ(lines.size(), events.size()) << *log;
    const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )");
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(events[i]);
        ASSERT_GT(lines[i].size(), 20u);
        EXPECT_TRUE(std::regex_match(lines[i].substr(0, 20), stamp)) << lines[i];
        EXPECT_EQ(lines[i].substr(20), events[i]);
    }
}

// A door ended by a signal (the board hanging up the caller's terminal,
// or stopping the door) still leaves the call's last line.
TEST(SessionLog, ASignalThatEndsTheDoorLeavesItsLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"HUP", "The caller hung up."},
        {"TERM", "The door was stopped by SIGTERM."},
    };
    for (const auto& [signal, last] : cases) {
        SCOPED_TRACE(signal);
        Tmux t;
        write_file(t.dir() + "/KESTREL.INI",
                   "BBS NAME=End To End BBS\r\nBBS TYPE=SBBS\r\nNODES=2\r\ndetect rip/ansi=OFF\r\n"
                   "SESSION LOG=session.log\r\nNODE2=door.sys\r\nNODE2 DEVICE=STDIO\r\n");
        write_file(t.dir() + "/door.sys",
                   "COM1:\r\n38400\r\n8\r\n2\r\nN\r\nY\r\nN\r\nN\r\nN\r\nANNA LEE\r\nSpringfield\r\n555-1212\r\n"
                   "555-3434\r\nSECRET\r\n50\r\n3\r\n05/04/96\r\n3600\r\n60\r\nGR\r\n24\r\n");
        // A zone half an hour off the hour, named without a zone file.
        ASSERT_TRUE(
            t.start({.env = {{"KESTREL", t.dir() + "/KESTREL.INI"}, {"TZ", "IST-5:30"}}, .args = "NODE=2 FX=OFF"}));
        ASSERT_TRUE(t.wait_for("Care For Instructions? (Y/n) :")) << t.screen();
        ASSERT_NE(answer(t, "N").find("You are in the Front Room."), std::string::npos);
        play(t, "SAVE / 1");
        std::optional<int> pid = t.pid();
        ASSERT_TRUE(pid);
        sh("kill -" + signal + " " + std::to_string(*pid));
        EXPECT_EQ(t.exit_code(), 0);
        std::optional<std::string> log = t.file("session.log");
        ASSERT_TRUE(log);
        const std::vector<std::string> lines = lines_of(*log);
        ASSERT_EQ(lines.size(), 3u) << *log;
        EXPECT_EQ(lines[1].substr(20), "node 2 Anna Lee: Game saved in area 1.");
        EXPECT_TRUE(std::regex_match(lines[2].substr(0, 20), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )")))
            << lines[2];
        // Written in the same time zone as the line before, moments later.
        auto seconds = [](const std::string& l) {
            return std::stoi(l.substr(11, 2)) * 3600 + std::stoi(l.substr(14, 2)) * 60 + std::stoi(l.substr(17, 2));
        };
        const int apart = (seconds(lines[2]) - seconds(lines[1]) + 86400) % 86400;
        EXPECT_LT(apart, 120) << lines[1] << "\n" << lines[2];
        if (seconds(lines[1]) < 86400 - 120) {
            EXPECT_EQ(lines[2].substr(0, 10), lines[1].substr(0, 10)) << "the same day";
        }
        EXPECT_EQ(lines[2].substr(20), "node 2 Anna Lee: " + last);
    }
}
