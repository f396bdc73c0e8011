// The sysop's keys and status bar end to end, on the local console of a
// run whose BBS keeps its time (the LOCAL word with a drop file).
#include <signal.h>

#include <cerrno>
#include <cstdlib>

#include <gtest/gtest.h>

#include "play.h"
#include "tmux.h"

using namespace e2e;

namespace {

void start_with_status_bar(Tmux& t, std::string_view extra_lines = "SYSOP SHELL=ON\r\n") {
    write_file(t.dir() + "/KESTREL.INI", "BBS NAME=Sysop BBS\r\nBBS TYPE=SBBS\r\nNODES=1\r\nNODE1=" + t.dir() +
                                             "/door.sys\r\n" + std::string(extra_lines));
    write_file(t.dir() + "/door.sys",
               "COM0:\r\n0\r\n8\r\n1\r\nN\r\nY\r\nN\r\nN\r\nY\r\nPAT CALLER\r\nTown\r\n555\r\n555\r\npw\r\n10\r\n5\r\n"
               "01/01/96\r\n3600\r\n45\r\nGR\r\n24\r\n");
    ASSERT_TRUE(
        t.start({.env = {{"KESTREL", t.dir() + "/KESTREL.INI"}, {"SHELL", "/bin/sh"}}, .args = "LOCAL FX=OFF"}));
    ASSERT_TRUE(t.wait_for("Care For Instructions? (Y/n) :")) << t.screen();
}

// A process id the shell wrote to a file of the run's directory.
std::optional<int> pid_in(Tmux& t, const std::string& name) {
    std::optional<int> pid;
    wait_until(
        [&] {
            auto text = t.file(name);
            if (!text || text->empty() || text->back() != '\n') return false;
            pid = std::atoi(text->c_str());
            return true;
        },
        10000);
    return pid;
}

bool gone(int pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

TEST(Sysop, StatusBarKeysAndSendingTheCallerBack) {
    Tmux t;
    ASSERT_NO_FATAL_FAILURE(start_with_status_bar(t));
    EXPECT_NE(t.row(24).find("\u25a0 The Plumhall \u25a0  Pat Caller on "), std::string::npos) << t.screen();
    EXPECT_NE(t.row(24).find("at the Keyboard."), std::string::npos) << t.row(24);
    EXPECT_TRUE(t.row(24).ends_with("  99")) << t.row(24);

    t.send_keys({"End"});
    EXPECT_TRUE(t.wait_for("[F5] = Dos Shell   [F8] = Twit - Bye!")) << t.screen();
    t.send_keys({"Up"});
    EXPECT_TRUE(wait_until([&] { return t.row(24).ends_with(" 104"); }, 10000)) << t.row(24);
    t.send_keys({"Down", "Down"});
    EXPECT_TRUE(wait_until([&] { return t.row(24).ends_with("  94"); }, 10000)) << t.row(24);

    // F5: the sysop's shell on the console; back from it the question in
    // progress is ended as by Enter, so the instructions follow.
    t.send_keys({"F5"});
    EXPECT_TRUE(wait_until([&] { return t.query("#{alternate_on}") == "0"; }, 10000));
    t.send_text("exit");
    t.send_keys({"Enter"});
    EXPECT_TRUE(t.wait_for("GOOD LUCK!")) << t.screen();
    EXPECT_NE(t.row(24).find("Pat Caller on "), std::string::npos) << t.screen();

    // F10: a chat; what the sysop types shows, ESC ends it and the pause it
    // broke into ends with it, so the first room follows.
    t.send_keys({"F10"});
    EXPECT_TRUE(t.wait_for("[Chat Mode * The Sysop is Online * Hit ESC to Exit]")) << t.screen();
    t.send_text("hello there");
    EXPECT_TRUE(t.wait_for("hello there")) << t.screen();
    t.send_keys({"Escape"});
    EXPECT_TRUE(t.wait_for("You are in the Front Room.")) << t.screen();

    t.send_keys({"F8"});
    EXPECT_TRUE(t.wait_for("Returning You To The BBS")) << t.screen();
    expect_given_back(t);
}

TEST(Sysop, F5WithoutTheShellTurnedOnOpensNoShell) {
    Tmux t;
    ASSERT_NO_FATAL_FAILURE(start_with_status_bar(t, ""));
    t.send_text("y");
    t.send_keys({"F5"});
    EXPECT_TRUE(t.wait_for("The sysop's shell is turned off")) << t.screen();
    EXPECT_TRUE(t.wait_for("SYSOP SHELL=ON in KESTREL.INI turns it on.")) << t.screen();
    EXPECT_EQ(t.query("#{alternate_on}"), "1");
    // The answer being typed goes on: "y" and Enter give the instructions.
    t.send_keys({"Enter"});
    EXPECT_TRUE(t.wait_for("GOOD LUCK!")) << t.screen();
    t.send_keys({"F8"});
    EXPECT_TRUE(t.wait_for("Returning You To The BBS")) << t.screen();
    expect_given_back(t);
}

// The door is ended while the sysop's shell runs a job in the background:
// the shell and its job go with it, and the terminal comes back with its
// settings (echo included) only after them.
TEST(Sysop, SignalDuringTheShellEndsTheShellAndItsJobs) {
    Tmux t;
    ASSERT_NO_FATAL_FAILURE(start_with_status_bar(t));
    t.send_keys({"F5"});
    ASSERT_TRUE(wait_until([&] { return t.query("#{alternate_on}") == "0"; }, 10000));
    t.send_text("sleep 1000 & echo $! > job.pid; echo $$ > shell.pid");
    t.send_keys({"Enter"});
    auto job = pid_in(t, "job.pid");
    auto shell = pid_in(t, "shell.pid");
    auto door = t.pid();
    ASSERT_TRUE(job && shell && door);
    ASSERT_FALSE(gone(*job));
    ASSERT_EQ(::kill(*door, SIGTERM), 0);
    expect_given_back(t);
    EXPECT_TRUE(wait_until([&] { return gone(*job); }, 5000)) << "the shell's job survives";
    EXPECT_NE(::kill(-*shell, 0), 0) << "a process of the shell's group survives";
}

// A job the sysop leaves running when he exits the shell ends with the
// door, as the caller is sent back.
TEST(Sysop, AJobLeftByTheShellEndsWithTheDoor) {
    Tmux t;
    ASSERT_NO_FATAL_FAILURE(start_with_status_bar(t));
    t.send_keys({"F5"});
    ASSERT_TRUE(wait_until([&] { return t.query("#{alternate_on}") == "0"; }, 10000));
    t.send_text("sleep 1000 & echo $! > job.pid; exit");
    t.send_keys({"Enter"});
    auto job = pid_in(t, "job.pid");
    ASSERT_TRUE(job);
    EXPECT_TRUE(wait_until([&] { return t.query("#{alternate_on}") == "1"; }, 10000)) << t.screen();
    EXPECT_FALSE(gone(*job)) << "the job ends only with the door";
    t.send_keys({"F8"});
    expect_given_back(t);
    EXPECT_TRUE(wait_until([&] { return gone(*job); }, 5000)) << "the shell's job outlives the door";
}
