// The sysop's spy end to end: a caller plays on the door's standard input
// and output in one terminal while `plumhall spy` watches the node from a
// second one; both are tmux panes, a terminal emulator that is not ours.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "play.h"
#include "tmux.h"

using namespace e2e;

namespace {

constexpr std::string_view kOffer = "Care For Instructions? (Y/n) :";
constexpr std::string_view kChatOpen = "[Chat Mode * The Sysop is Online * Hit ESC to Exit]";
constexpr std::string_view kChatShut = "[Chat Mode * The Sysop has Exited. * ]";

// Pat Caller on node 1 of a board that runs the door with the caller on
// its standard input and output: the door's pane is the caller's terminal.
void start_door(Tmux& door, const std::string& more_ini = "") {
    write_file(door.dir() + "/KESTREL.INI",
               "BBS NAME=Spy BBS\r\nBBS TYPE=SBBS\r\nNODES=1\r\ndetect rip/ansi=OFF\r\n"
               "NODE1=door.sys\r\nNODE1 DEVICE=STDIO\r\n" +
                   more_ini);
    write_file(
        door.dir() + "/door.sys",
        "COM1:\r\n38400\r\n8\r\n1\r\nN\r\nY\r\nN\r\nN\r\nY\r\nPAT CALLER\r\nTown\r\n555\r\n555\r\npw\r\n10\r\n5\r\n"
        "01/01/96\r\n3600\r\n45\r\nGR\r\n24\r\n");
    ASSERT_TRUE(door.start({.env = {{"KESTREL", door.dir() + "/KESTREL.INI"}}, .args = ""}));
    ASSERT_TRUE(door.wait_for(kOffer)) << door.screen();
}

std::string spy_dir(Tmux& door) { return door.dir() + "/PLUMHALL-SPY"; }

// `plumhall spy args` for the door's board, in a terminal of its own.
void start_spy(Tmux& spy, Tmux& door, const std::string& args = "spy 1") {
    ASSERT_TRUE(spy.start(
        {.env = {{"KESTREL", door.dir() + "/KESTREL.INI"}, {"SHELL", "/bin/sh"}, {"PS1", "spy$ "}}, .args = args}));
}

// `plumhall spy` without a terminal: what it printed (both streams), then
// "rc=" and its exit code. prefix goes before the program (setpriv ...).
std::string spy_output(Tmux& door, const std::string& args, const std::string& prefix = "") {
    return sh("cd " + quote(door.dir()) + " && KESTREL=" + quote(door.dir() + "/KESTREL.INI") + " " + prefix + " " +
              quote(PLUMHALL_BINARY) + " " + args + " 2>&1; echo rc=$?")
        .output;
}

// Waits until the spy's rows 1 to 23 read as the caller's do. The caller's
// terminal scrolls at its own last row and the local screen at row 23, so
// the two agree while nothing has scrolled (each room clears the screen).
bool shows_the_same(Tmux& spy, Tmux& door) {
    return wait_until([&] { return text_window(spy.screen()) == text_window(door.screen()); }, 10000);
}

// Waits until the caller's whole screen differs from before, is still and
// ends with a question; returns it.
std::string settle(Tmux& door, const std::string& before = "") {
    std::string seen, last;
    bool asked = wait_until(
        [&] {
            seen = door.screen();
            bool still = seen != before && asks(seen) && seen == last;
            last = seen;
            return still;
        },
        10000);
    if (!asked) ADD_FAILURE() << "no question after:\n" << before << "\nbut:\n" << seen;
    return seen;
}

// The caller types a command and Enter; the screen that answers it.
std::string command(Tmux& door, std::string_view line) {
    const std::string before = door.screen();
    door.send_text(line);
    door.send_keys({"Enter"});
    return settle(door, before);
}

// The figure at the end of a row ("... 45"), or -1.
int last_number(const std::string& row) {
    size_t end = row.find_last_not_of(' ');
    if (end == std::string::npos || !std::isdigit(static_cast<unsigned char>(row[end]))) return -1;
    size_t begin = row.find_last_not_of("0123456789", end);
    return std::stoi(row.substr(begin == std::string::npos ? 0 : begin + 1, end + 1));
}

// The minutes of the caller's last "[NN mins]" prompt, or -1.
int prompt_minutes(const std::string& screen) {
    size_t at = screen.rfind(" mins]");
    size_t open = at == std::string::npos ? std::string::npos : screen.rfind('[', at);
    if (open == std::string::npos) return -1;
    return std::stoi(screen.substr(open + 1, at - open - 1));
}

// A door whose caller's side is a pipe the test holds (closing it is the
// hang-up), started behind prefix (setpriv ...), at its first room.
void start_piped_door(Tmux& board, const std::string& more_ini, const std::string& prefix, FILE*& caller) {
    const std::string dir = board.dir();
    write_file(dir + "/KESTREL.INI", "BBS NAME=Spy BBS\r\nBBS TYPE=SBBS\r\nNODES=1\r\ndetect rip/ansi=OFF\r\n" +
                                         more_ini + "NODE1=door.sys\r\nNODE1 DEVICE=STDIO\r\n");
    write_file(
        dir + "/door.sys",
        "COM1:\r\n38400\r\n8\r\n1\r\nN\r\nY\r\nN\r\nN\r\nY\r\nPAT CALLER\r\nTown\r\n555\r\n555\r\npw\r\n10\r\n5\r\n"
        "01/01/96\r\n3600\r\n45\r\nGR\r\n24\r\n");
    ASSERT_EQ(::mkfifo((dir + "/in").c_str(), 0666), 0);
    sh("cd " + quote(dir) + " && (KESTREL=" + quote(dir + "/KESTREL.INI") + " " + prefix + " " +
       quote(PLUMHALL_BINARY) + " <in >out 2>&1; echo $? >door-rc) >/dev/null 2>&1 &");
    // Closed on exec, so no tmux started later holds the pipe open. The
    // open waits for the door's shell to open the other end, a while at most.
    int fd = -1;
    wait_until(
        [&] {
            fd = ::open((dir + "/in").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return fd >= 0;
        },
        10000);
    ASSERT_GE(fd, 0) << "the door's shell never opened its input";
    ::fcntl(fd, F_SETFL, 0);  // the caller's writes wait as a pipe's do
    caller = ::fdopen(fd, "w");
    ASSERT_NE(caller, nullptr);
    ASSERT_TRUE(wait_until(
        [&] { return board.file("out").value_or("").find("Care For Instructions?") != std::string::npos; }, 10000));
    std::fputs("n\r", caller);
    std::fflush(caller);
}

bool running(Tmux& t) { return !t.file("rc"); }

}  // namespace

// The sysop sees what the caller sees, the status bar below it, and steps
// in: more time, and a chat both of them read.
TEST(Spy, WatchesTheCallAndStepsIn) {
    Tmux door, spy;
    ASSERT_NO_FATAL_FAILURE(start_door(door));
    std::string list = spy_output(door, "spy");
    EXPECT_NE(list.find("Node  Caller"), std::string::npos) << list;
    EXPECT_NE(list.find("\n   1  Pat Caller "), std::string::npos) << list;
    EXPECT_TRUE(list.ends_with("rc=0\n")) << list;

    ASSERT_NO_FATAL_FAILURE(start_spy(spy, door));
    ASSERT_TRUE(spy.wait_for(kOffer)) << spy.screen();
    command(door, "n");
    command(door, "e");
    command(door, "w");
    command(door, "inventory");
    EXPECT_TRUE(shows_the_same(spy, door)) << "caller:\n" << door.screen() << "spy:\n" << spy.screen();
    EXPECT_NE(spy.screen().find("You are carrying:"), std::string::npos) << spy.screen();
    EXPECT_TRUE(spy.row(24).starts_with(" Node 1  \u25a0 The Plumhall \u25a0  Pat Caller on ")) << spy.row(24);
    EXPECT_NE(spy.row(25).find("[End]=Keys"), std::string::npos) << spy.row(25);
    EXPECT_EQ(door.screen().find("The Plumhall \u25a0"), std::string::npos) << "the status bar is the sysop's alone";

    // Up gives five minutes (a minute may pass meanwhile); the caller's
    // next prompt counts them.
    const int before = last_number(spy.row(24));
    ASSERT_GT(before, 0) << spy.row(24);
    spy.send_keys({"Up"});
    EXPECT_TRUE(wait_until([&] { return last_number(spy.row(24)) >= before + 4; }, 10000)) << spy.row(24);
    EXPECT_GE(prompt_minutes(command(door, "inventory")), before + 4) << door.screen();

    spy.send_keys({"F10"});
    EXPECT_TRUE(door.wait_for(kChatOpen)) << door.screen();
    EXPECT_TRUE(spy.wait_for(kChatOpen)) << spy.screen();
    spy.send_text("hello from the sysop");
    EXPECT_TRUE(door.wait_for("hello from the sysop")) << door.screen();
    EXPECT_TRUE(spy.wait_for("hello from the sysop")) << spy.screen();
    spy.send_keys({"Escape"});
    EXPECT_TRUE(door.wait_for(kChatShut)) << door.screen();
    EXPECT_TRUE(spy.wait_for(kChatShut)) << spy.screen();
    settle(door);
    EXPECT_NE(command(door, "e").find("You are in"), std::string::npos) << door.screen();
    EXPECT_TRUE(shows_the_same(spy, door)) << "caller:\n" << door.screen() << "spy:\n" << spy.screen();
}

// Ctrl-] gives the sysop's terminal back and the game goes on; a spy that
// attaches later starts from the screen as it stands; F8 from a spy sends
// the caller back, and the spy says how the call ended.
TEST(Spy, DetachesAttachesAgainAndSendsTheCallerBack) {
    Tmux door, first, second;
    ASSERT_NO_FATAL_FAILURE(start_door(door));
    ASSERT_NO_FATAL_FAILURE(start_spy(first, door));
    ASSERT_TRUE(first.wait_for(kOffer)) << first.screen();
    first.send_keys({"C-]"});
    EXPECT_EQ(first.exit_code(), 0);
    ASSERT_TRUE(first.wait_for("DONE>")) << first.screen();
    EXPECT_EQ(first.row(1), "Detached from node 1; the call goes on.") << first.screen();
    EXPECT_EQ(first.query("#{alternate_on}"), "0");

    EXPECT_NE(command(door, "n").find("You are in the Front Room."), std::string::npos) << door.screen();
    command(door, "inventory");
    ASSERT_NO_FATAL_FAILURE(start_spy(second, door));
    EXPECT_TRUE(shows_the_same(second, door)) << "caller:\n" << door.screen() << "spy:\n" << second.screen();

    second.send_keys({"F8"});
    EXPECT_TRUE(door.wait_for("Returning You To The BBS")) << door.screen();
    EXPECT_EQ(door.exit_code(), 0);
    EXPECT_EQ(second.exit_code(), 0);
    ASSERT_TRUE(second.wait_for("DONE>")) << second.screen();
    EXPECT_EQ(second.row(1), "Node 1: The sysop sent the caller back.") << second.screen();
    EXPECT_FALSE(door.file("ERROR.LOG")) << *door.file("ERROR.LOG");
}

// The door never waits for a spy: one that is stopped while the caller
// floods the door with commands catches up with the newest whole screen,
// and one killed while frames flow leaves the game and the log alone.
TEST(Spy, AStoppedSpyCatchesUpAndAKilledOneChangesNothing) {
    Tmux door, stopped, killed, late;
    ASSERT_NO_FATAL_FAILURE(start_door(door));
    ASSERT_NO_FATAL_FAILURE(start_spy(stopped, door));
    ASSERT_NO_FATAL_FAILURE(start_spy(killed, door));
    ASSERT_TRUE(stopped.wait_for(kOffer)) << stopped.screen();
    ASSERT_TRUE(killed.wait_for(kOffer)) << killed.screen();
    auto stopped_pid = stopped.pid();
    auto killed_pid = killed.pid();
    ASSERT_TRUE(stopped_pid && killed_pid);
    command(door, "n");

    // Neither spy reads while the caller walks from room to room: each
    // one's socket fills and the door holds the rest of a frame for it.
    // One of them is killed halfway.
    ASSERT_EQ(::kill(*stopped_pid, SIGSTOP), 0);
    ASSERT_EQ(::kill(*killed_pid, SIGSTOP), 0);
    for (int i = 0; i < 24; ++i) {
        if (i == 12) {
            ASSERT_EQ(::kill(*killed_pid, SIGKILL), 0);
        }
        std::string screen = command(door, i % 2 == 0 ? "e" : "w");
        ASSERT_NE(screen.find("You are in"), std::string::npos) << "move " << i << ":\n" << screen;
    }
    EXPECT_EQ(killed.exit_code(), 128 + SIGKILL);
    EXPECT_TRUE(running(door));
    EXPECT_FALSE(door.file("ERROR.LOG")) << *door.file("ERROR.LOG");

    ASSERT_EQ(::kill(*stopped_pid, SIGCONT), 0);
    ASSERT_NO_FATAL_FAILURE(start_spy(late, door));
    EXPECT_TRUE(shows_the_same(late, door)) << "caller:\n" << door.screen() << "spy:\n" << late.screen();
    EXPECT_TRUE(wait_until([&] { return stopped.screen() == late.screen(); }, 10000))
        << "caught up:\n"
        << stopped.screen() << "attached now:\n"
        << late.screen();
}

// A peer of another user is closed at once and logged, even where the
// sysop opened the directory and the socket to everyone by mistake; the
// spy of that user does not even try a socket it could not trust.
TEST(Spy, APeerOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    Tmux door;
    ASSERT_NO_FATAL_FAILURE(start_door(door));
    ASSERT_EQ(::chmod(door.dir().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(spy_dir(door).c_str(), 0755), 0);
    const std::string socket = spy_dir(door) + "/node1.sock";
    ASSERT_EQ(::chmod(socket.c_str(), 0666), 0);

    // What the door tells a peer of user 65534: 0 nothing, the connection
    // closed; 1 something; 2 no connection.
    pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        socket.copy(addr.sun_path, sizeof addr.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(2);
        pollfd p{fd, POLLIN, 0};
        char byte = 0;
        ::_exit(::poll(&p, 1, 5000) == 1 && ::recv(fd, &byte, 1, 0) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(wait_until([&] { return door.file("ERROR.LOG").has_value(); }, 5000));
    EXPECT_NE(door.file("ERROR.LOG")->find("node 1: A spy was refused: user id 65534 "), std::string::npos)
        << *door.file("ERROR.LOG");

    std::string out = spy_output(door, "spy 1", "setpriv --reuid=65534 --regid=65534 --clear-groups");
    EXPECT_NE(out.find("plumhall spy: node 1 (" + socket + "): the spy directory " + spy_dir(door) +
                       " is open to other users (mode 0755"),
              std::string::npos)
        << out;
    EXPECT_TRUE(out.ends_with("rc=1\n")) << out;

    EXPECT_NE(command(door, "n").find("You are in the Front Room."), std::string::npos) << door.screen();
    EXPECT_TRUE(running(door));
}

// A spy directory that others could write to, or that is another user's,
// is not used: the door logs why, offers no spy and the call goes on; the
// spy refuses it too, and names its owner.
TEST(Spy, ADirectoryNotTheDoorsOwnOffersNoSpy) {
    struct {
        std::string_view name;
        mode_t mode;
        bool nobodys;
        std::string_view why;
        std::string_view spy_why;
    } cases[] = {
        {"open to all", 0777, false, "is open to other users (it must be mode 0700)",
         "is open to other users (mode 0777; a door makes it 0700)"},
        {"another user's", 0700, true, "belongs to another user", "belongs to user nobody (uid 65534), neither to you"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.nobodys && ::geteuid() != 0) continue;  // only root gives a directory away
        Tmux door;
        ASSERT_EQ(::mkdir(spy_dir(door).c_str(), c.mode), 0);
        ASSERT_EQ(::chmod(spy_dir(door).c_str(), c.mode), 0);  // past the umask
        if (c.nobodys) {
            ASSERT_EQ(::chown(spy_dir(door).c_str(), 65534, 65534), 0);
        }
        ASSERT_NO_FATAL_FAILURE(start_door(door));
        ASSERT_TRUE(wait_until([&] { return door.file("ERROR.LOG").has_value(); }, 5000));
        const std::string log = *door.file("ERROR.LOG");
        EXPECT_NE(
            log.find("node 1: No spy for this node: the spy directory " + spy_dir(door) + " " + std::string(c.why)),
            std::string::npos)
            << log;
        EXPECT_NE(access((spy_dir(door) + "/node1.sock").c_str(), F_OK), 0);
        const std::string list = spy_output(door, "spy");
        EXPECT_NE(list.find("plumhall spy: the spy directory " + spy_dir(door) + " " + std::string(c.spy_why)),
                  std::string::npos)
            << list;
        EXPECT_TRUE(list.ends_with("rc=1\n")) << list;
        EXPECT_NE(command(door, "n").find("You are in the Front Room."), std::string::npos) << door.screen();
    }
}

// F5 in a spy runs the sysop's shell on the spy's own terminal, where the
// board turned it on, and the game goes on when it ends; elsewhere F5 only
// tells the sysop, on the status bar, that the shell is off.
TEST(Spy, ShellRunsOnTheSpysTerminal) {
    for (bool on : {false, true}) {
        Tmux door, spy;
        ASSERT_NO_FATAL_FAILURE(start_door(door, on ? "SYSOP SHELL=ON\r\n" : ""));
        command(door, "n");
        ASSERT_NO_FATAL_FAILURE(start_spy(spy, door));
        ASSERT_TRUE(spy.wait_for("You are in the Front Room.")) << spy.screen();
        spy.send_keys({"F5"});
        if (!on) {
            EXPECT_TRUE(spy.wait_for("The sysop's shell is turned off for this door.")) << spy.screen();
            EXPECT_EQ(door.screen().find("shell"), std::string::npos) << door.screen();
            EXPECT_NE(command(door, "e").find("You are in"), std::string::npos) << door.screen();
            continue;
        }
        EXPECT_TRUE(door.wait_for("Has Exited To Dos, Please Wait ...")) << door.screen();
        ASSERT_TRUE(spy.wait_for("spy$")) << spy.screen();
        spy.send_text("echo in the shell $((6 * 7))");
        spy.send_keys({"Enter"});
        EXPECT_TRUE(spy.wait_for("in the shell 42")) << spy.screen();
        EXPECT_EQ(door.screen().find("in the shell"), std::string::npos) << door.screen();
        spy.send_text("exit");
        spy.send_keys({"Enter"});
        EXPECT_TRUE(door.wait_for("has returned from DOS!")) << door.screen();
        EXPECT_TRUE(spy.wait_for("has returned from DOS!")) << spy.screen();
        EXPECT_NE(command(door, "e").find("You are in"), std::string::npos) << door.screen();
        EXPECT_TRUE(running(spy));
        EXPECT_FALSE(door.file("ERROR.LOG"));
    }
}

// The caller hangs up while the sysop is in a spy's shell: the door does
// not wait for the shell to end, and the spy says how the call ended once
// the sysop is back.
TEST(Spy, HangUpDuringTheSpysShellEndsTheCall) {
    Tmux board, spy;  // the board's pane only holds the files
    FILE* caller = nullptr;
    ASSERT_NO_FATAL_FAILURE(start_piped_door(board, "SYSOP SHELL=ON\r\n", "", caller));
    ASSERT_NO_FATAL_FAILURE(start_spy(spy, board));
    ASSERT_TRUE(spy.wait_for("You are in the Front Room.")) << spy.screen();
    spy.send_keys({"F5"});
    ASSERT_TRUE(spy.wait_for("spy$")) << spy.screen();

    std::fclose(caller);
    EXPECT_TRUE(wait_until([&] { return board.file("door-rc").has_value(); }, 5000)) << "the door waited for the shell";
    EXPECT_EQ(board.file("door-rc").value_or(""), "0\n");
    spy.send_text("exit");
    spy.send_keys({"Enter"});
    EXPECT_EQ(spy.exit_code(), 0);
    ASSERT_TRUE(spy.wait_for("DONE>")) << spy.screen();
    // Below what the shell left on the terminal.
    EXPECT_NE(spy.screen().find("\nNode 1: The caller hung up.\n"), std::string::npos) << spy.screen();
}

// A board runs its doors as a user of its own, and the sysop watches as
// root: the spy takes the door, as the door takes root.
TEST(Spy, RootWatchesADoorOfTheBoardsUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the door as another user";
    Tmux board, spy;
    ASSERT_EQ(::chown(board.dir().c_str(), 65534, 65534), 0);
    FILE* caller = nullptr;
    ASSERT_NO_FATAL_FAILURE(start_piped_door(board, "", "setpriv --reuid=65534 --regid=65534 --clear-groups", caller));
    ASSERT_NO_FATAL_FAILURE(start_spy(spy, board));
    EXPECT_TRUE(spy.wait_for("You are in the Front Room.")) << spy.screen();
    spy.send_keys({"C-]"});
    EXPECT_EQ(spy.exit_code(), 0);
    std::fclose(caller);
    EXPECT_TRUE(wait_until([&] { return board.file("door-rc").has_value(); }, 5000));
    EXPECT_FALSE(board.file("ERROR.LOG"));
}

// A board ends the door with a signal when its caller goes (SIGHUP), or
// to stop it: the spy says how the call ended.
TEST(Spy, SignalThatEndsTheDoorIsToldToTheSpy) {
    const std::pair<const char*, const char*> cases[] = {
        {"HUP", "Node 1: The caller hung up."},
        {"TERM", "Node 1: The door was stopped by SIGTERM."},
    };
    for (const auto& [signal, told] : cases) {
        SCOPED_TRACE(signal);
        Tmux door, spy;
        ASSERT_NO_FATAL_FAILURE(start_door(door));
        ASSERT_NO_FATAL_FAILURE(start_spy(spy, door));
        ASSERT_TRUE(spy.wait_for(kOffer)) << spy.screen();
        std::optional<int> pid = door.pid();
        ASSERT_TRUE(pid);
        sh(std::string("kill -") + signal + " " + std::to_string(*pid));
        EXPECT_EQ(door.exit_code(), 0);
        EXPECT_EQ(spy.exit_code(), 0);
        ASSERT_TRUE(spy.wait_for("DONE>")) << spy.screen();
        EXPECT_EQ(spy.row(1), told) << spy.screen();
    }
}

// A spy run by an ordinary user talks only to a door of its own user (or
// root): another user's door is refused by the spy itself, even where its
// directory and socket were opened to everyone by mistake.
TEST(Spy, AnOrdinaryUsersSpyRefusesAnotherUsersDoor) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the door and the spy as two other users";
    Tmux board;
    ASSERT_EQ(::chown(board.dir().c_str(), 65534, 65534), 0);
    FILE* caller = nullptr;
    ASSERT_NO_FATAL_FAILURE(start_piped_door(board, "", "setpriv --reuid=65534 --regid=65534 --clear-groups", caller));
    ASSERT_TRUE(wait_until([&] { return access((spy_dir(board) + "/node1.sock").c_str(), F_OK) == 0; }, 5000));
    ASSERT_EQ(::chmod(board.dir().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(spy_dir(board).c_str(), 0755), 0);
    ASSERT_EQ(::chmod((spy_dir(board) + "/node1.sock").c_str(), 0666), 0);

    std::string out = spy_output(board, "spy 1", "setpriv --reuid=65533 --regid=65533 --clear-groups");
    EXPECT_NE(out.find("plumhall spy: node 1"), std::string::npos) << out;
    // The spy's own refusal, before the door could close the connection.
    EXPECT_EQ(out.find("closed the connection"), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("rc=1\n")) << out;
    std::fclose(caller);
    EXPECT_TRUE(wait_until([&] { return board.file("door-rc").has_value(); }, 5000));
}
