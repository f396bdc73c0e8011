// The error trap: the ERROR.LOG record, the sysop's box, the countdown and
// the way out.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fake/door_fixture.h"
#include "fake/scratch_dir.h"
#include "game/errtrap.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/run_error.h"

using door::Door;
namespace fs = std::filesystem;

namespace {

const std::string kTop = "**** ERROR " + std::string(64, '*') + "\n\r";
const std::string kBottom = std::string(70, '*') + "\r\n";

// The trap's exit code; what is the failure's own words, as the host's
// edge gives them (empty for a failure that names nothing).
int trap(int16_t number, const std::string& what = "") {
    try {
        game::ERRTRAP(platform::RunError(number, what));
    } catch (const fake::ProgramExit& e) {
        return e.code;
    }
    return -1;
}

// A local run of the game, with ERROR.LOG going to a directory of its own.
class ErrTrap : public ::testing::Test {
protected:
    void SetUp() override {
        fake::fresh_door();
        Door.ProgTitle = "The Plumhall";
        ASSERT_FALSE(scratch.path().empty());
        dir = scratch.path();
        home = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override {
        fake::fail_sys(fake::Sys::kWrite, 0);
        fs::current_path(home);
    }
    std::string log() const {
        std::ifstream in(dir / "ERROR.LOG", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fake::ScratchDir scratch;
    fs::path dir, home;
};

}  // namespace

TEST_F(ErrTrap, RecordByteForByte) {
    struct {
        const char* routine;
        int16_t number;
        std::string record;
        std::string what = "";
    } cases[] = {
        {"UserDirName", 53,
         kTop +
             "The Plumhall reports Kestrel run-time error 53 (File not found)\n\r"
             "occured in program subroutine [ UserDirName ] on 01-02-1996 at 03:04:05.\n\r" +
             kBottom},
        {"", 61, kTop + "The Plumhall reports Kestrel run-time error 61 (Disk full)" + kBottom},
        {"Main", 99,
         kTop +
             "The Plumhall reports Kestrel run-time error 99\n\r"
             "occured in program subroutine [ Main ] on 01-02-1996 at 03:04:05.\n\r" +
             kBottom},
        // The file or directory it failed on, a control byte in it as its glyph.
        {"Main", 58,
         kTop +
             "The Plumhall reports Kestrel run-time error 58 (File already exists)\n\r"
             "occured in program subroutine [ Main ] on 01-02-1996 at 03:04:05.\n\r"
             "What failed: make directory /srv/bbs/PLUMHALL\u2190[2J\n\r" +
             kBottom,
         "make directory /srv/bbs/PLUMHALL\x1b[2J"},
        {"", 61,
         kTop + "The Plumhall reports Kestrel run-time error 61 (Disk full)\n\rWhat failed: append /x\n\r" + kBottom,
         "append /x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        fake::fresh_door();
        Door.ProgTitle = "The Plumhall";
        Door.CurRoutine = c.routine;
        fake::set_time({1996, 1, 2, 3, 4, 5, 0});
        fake::local_type("x");  // no countdown
        fs::remove(dir / "ERROR.LOG");
        EXPECT_EQ(trap(c.number, c.what), 0);
        EXPECT_EQ(log(), c.record);
        EXPECT_EQ(Door.CrLf, "\n\r");
    }
}

// The board's log of the door's standard error gets the failure as one
// line: a door that can write ERROR.LOG nowhere still says why it ended.
TEST_F(ErrTrap, TheBoardsLogGetsOneLine) {
    Door.CurRoutine = "Main";
    fake::local_type("x");
    trap(70, "make directory /srv/bbs/PLUMHALL: Permission denied");
    EXPECT_EQ(fake::stderr_text(),
              "plumhall: The Plumhall reports Kestrel run-time error 70 (Permission denied) in Main: make directory "
              "/srv/bbs/PLUMHALL: Permission denied\n");
}

TEST_F(ErrTrap, RecordsAreOnlyEverAdded) {
    Door.CurRoutine = "Main";
    fake::local_type("x");
    trap(53);
    std::string first = log();
    fake::local_type("x");
    trap(76);
    ASSERT_EQ(log().substr(0, first.size()), first);
    EXPECT_NE(log().find("error 76 (Path not found)", first.size()), std::string::npos);
}

TEST_F(ErrTrap, BoxFieldsAreCentred) {
    struct {
        const char* routine;
        int16_t number;
        std::string name, text;
    } cases[] = {
        {"Main", 53, std::string(13, ' ') + "Main" + std::string(13, ' '),
         std::string(8, ' ') + "File not found" + std::string(8, ' ')},
        // 10 blanks either side would make 31 columns: the field is cut to 30.
        {"UserDirName", 62, std::string(10, ' ') + "UserDirName" + std::string(9, ' '),
         std::string(4, ' ') + "Input past end of file" + std::string(4, ' ')},
        {"", 99, std::string(30, ' '), std::string(30, ' ')},
        {"A routine name far longer than the box", 69, "A routine name far longer than",
         "Communication buffer overflow"},
        // The error's half length rounds to even: 8.5 gives 8 blanks a side.
        {"Main", 13, std::string(13, ' ') + "Main" + std::string(13, ' '),
         std::string(8, ' ') + "Type mismatch" + std::string(8, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.routine);
        fake::fresh_door();
        Door.ProgTitle = "The Plumhall";
        Door.CurRoutine = c.routine;
        fake::local_type("x");
        trap(c.number);
        EXPECT_EQ(fake::row(7).substr(20), "\xDA" + std::string(36, '\xC4') + "\xBF");
        EXPECT_EQ(fake::row(11).substr(20), "\xB3   An Error Has Occured In Module   \xB3");
        EXPECT_EQ(fake::row(12).substr(20), "\xB3   " + c.name + "   \xB3");
        EXPECT_EQ(fake::row(14).substr(20), "\xB3   " + c.text + "   \xB3");
        EXPECT_EQ(fake::row(16).substr(20), "\xC0" + std::string(36, '\xC4') + "\xD9");
        EXPECT_EQ(fake::attr_at(14, 25), 0x0C);  // the error's text in bright red
    }
}

TEST_F(ErrTrap, LocalCountdown) {
    struct {
        const char* what;
        int64_t key_at;  // -1: no key
        std::string last_shown;
        int64_t ends_within;
    } cases[] = {
        {"runs out", -1, "[ 0 ]", 10'000},
        {"a key ends it", 3'500, "[ 6 ]", 4'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake::fresh_door();
        Door.ProgTitle = "The Plumhall";
        if (c.key_at >= 0) fake::local_type("x", c.key_at);
        int64_t start = fake::now_ms();
        EXPECT_EQ(trap(53), 0);
        int64_t took = fake::now_ms() - start;
        EXPECT_LE(took, c.ends_within);
        EXPECT_GT(took, c.ends_within - 1'000);
        EXPECT_EQ(fake::row(19).substr(37), c.last_shown);
        EXPECT_EQ(fake::attr_at(19, 38), 0x0F);
        EXPECT_FALSE(terminal::screen().cursor_visible);
        EXPECT_EQ(platform::local_key_peek().kind, terminal::LocalKey::kNone);  // the key is dropped
    }
}

TEST_F(ErrTrap, RemoteCallerSeesNothingAndIsReleased) {
    fake::fresh_door(true);
    Door.ProgTitle = "The Plumhall";
    Door.GraphMode = 0;
    Door.CurRoutine = "Main";
    int64_t start = fake::now_ms();
    EXPECT_EQ(trap(57), 0);
    EXPECT_EQ(fake::sent(), "");
    EXPECT_FALSE(fake::line_open());
    EXPECT_GE(fake::now_ms() - start, 4'900);
    EXPECT_EQ(Door.LocalMode, 0);
    EXPECT_EQ(fake::row(12).substr(20), "\xB3   " + std::string(13, ' ') + "Main" + std::string(13, ' ') + "   \xB3");
    EXPECT_NE(log().find("error 57 (Device I/O error)"), std::string::npos);
}

// A record that cannot be written is told on the sysop's screen and stays
// on his terminal after the run, with why and what it would have said;
// the run still ends at once.
TEST_F(ErrTrap, UnwritableLogIsToldAndEndsAtOnce) {
    struct {
        const char* what;
        int write_errno;   // 0: ERROR.LOG is a directory
        std::string told;  // the start of the line
    } cases[] = {
        {"full disk", ENOSPC,
         "ERROR.LOG could not be written: error 61 (Disk full), append ERROR.LOG: No space left on device"},
        {"no file", 0,
         "ERROR.LOG could not be written: error 75 (Path/File access error), open ERROR.LOG: Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "ERROR.LOG");
        if (c.write_errno == 0) fs::create_directory(dir / "ERROR.LOG");
        fake::fresh_door(true);
        Door.ProgTitle = "The Plumhall";
        Door.CurRoutine = "UserDirName";
        fake::fail_sys(fake::Sys::kWrite, c.write_errno);
        int64_t start = fake::now_ms();
        EXPECT_EQ(trap(53), 0);
        fake::fail_sys(fake::Sys::kWrite, 0);
        EXPECT_EQ(fake::now_ms() - start, 0);  // no countdown, no wait
        EXPECT_FALSE(fake::line_open());
        EXPECT_EQ(fake::sent(), "");
        const std::string lost =
            "Not recorded: The Plumhall reports Kestrel run-time error 53 (File not found) in UserDirName";
        EXPECT_EQ(fake::exit_note(), c.told + "\n" + lost + "\n");
        // Below the box, in rows of 80 columns.
        EXPECT_EQ(fake::row(18) + fake::row(19), c.told);
        EXPECT_EQ(fake::row(20) + fake::row(21), lost);
        EXPECT_EQ(fake::row(11).substr(20), "\xB3   An Error Has Occured In Module   \xB3");  // the box stays
    }
}

// A hang-up while the box is up ends the wait, not the record: the run
// ends with exit code 0, the line closed, the box left for the sysop.
TEST_F(ErrTrap, HangUpDuringTheTrap) {
    fake::fresh_door(true);
    Door.ProgTitle = "The Plumhall";
    Door.CurRoutine = "UserDirName";
    fake::drop_carrier(1'000);
    EXPECT_EQ(trap(62), 0);
    EXPECT_FALSE(fake::line_open());
    EXPECT_NE(log().find("error 62 (Input past end of file)\n\roccured in program subroutine [ UserDirName ]"),
              std::string::npos);
    EXPECT_EQ(fake::row(11).substr(20), "\xB3   An Error Has Occured In Module   \xB3");
    EXPECT_EQ(fake::window_text().find("Loss of Carrier"), std::string::npos);
    EXPECT_EQ(fake::exit_note(), "");
}
