// The game server end to end: the real door started once per connection
// by systemd's socket activation (systemd-socket-activate --accept) or as
// inetd starts it (the accepted connection on standard input and output),
// its caller an rlogin client that the test plays.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../fake/loopback.h"
#include "tmux.h"

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kOffer = "Care For Instructions?";
constexpr std::string_view kPrompt = "What do you want to do?";

void write_ini(const std::string& dir, int nodes) {
    std::ofstream(dir + "/KESTREL.INI", std::ios::binary)
        << "BBS NAME=Server BBS\r\nNODES=" << nodes << "\r\ndetect rip/ansi=OFF\r\nSESSION LOG=session.log\r\n"
        << "BOARD HAVEN=hunter2\r\nBOARD OTHER = s3cret\r\n";
}

// The text of a file once it holds text; nothing when it does not in time.
std::optional<std::string> wait_file(const std::string& path, std::string_view text, int timeout_ms = 5000) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        std::optional<std::string> got = e2e::read_text(path);
        if (got && got->find(text) != std::string::npos) return got;
        if (Clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The client's end: what it sends and all it received.
class Client {
public:
    explicit Client(int fd) : fd_(fd) {}
    ~Client() { hang_up(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void send(std::string_view bytes) {
        EXPECT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    // Reads until what arrived holds text; false after the time or at the end.
    bool wait_for(std::string_view text, int timeout_ms = 10000) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (got_.find(text, seen_) == std::string::npos)
            if (!read_some(end)) return false;
        seen_ = got_.find(text, seen_) + text.size();
        return true;
    }
    // Reads until the door closes the connection; false when it stays open.
    bool wait_closed(int timeout_ms = 15000) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (read_some(end)) {
        }
        return closed_;
    }
    const std::string& received() const { return got_; }
    void hang_up() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    bool read_some(Clock::time_point end) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd p{fd_, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        char buf[65536];
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        got_.append(buf, static_cast<size_t>(n));
        return true;
    }

    int fd_;
    std::string got_;
    size_t seen_ = 0;
    bool closed_ = false;
};

int connect_to(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The exit code of a child, within the time.
std::optional<int> exit_of(pid_t pid, int timeout_ms = 15000) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (Clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The door as inetd starts it: the accepted connection on standard input
// and output, and on standard error too unless err names a file for it.
// Its current directory is dir, where KESTREL.INI lies.
pid_t start_inetd(const std::string& dir, int connection, const std::string& err = "") {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        ::dup2(connection, 0);
        ::dup2(connection, 1);
        if (err.empty())
            ::dup2(connection, 2);
        else
            ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600), 2);
        const std::string ini = "INI=" + dir + "/KESTREL.INI";
        ::execl(PLUMHALL_BINARY, PLUMHALL_BINARY, "RLOGIN", ini.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(connection);
    return pid;
}

// An inetd: a connection accepted on loopback and handed to a new door.
struct InetdCall {
    std::unique_ptr<Client> client;
    pid_t door = -1;
};
InetdCall call_inetd(const std::string& dir, const std::string& err = "") {
    int port = 0;
    const int listener = fake::loopback_listener(port, SOCK_CLOEXEC);
    InetdCall call;
    call.client = std::make_unique<Client>(connect_to(port));
    const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    call.door = start_inetd(dir, accepted, err);
    return call;
}

// systemd-socket-activate --accept on a port of loopback: a door for each
// connection, descriptor 3, LISTEN_FDS=1 and LISTEN_PID its own.
class SocketActivation {
public:
    // accept false: the listening socket itself is handed over, as a socket
    // unit without Accept=yes does.
    explicit SocketActivation(const std::string& dir, bool accept = true) {
        int listener = fake::loopback_listener(port_, SOCK_CLOEXEC);
        ::close(listener);  // the port, free again for the engine
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            const int log = ::open((dir + "/activate.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            ::dup2(log, 1);
            ::dup2(log, 2);
            const std::string at = "127.0.0.1:" + std::to_string(port_);
            const std::string ini = "INI=" + dir + "/KESTREL.INI";
            std::vector<const char*> args = {
                "systemd-socket-activate", "-l", at.c_str(), PLUMHALL_BINARY, "RLOGIN", ini.c_str(), nullptr};
            if (accept) args.insert(args.begin() + 1, "--accept");
            ::execvp(args[0], const_cast<char* const*>(args.data()));
            ::_exit(127);
        }
    }
    ~SocketActivation() {
        ::kill(pid_, SIGTERM);
        exit_of(pid_, 5000);
    }
    SocketActivation(const SocketActivation&) = delete;
    SocketActivation& operator=(const SocketActivation&) = delete;

    // A connection to the engine, once it listens.
    std::unique_ptr<Client> call() {
        for (int i = 0; i < 200; ++i) {
            const int fd = connect_to(port_);
            if (fd >= 0) return std::make_unique<Client>(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ADD_FAILURE() << "systemd-socket-activate does not listen on " << port_;
        return std::make_unique<Client>(-1);
    }

private:
    int port_ = 0;
    pid_t pid_ = -1;
};

// A call as either engine starts it: through systemd-socket-activate, or as
// inetd does (with its standard error at err, or on the connection).
struct EngineCall {
    std::optional<SocketActivation> engine;
    std::unique_ptr<Client> client;
    pid_t door = -1;  // the door's pid where this test started it (inetd)
};
void start_call(EngineCall& call, const std::string& dir, bool systemd, const std::string& err = "") {
    if (systemd) {
        call.engine.emplace(dir);
        call.client = call.engine->call();
        return;
    }
    InetdCall inetd = call_inetd(dir, err);
    call.client = std::move(inetd.client);
    call.door = inetd.door;
}

std::string handshake(std::string_view client, std::string_view server, std::string_view terminal = "ansi-bbs/38400") {
    return "\0"s + std::string(client) + '\0' + std::string(server) + '\0' + std::string(terminal) + '\0';
}

// The game's first question, after the handshake's one NUL.
void reaches_the_game(Client& c) {
    ASSERT_TRUE(c.wait_for(kOffer)) << c.received();
    EXPECT_EQ(c.received().substr(0, 1), "\0"sv);
    c.send("n\r"sv);
    ASSERT_TRUE(c.wait_for(kPrompt)) << c.received();
}

// A line typed, and its answer awaited.
void command(Client& c, std::string_view line, std::string_view answer) {
    c.send(line);
    ASSERT_TRUE(c.wait_for(answer)) << c.received();
}

}  // namespace

// Ada calls through HAVEN, which sends its secret as one of the two user
// names (first as Synchronet does, or second); she plays, her client's
// window-size message (in two pieces) is no key, and she saves area 2 in
// HAVEN's own folder.
TEST(Rlogin, GoodHandshakePlaysAndSavesUnderItsBoard) {
    struct {
        const char* name;
        bool systemd;
        bool secret_first;
    } cases[] = {{"systemd, secret first", true, true},
                 {"systemd, secret second", true, false},
                 {"inetd, secret first", false, true},
                 {"inetd, secret second", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Tmux t;  // only for its directory
        write_ini(t.dir(), 2);
        EngineCall call;
        start_call(call, t.dir(), c.systemd);
        std::unique_ptr<Client>& client = call.client;
        const pid_t door = call.door;
        client->send(c.secret_first ? handshake("hunter2", "ada lovelace") : handshake("ada lovelace", "hunter2"));
        reaches_the_game(*client);
        client->send("\xff\xffs"sv);
        client->send("s\x00\x19\x00\x50\x00\x00\x00\x00"sv);
        command(*client, "look watch\r", "You don't have it...");
        command(*client, "save\r", "Enter Game Storage Area");
        command(*client, "2\r", kPrompt);
        client->hang_up();
        if (door > 0) {
            EXPECT_EQ(exit_of(door), 0);
        }
        const auto log = wait_file(t.dir() + "/session.log", "hung up");
        ASSERT_TRUE(log);
        EXPECT_NE(log->find("node 1 board HAVEN Ada Lovelace: The call starts: 60 minutes, rlogin from 127.0.0.1:"),
                  std::string::npos)
            << *log;
        EXPECT_NE(log->find("node 1 board HAVEN Ada Lovelace: Game saved in area 2."), std::string::npos) << *log;
        EXPECT_TRUE(t.file("PLUMHALL/HAVEN/ADA_LOVELACE.SA2"));
        EXPECT_FALSE(t.file("PLUMHALL/ADA_LOVELACE.SA2"));
    }
}

// A connection that is no listed board's call gets no game: the door ends
// at once (a handshake that never finishes, when its time is up), the
// client gets nothing but the closed connection, and the session log and
// standard error say why with the peer's address; nothing else is made.
TEST(Rlogin, ConnectionsOfNoListedBoardAreRefused) {
    struct {
        const char* name;
        bool systemd;
        std::string sent;
        bool closes;  // the client hangs up after it
        int seconds;  // the door ends within
        std::string_view why;
    } cases[] = {
        {"wrong secret", false, handshake("hunter3", "ada lovelace"), false, 3, "names no listed board's secret"},
        {"wrong secret, standard error on the connection", false, handshake("hunter3", "ada"), false, 3,
         "names no listed board's secret"},
        {"wrong secret, systemd", true, handshake("ada lovelace", "HUNTER2"), false, 3,
         "names no listed board's secret"},
        {"no rlogin client", false, "GET / HTTP/1.0\r\n\r\n", false, 3, "does not begin with an rlogin handshake"},
        {"flood", false, "\0"s + std::string(64 * 1024, 'A'), false, 3, "longer than 1024 bytes"},
        {"never finishes", false, "\0hunter2\0ada"s, false, 13, "did not end within 10 seconds"},
        {"closes early", false, "\0hunter2\0ada"s, true, 3, "closed the connection during the handshake"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Tmux t;
        write_ini(t.dir(), 2);
        // inetd puts the connection on standard error too: the sysop's
        // note must not reach the client there.
        const bool on_socket = std::string_view(c.name).ends_with("on the connection");
        EngineCall call;
        start_call(call, t.dir(), c.systemd, on_socket ? "" : t.dir() + "/stderr");
        std::unique_ptr<Client>& client = call.client;
        const pid_t door = call.door;
        const auto sent = Clock::now();
        client->send(c.sent);
        if (c.closes) {
            client->hang_up();
        } else {
            EXPECT_TRUE(client->wait_closed(15000));
            EXPECT_EQ(client->received(), "");
        }
        if (door > 0) {
            EXPECT_EQ(exit_of(door), 0);
        }
        const auto log = wait_file(t.dir() + "/session.log", c.why);
        ASSERT_TRUE(log) << t.file("session.log").value_or("(no session log)");
        EXPECT_NE(log->find("rlogin connection from 127.0.0.1:"), std::string::npos) << *log;
        EXPECT_EQ(log->find("hunter"), std::string::npos) << *log;
        EXPECT_EQ(log->find("ada"), std::string::npos) << *log;
        const auto took = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - sent).count();
        EXPECT_LE(took, c.seconds);
        if (std::string_view(c.name).ends_with("on the connection")) {
            EXPECT_FALSE(t.file("stderr"));
        } else if (!c.systemd) {
            const auto err = t.file("stderr");
            ASSERT_TRUE(err);
            EXPECT_NE(err->find(std::string(c.why)), std::string::npos) << *err;
        } else {
            EXPECT_TRUE(wait_file(t.dir() + "/activate.log", c.why));
        }
        EXPECT_FALSE(e2e::read_text(t.dir() + "/PLUMHALL/HAVEN"));
        EXPECT_FALSE(t.file("ERROR.LOG"));
    }
}

// Ada of HAVEN and Ada of OTHER are two callers: each board's callers keep
// their games in its own folder.
TEST(Rlogin, CallersOfOneNameOnTwoBoardsKeepSeparateGames) {
    e2e::Tmux t;
    write_ini(t.dir(), 2);
    auto play = [&](std::string_view secret, std::string_view line, std::string_view answer) {
        InetdCall call = call_inetd(t.dir());
        call.client->send(handshake(secret, "Ada Lovelace"));
        reaches_the_game(*call.client);
        command(*call.client, line, "Enter Game Storage Area");
        call.client->send("1\r");
        ASSERT_TRUE(call.client->wait_for(answer)) << call.client->received();
        call.client->hang_up();
        EXPECT_EQ(exit_of(call.door), 0);
    };
    play("hunter2", "save\r", kPrompt);
    play("s3cret", "load\r", "Sorry! No Game Stored In Area 1");
    play("hunter2", "load\r", "Game Restored From Area");
    EXPECT_TRUE(t.file("PLUMHALL/HAVEN/ADA_LOVELACE.SA1"));
    EXPECT_FALSE(t.file("PLUMHALL/OTHER/ADA_LOVELACE.SA1"));
}

// One node: while Ada plays on it the next caller is told in one line that
// every node is busy, and the connection ends; the spy's list shows Ada on
// node 1. A door that is killed leaves no node taken behind it.
TEST(Rlogin, EveryNodeBusy) {
    e2e::Tmux t;
    write_ini(t.dir(), 1);
    InetdCall ada = call_inetd(t.dir());
    ada.client->send(handshake("hunter2", "ada lovelace"));
    ASSERT_TRUE(ada.client->wait_for(kOffer)) << ada.client->received();

    InetdCall bob = call_inetd(t.dir());
    bob.client->send(handshake("s3cret", "bob"));
    EXPECT_TRUE(bob.client->wait_closed());
    EXPECT_EQ(bob.client->received(), "\0\r\nAll 1 nodes of Server BBS are busy. Please call again later.\r\n"sv);
    EXPECT_EQ(exit_of(bob.door), 0);
    EXPECT_TRUE(wait_file(t.dir() + "/session.log", "(board OTHER) turned away: every node is busy."));

    const e2e::Shell list =
        e2e::sh("KESTREL=" + e2e::quote(t.dir() + "/KESTREL.INI") + " " + e2e::quote(PLUMHALL_BINARY) + " spy");
    EXPECT_NE(list.output.find("Ada Lovelace"), std::string::npos) << list.output;

    ::kill(ada.door, SIGKILL);
    exit_of(ada.door);
    InetdCall cy = call_inetd(t.dir());
    cy.client->send(handshake("s3cret", "cy young"));
    ASSERT_TRUE(cy.client->wait_for(kOffer)) << cy.client->received();
    cy.client->hang_up();
    EXPECT_EQ(exit_of(cy.door), 0);
    EXPECT_TRUE(wait_file(t.dir() + "/session.log", "node 1 board OTHER Cy Young: The caller hung up."));
}

// plumhall check lists the boards by their tags, and a bad tag as a
// problem that names its line; no secret is ever shown.
TEST(Rlogin, CheckListsTheBoardsNeverASecret) {
    e2e::Tmux t;
    write_ini(t.dir(), 2);
    std::ofstream(t.dir() + "/KESTREL.INI", std::ios::binary | std::ios::app) << "BOARD ../up=topsecret\r\n";
    const e2e::Shell check =
        e2e::sh("cd " + e2e::quote(t.dir()) + " && " + e2e::quote(PLUMHALL_BINARY) + " check RLOGIN INI=KESTREL.INI");
    EXPECT_EQ(WEXITSTATUS(check.status), 1) << check.output;
    EXPECT_NE(check.output.find("boards: HAVEN, OTHER (over rlogin, 60 minutes a call)\n"), std::string::npos)
        << check.output;
    EXPECT_NE(check.output.find("problem: KESTREL.INI line 7, BOARD ../up: a board's tag is"), std::string::npos)
        << check.output;
    EXPECT_NE(check.output.find("node: the lowest free of 1 to 2"), std::string::npos) << check.output;
    for (std::string_view secret : {"hunter2", "s3cret", "topsecret"})
        EXPECT_EQ(check.output.find(secret), std::string::npos) << check.output;
}

// A socket unit without Accept=yes hands the door its listening socket:
// the door takes no connection of its own and says what the unit lacks.
TEST(Rlogin, ListeningSocketIsNoConnection) {
    e2e::Tmux t;
    write_ini(t.dir(), 2);
    SocketActivation engine(t.dir(), false);
    std::unique_ptr<Client> client = engine.call();
    client->send(handshake("hunter2", "ada lovelace"));
    EXPECT_TRUE(wait_file(t.dir() + "/activate.log",
                          "is a listening socket, not a connection: set Accept=yes in the socket unit"))
        << e2e::read_text(t.dir() + "/activate.log").value_or("");
    EXPECT_FALSE(client->wait_for(kOffer, 500));
}

// A BOARD line the door cannot take stops every call: the client reads the
// short notice, ERROR.LOG and standard error name the line, never its
// secret.
TEST(Rlogin, BadBoardLineStopsTheServer) {
    e2e::Tmux t;
    write_ini(t.dir(), 2);
    std::ofstream(t.dir() + "/KESTREL.INI", std::ios::binary | std::ios::app) << "BOARD b@d=topsecret\r\n";
    InetdCall call = call_inetd(t.dir(), t.dir() + "/stderr");
    call.client->send(handshake("hunter2", "ada lovelace"));
    EXPECT_TRUE(call.client->wait_for("Sorry, this door cannot start right now.")) << call.client->received();
    EXPECT_EQ(exit_of(call.door), 0);
    const auto log = t.file("ERROR.LOG");
    ASSERT_TRUE(log);
    EXPECT_NE(log->find("KESTREL.INI line 7, BOARD b@d: a board's tag is"), std::string::npos) << *log;
    EXPECT_NE(t.file("stderr").value_or("").find("KESTREL.INI line 7, BOARD b@d"), std::string::npos);
    for (const auto& text : {*log, t.file("stderr").value_or(""), call.client->received()})
        EXPECT_EQ(text.find("topsecret"), std::string::npos) << text;
    EXPECT_EQ(call.client->received().find("Care For"), std::string::npos);
}
