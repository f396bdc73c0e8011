// The end-to-end harness itself: what a test's terminals leave behind.
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "caller_pane.h"
#include "tmux.h"

using namespace e2e;

namespace {

bool there(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

// A test's terminal goes with the test: its scratch directory, and the
// tmux server's socket with it; a caller's pane takes its socket along.
TEST(Harness, TerminalsLeaveNothingBehind) {
    std::string dir, socket;
    {
        Tmux t;
        e2e::Run run;
        run.args = "--version";
        ASSERT_TRUE(t.start(run));
        EXPECT_EQ(t.exit_code(), 0);
        dir = t.dir();
        socket = t.socket();
        EXPECT_TRUE(there(socket));
    }
    EXPECT_FALSE(there(socket));
    EXPECT_FALSE(there(dir));

    {
        CallerPane caller("sleep 100000");
        ASSERT_TRUE(caller.ok());
        socket = caller.socket();
        EXPECT_TRUE(there(socket));
    }
    EXPECT_FALSE(there(socket));
}
