// Files: the door's tests of a path, reads bounded to small regular files,
// replacing a file through a new file of this process's own, the clean-up a
// signal runs, and the errno of every failed call carried to the caller.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "fake/fake_platform.h"
#include "fake/in_child.h"
#include "fake/scratch_dir.h"
#include "platform/run_error.h"

namespace fs = std::filesystem;

namespace {

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The names in a directory, one a line, sorted.
std::string listing(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    std::string out;
    for (const auto& n : names) out += n + "\n";
    return out;
}

}  // namespace

TEST(Files, DirexistAndCanopen) {
    std::string dir = testing::TempDir() + "probe_dir";
    std::remove(dir.c_str());
    std::string made = "mkdir -p " + dir;
    ASSERT_EQ(std::system(made.c_str()), 0);
    struct {
        std::string path;
        int16_t result;
    } cases[] = {{dir, -1}, {dir + "/", 0}, {dir + "*", 0}, {"", 0}, {"\\", -1}, {dir + "/missing", 0}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        int16_t result = 7;
        platform::DIREXIST(c.path, result);
        EXPECT_EQ(result, c.result);
    }
    EXPECT_EQ(platform::CANOPEN(""), 0);
    EXPECT_EQ(platform::CANOPEN(dir + "/missing"), 0);
}

TEST(ReadFile, TakesASmallRegularFileWhole) {
    fake::ScratchDir dir;
    const std::string at_bound(platform::kTextFileMax, 'x');
    struct {
        const char* name;
        std::string text;
    } cases[] = {{"empty", ""}, {"bytes", std::string("A\0\xFF\r\n", 5)}, {"at the bound", at_bound}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int error = -1;
        auto text = platform::read_file(dir.write(c.name, c.text), &error);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, c.text);
        EXPECT_EQ(error, 0);
    }
    // Either separator.
    dir.write("DOOR.SYS", "COM1:");
    EXPECT_EQ(platform::read_file(dir.path() + "\\DOOR.SYS").value_or(""), "COM1:");
}

// Whatever is not a regular file of at most the bound is refused at once,
// with the reason, never waited on and never read without end.
TEST(ReadFile, RefusesWhatIsNoSmallRegularFile) {
    fake::ScratchDir dir;
    const std::string fifo = dir.path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero_link = dir.path() + "/zero";
    fs::create_symlink("/dev/zero", zero_link);
    fs::create_directory(dir.path() + "/dir");
    const std::string big = dir.write("big", std::string(platform::kTextFileMax + 1, 'x'));
    const std::string huge = dir.write("huge", std::string(2 * platform::kTextFileMax, 'x'));
    struct {
        std::string path;
        int error;
    } cases[] = {
        {fifo, EINVAL},
        {zero_link, EINVAL},
        {"/dev/zero", EINVAL},
        {dir.path() + "/dir", EINVAL},
        {big, EFBIG},
        {huge, EFBIG},
        {dir.path() + "/missing", ENOENT},
        {dir.path() + "/big/below", ENOTDIR},
        {"", ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        int got = fake::in_child([&] {
            int error = 0;
            return platform::read_file(c.path, &error) ? 100 : error;
        });
        EXPECT_EQ(got, c.error);
    }
}

TEST(ReplaceFile, TwoAtOnceBothSucceedAndTheLaterWins) {
    static fake::ScratchDir* dir;
    static std::string first_temp, second_temp;
    fake::ScratchDir scratch;
    dir = &scratch;
    const std::string path = scratch.write("ANNA_LEE.SA1", "before");
    // While the first save waits to rename, a second one to the same file
    // runs whole: it finds a name of its own and renames first.
    fake::before_sys(fake::Sys::kRename, [](const char* temp) {
        first_temp = temp;
        EXPECT_EQ(read_all(temp), "first");
        fake::before_sys(fake::Sys::kRename, [](const char* temp) { second_temp = temp; });
        platform::replace_file(dir->path() + "/ANNA_LEE.SA1", "second");
        fake::before_sys(fake::Sys::kRename, nullptr);
        EXPECT_EQ(read_all(dir->path() + "/ANNA_LEE.SA1"), "second");
    });
    EXPECT_NO_THROW(platform::replace_file(path, "first"));
    fake::before_sys(fake::Sys::kRename, nullptr);
    EXPECT_EQ(read_all(path), "first");
    EXPECT_EQ(listing(scratch.path()), "ANNA_LEE.SA1\n");
    // Both new files lay beside the old one, under different names.
    EXPECT_NE(first_temp, second_temp);
    EXPECT_EQ(fs::path(first_temp).parent_path(), fs::path(path).parent_path());
    EXPECT_EQ(fs::path(second_temp).parent_path(), fs::path(path).parent_path());
    EXPECT_TRUE(fs::path(first_temp).filename().string().starts_with("ANNA_LEE.SA1."));
}

// A signal that ends the door while a save is under way takes the new file
// with it and leaves the old one; once the save is done it touches nothing.
TEST(ReplaceFile, SignalCleanUpLeavesOnlyTheOldFile) {
    fake::ScratchDir scratch;
    const std::string path = scratch.write("ANNA_LEE.SA1", "before");
    int code = fake::in_child([&] {
        struct sigaction act {};
        act.sa_handler = [](int) {
            platform::file_signal_cleanup();
            ::_exit(0);
        };
        ::sigaction(SIGTERM, &act, nullptr);
        fake::before_sys(fake::Sys::kRename, [](const char*) { ::raise(SIGTERM); });
        platform::replace_file(path, "after");
        return 1;  // the signal did not end it
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(listing(scratch.path()), "ANNA_LEE.SA1\n");
    EXPECT_EQ(read_all(path), "before");

    platform::replace_file(path, "after");
    platform::file_signal_cleanup();
    EXPECT_EQ(listing(scratch.path()), "ANNA_LEE.SA1\n");
    EXPECT_EQ(read_all(path), "after");
}

// Whatever call of a read fails, the read is refused with that call's errno.
TEST(ReadFile, AFailedCallGivesItsErrno) {
    fake::ScratchDir dir;
    const std::string path = dir.write("DOOR.SYS", "COM1:");
    struct {
        fake::Sys call;
        int error;
    } cases[] = {{fake::Sys::kOpen, EACCES}, {fake::Sys::kFstat, EOVERFLOW}, {fake::Sys::kRead, EIO}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.call));
        fake::reset();
        fake::fail_sys(c.call, c.error);
        int error = 0;
        EXPECT_FALSE(platform::read_file(path, &error));
        EXPECT_EQ(error, c.error);
    }
    fake::reset();
}

// Whichever step of a save fails, the failure carries its errno's number
// and the system's words, the old file stays as it was and nothing is left
// beside it.
TEST(ReplaceFile, AFailedCallKeepsTheOldFile) {
    fake::ScratchDir scratch;
    const std::string path = scratch.write("ANNA_LEE.SA1", "before");
    struct {
        fake::Sys call;
        int error;
        int16_t number;
        std::string_view told;  // the start of the failure's text
    } cases[] = {
        {fake::Sys::kOpen, EACCES, platform::kPermissionDenied, "create "},
        {fake::Sys::kWrite, ENOSPC, platform::kDiskFull, "write "},
        {fake::Sys::kFsync, EIO, platform::kDeviceIoError, "write "},
        {fake::Sys::kClose, EDQUOT, platform::kDiskFull, "close "},
        {fake::Sys::kRename, EXDEV, platform::kRenameAcrossDisks, "rename "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        fake::reset();
        fake::fail_sys(c.call, c.error);
        try {
            platform::replace_file(path, "after");
            ADD_FAILURE() << "no failure";
        } catch (const platform::RunError& e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_TRUE(std::string_view(e.what()).starts_with(std::string(c.told) + path + "."));
            EXPECT_TRUE(std::string_view(e.what()).ends_with(std::string(": ") + std::strerror(c.error))) << e.what();
        }
        fake::reset();
        EXPECT_EQ(listing(scratch.path()), "ANNA_LEE.SA1\n");
        EXPECT_EQ(read_all(path), "before");
    }
}

// Appending and making a directory: the failed call's errno becomes the
// failure's number; a directory whose parent is missing is a missing path.
TEST(Files, AppendAndMakeDirCarryTheErrno) {
    fake::ScratchDir scratch;
    const std::string log = scratch.path() + "/ERROR.LOG";
    struct {
        const char* what;
        fake::Sys call;
        int error;
        int16_t number;
    } cases[] = {
        {"append: open", fake::Sys::kOpen, EROFS, platform::kPermissionDenied},
        {"append: write", fake::Sys::kWrite, ENOSPC, platform::kDiskFull},
        {"make directory", fake::Sys::kMkdir, EACCES, platform::kPermissionDenied},
        {"make directory below nothing", fake::Sys::kMkdir, ENOENT, platform::kPathNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        fake::fail_sys(c.call, c.error);
        try {
            if (c.call == fake::Sys::kMkdir)
                platform::make_dir(scratch.path() + "/PLUMHALL");
            else
                platform::append_file(log, "a record\r\n");
            ADD_FAILURE() << "no failure";
        } catch (const platform::RunError& e) {
            EXPECT_EQ(e.number(), c.number) << e.what();
        }
        fake::reset();
    }
}

namespace {

constexpr uid_t kOther = 65533;  // another local user of the machine

// A link at link to target, made by user owner.
void plant(const std::string& target, const std::string& link, uid_t owner) {
    fs::create_symlink(target, link);
    ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
}

}  // namespace

// What the door writes goes through no other user's link: the session
// log, ERROR.LOG, the game's directory and the saves in it. The failure
// names the path, the link and its owner, and nothing is written where
// the link leads, not even a new file in a private directory.
TEST(Files, WritesFollowNoOtherUsersLink) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's link";
    const std::string owner = "is a link of " + platform::user_text(kOther);
    struct Case {
        const char* what;
        std::string link;                               // planted, in the board's directory
        std::string target;                             // where it leads: below private/
        std::function<void(const std::string&)> write;  // given the board's directory
        std::string refused;                            // the link as the failure names it
    };
    const Case cases[] = {
        {"the session log", "session.log", "log",
         [](const std::string& d) { platform::append_record(d + "/session.log", "a line\n"); }, "session.log"},
        {"ERROR.LOG", "ERROR.LOG", "log",
         [](const std::string& d) { platform::append_file(d + "/ERROR.LOG", "a record\r\n"); }, "ERROR.LOG"},
        {"a directory on the way to the log", "logs", "",
         [](const std::string& d) { platform::append_record(d + "/logs/session.log", "a line\n"); }, "logs"},
        {"the game's directory, made", "PLUMHALL", "PLUMHALL",
         [](const std::string& d) { platform::make_dir(d + "/PLUMHALL"); }, "PLUMHALL"},
        {"the game's directory, saved in", "PLUMHALL", "",
         [](const std::string& d) { platform::replace_file(d + "/PLUMHALL/ANNA_LEE.SA1", "saved"); }, "PLUMHALL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::ScratchDir scratch;
        const std::string board = scratch.path() + "/board", hidden = scratch.path() + "/private";
        fs::create_directory(board);
        fs::create_directory(hidden);
        ::chmod(hidden.c_str(), 0700);
        plant(hidden + (c.target.empty() ? "" : "/" + c.target), board + "/" + c.link, kOther);
        try {
            c.write(board);
            ADD_FAILURE() << "written";
        } catch (const platform::RunError& e) {
            EXPECT_EQ(e.number(), platform::kPermissionDenied);
            EXPECT_NE(std::string_view(e.what()).find(board + "/" + c.refused + " " + owner), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(listing(hidden), "");
        EXPECT_TRUE(fs::is_symlink(board + "/" + c.link));
        // A directory behind the link is none the door may use.
        EXPECT_FALSE(platform::dir_exists(board + "/PLUMHALL"));
    }
}

// A save replaces its file's own name: a link there, or at the name of a
// new file, is never written through.
TEST(ReplaceFile, WritesThroughNoLinkAtTheFileOrItsNewFile) {
    fake::ScratchDir scratch;
    const std::string victim = scratch.write("victim", "untouched");
    const std::string save = scratch.path() + "/ANNA_LEE.SA1";
    fs::create_symlink(victim, save);
    // Every name the save could try first.
    for (int n = 0; n < 8; ++n)
        fs::create_symlink(victim, save + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".new");
    platform::replace_file(save, "saved");
    EXPECT_EQ(read_all(victim), "untouched");
    EXPECT_FALSE(fs::is_symlink(save));
    EXPECT_EQ(read_all(save), "saved");
}

// The door's own user's links, and root's, are the sysop's: a game
// directory on another disk, a log kept elsewhere.
TEST(Files, WritesFollowTheDoorsOwnLinks) {
    fake::ScratchDir scratch;
    const std::string board = scratch.path() + "/board", disk = scratch.path() + "/disk";
    fs::create_directory(board);
    fs::create_directory(disk);
    fs::create_directory(disk + "/games");
    fs::create_symlink(disk + "/games", board + "/PLUMHALL");
    fs::create_symlink("../disk/door.log", board + "/session.log");
    EXPECT_TRUE(platform::dir_exists(board + "/PLUMHALL"));
    platform::replace_file(board + "/PLUMHALL/ANNA_LEE.SA1", "saved");
    platform::append_record(board + "/session.log", "a line\n");
    platform::append_file(board + "/session.log", "another\n");
    EXPECT_EQ(read_all(disk + "/games/ANNA_LEE.SA1"), "saved");
    EXPECT_EQ(read_all(disk + "/door.log"), "a line\nanother\n");
    EXPECT_EQ(listing(board), "PLUMHALL\nsession.log\n");
}

// Under any umask, what the door makes is closed to others and not the
// group's to write.
TEST(Files, WhatTheDoorMakesIsClosedToOthersUnderUmask000) {
    fake::ScratchDir scratch;
    const std::string dir = scratch.path() + "/PLUMHALL";
    const mode_t was = ::umask(0);
    platform::make_dir(dir);
    platform::replace_file(dir + "/ANNA_LEE.SA1", "saved");
    platform::append_file(scratch.path() + "/ERROR.LOG", "a record\r\n");
    platform::append_record(scratch.path() + "/session.log", "a line\n");
    ::umask(was);
    struct {
        std::string path;
        mode_t mode;
    } cases[] = {{dir, 0750},
                 {dir + "/ANNA_LEE.SA1", 0640},
                 {scratch.path() + "/ERROR.LOG", 0640},
                 {scratch.path() + "/session.log", 0640}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        struct stat st {};
        ASSERT_EQ(::stat(c.path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
}

// The bound a sysop reads in the README: a drop file, KESTREL.INI or a saved
// game of 1 MiB, 1048576 bytes, is read; one byte more is refused.
TEST(ReadFile, TheBoundIsOneMebibyte) {
    fake::ScratchDir dir;
    const std::string at_bound(1048576, 'x');
    int error = -1;
    std::optional<std::string> text = platform::read_file(dir.write("at", at_bound), &error);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), 1048576u);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(platform::read_file(dir.write("over", std::string(1048577, 'x')), &error));
    EXPECT_EQ(error, EFBIG);
}
