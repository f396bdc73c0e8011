// The record a signal that ends the door leaves in the session log: where
// it goes, and the mode of a log it makes.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

// Plays the moment a signal ends the door by calling signal_record directly, with no signal
// raised, and then looks at what reached the disk. Each test gets a new directory, with board/ for
// the log's name and private/ for where links lead. The path and text go in through
// arm_signal_record, so arming has to come before signal_record, which is given only the signal's
// number.
class SignalRecord : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/plumhall-record-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        base = name;
        fs::create_directory(base + "/board");
        fs::create_directory(base + "/private");
    }
    void TearDown() override {
        // The armed path outlives the fixture, so it is emptied before its directory goes.
        platform::arm_signal_record("", "");
        fs::remove_all(base);
    }
    // A file that is missing reads as empty, so a case with no record needs no check of its own.
    std::string read(const std::string& path) const {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string base;
};

// Another user's link at the log's name, or on the way to it, takes no
// record anywhere; the door's own link is followed.
TEST_F(SignalRecord, FollowsNoOtherUsersLink) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's link";
    struct {
        const char* what;
        std::string link, log;
        uid_t owner;
        bool written;
    } cases[] = {
        {"another user's link at the log", "session.log", "session.log", 65533, false},
        {"another user's directory link", "logs", "logs/session.log", 65533, false},
        {"the door's own link", "session.log", "session.log", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The link "logs" leads to private/ itself, the others to a file not yet there; either way
        // a followed link ends at private/session.log.
        const std::string target = base + "/private" + (c.link == "logs" ? "" : "/session.log");
        fs::create_symlink(target, base + "/board/" + c.link);
        // lchown changes the link's own owner; chown would follow it to the target.
        ASSERT_EQ(::lchown((base + "/board/" + c.link).c_str(), c.owner, c.owner), 0);
        platform::arm_signal_record(base + "/board/" + c.log, " node 1 Anna Lee: ");
        platform::signal_record(SIGTERM);
        const std::string got = read(base + "/private/session.log");
        EXPECT_EQ(got.find(" node 1 Anna Lee: ") != std::string::npos, c.written) << got;
        fs::remove(base + "/board/" + c.link);
        fs::remove(base + "/private/session.log");
    }
}

TEST_F(SignalRecord, MakesTheLogClosedToOthersUnderUmask000) {
    const mode_t was = ::umask(0);
    platform::arm_signal_record(base + "/board/session.log", " node 1 Anna Lee: ");
    platform::signal_record(SIGHUP);
    ::umask(was);
    struct stat st {};
    ASSERT_EQ(::stat((base + "/board/session.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(read(base + "/board/session.log").find(" node 1 Anna Lee: "), std::string::npos);
}

}  // namespace
