// Saved positions, from the game's directory to what a damaged file does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "fake/door_fixture.h"
#include "fake/fake_platform.h"
#include "fake/in_child.h"
#include "fake/scratch_dir.h"
#include "fake/screen_text.h"
#include "game/gamerec.h"
#include "game/savegame.h"
#include "game/world.h"
#include "game_fixture.h"
#include "platform/files.h"
#include "platform/run_error.h"

using namespace game;
using door::Door;
namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_all(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A number the game can raise, or 0 when it completes.
int16_t failure_of(void (*routine)()) {
    try {
        routine();
    } catch (const platform::RunError& e) {
        return e.number();
    }
    return 0;
}

// A save or load that fails and the call goes on: the routine returns, the
// text window shows the caller's line, and the sysop has the ERROR.LOG
// record (written in a directory of its own; a record that could not be
// written is left on his terminal instead). Gives the number the record
// names, or 0 when there is none.
int16_t noted_failure(void (*routine)(), std::string_view line) {
    fake::ScratchDir logs;
    const fs::path was = fs::current_path();
    fs::current_path(logs.path());
    bool returned = false;
    try {
        routine();
        returned = true;
    } catch (const platform::RunError& e) {
        ADD_FAILURE() << "the failure ended the call: " << e.number();
    }
    fs::current_path(was);
    if (!returned) return 0;
    EXPECT_NE(fake::window_text().find(line), std::string::npos) << fake::window_text();
    // The box has come and gone: the sysop's screen is the caller's again.
    EXPECT_EQ(fake::window_text().find("An Error Has Occured In Module"), std::string::npos) << fake::window_text();
    const std::string record = read_all(fs::path(logs.path()) / "ERROR.LOG") + fake::exit_note();
    const std::string reports = "reports Kestrel run-time error ";
    size_t at = record.find(reports);
    if (at == std::string::npos) return 0;
    return static_cast<int16_t>(std::atoi(record.c_str() + at + reports.size()));
}

// What a restore may change, side by side.
void expect_same_position(const GAMEREC& a, const GAMEREC& b) {
    EXPECT_EQ(a.RoomName, b.RoomName);
    EXPECT_EQ(a.Loc, b.Loc);
    EXPECT_EQ(a.Exit, b.Exit);
    EXPECT_EQ(a.ShownRoom, b.ShownRoom);
    EXPECT_EQ(a.Minute, b.Minute);
    EXPECT_EQ(a.Room, b.Room);
}

// Anna Lee in a local run, a new game shown in the Front Room, and an empty
// directory of her own for the game.
class SaveGame : public ::testing::Test {
protected:
    void SetUp() override {
        fake::fresh_door();
        Game = {};
        WORLDSET();
        Game.ShownRoom = Game.Room;  // as the room display leaves it
        Door.FirstName = "Anna";
        Door.LastName = "Lee";
        ASSERT_FALSE(scratch.path().empty());
        dir = scratch.path();
        GameDir = dir.string();
    }
    void TearDown() override {
        fake::fail_sys(fake::Sys::kWrite, 0);
        GameDir.clear();
    }
    fake::ScratchDir scratch;
    fs::path dir;
};

// Anna Lee on a line, and KESTREL naming a file in a directory of the
// test's own: where the run looks for the game's directory.
class GameDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.path().empty());
        dir_ = scratch.path();
        gametest::fresh_game();
        fake::set_env("KESTREL", dir_ + "/KESTREL.INI");
    }
    void TearDown() override { GameDir.clear(); }
    fake::ScratchDir scratch;
    std::string dir_;
};

}  // namespace

TEST_F(GameDirectory, TheGamesDirectoryLiesBesideTheConfiguration) {
    fs::create_directory(dir_ + "/Door");
    struct {
        std::string kestrel;
        std::string home;
    } cases[] = {
        {dir_ + "/KESTREL.INI", dir_ + "/"},
        // Either separator, and the case as it is.
        {dir_ + "\\Door\\kestrel.ini", dir_ + "/Door/"},
        {dir_ + "/Door\\", dir_ + "/Door/"},
    };
    // The home directory is the configuration's to write: finding the
    // game's directory leaves it as it was.
    door::Door.HomeDir = "/as/the/configuration/read/it/";
    for (auto& c : cases) {
        SCOPED_TRACE(c.kestrel);
        fake::set_env("KESTREL", c.kestrel);
        set_game_dir();
        EXPECT_EQ(door::Door.HomeDir, "/as/the/configuration/read/it/");
        EXPECT_EQ(GameDir, c.home + "PLUMHALL");
        EXPECT_TRUE(fs::is_directory(c.home + "PLUMHALL"));
    }
    // An existing directory is left as it is.
    std::ofstream(dir_ + "/PLUMHALL/LEEA4.SA1") << "saved";
    fake::set_env("KESTREL", dir_ + "/KESTREL.INI");
    set_game_dir();
    EXPECT_TRUE(fs::exists(dir_ + "/PLUMHALL/LEEA4.SA1"));
}

TEST_F(GameDirectory, WithoutADirectoryTheGameUsesTheCurrentOne) {
    const fs::path was = fs::current_path();
    fs::current_path(dir_);
    for (std::string_view kestrel : {"", "KESTREL.INI"}) {
        SCOPED_TRACE(kestrel);
        fake::set_env("KESTREL", std::string(kestrel));
        set_game_dir();
        EXPECT_EQ(GameDir, "PLUMHALL");
        EXPECT_TRUE(fs::is_directory(fs::path(dir_) / "PLUMHALL"));
    }
    fs::current_path(was);
}

TEST_F(GameDirectory, ADirectoryThatCannotBeMadeIsARunTimeFailure) {
    fake::set_env("KESTREL", dir_ + "/missing/KESTREL.INI");
    // The log names the step that failed, not the last door routine that ran.
    door::Door.CurRoutine = "Backspace";
    EXPECT_THROW(set_game_dir(), platform::RunError);
    EXPECT_EQ(door::Door.CurRoutine, "Main");
}

// A game directory the board's user cannot write is found as the door
// starts, and logged then, not when the caller's first save fails; the
// call goes on. (The directory refuses a new file here as one of another
// user refuses it to the board's.)
TEST_F(GameDirectory, AnUnwritableDirectoryIsLoggedAtTheStart) {
    fake::ScratchDir logs;
    const fs::path was = fs::current_path();
    fs::current_path(logs.path());
    fake::set_env("KESTREL", dir_ + "/KESTREL.INI");
    door::Door.ProgTitle = "The Plumhall";
    fake::before_sys(fake::Sys::kOpen, [](const char* path) {
        fake::fail_sys(fake::Sys::kOpen,
                       std::string_view(path).find("/PLUMHALL/") != std::string_view::npos ? EACCES : 0);
    });
    EXPECT_NO_THROW(set_game_dir());
    fake::before_sys(fake::Sys::kOpen, nullptr);
    fake::fail_sys(fake::Sys::kOpen, 0);
    fs::current_path(was);
    const std::string log = read_all(fs::path(logs.path()) / "ERROR.LOG");
    EXPECT_EQ(log, "05-05-1996 10:00:00 The Plumhall: The game directory " + dir_ +
                       "/PLUMHALL cannot be written (Permission denied): saves will fail.\r\n");
    EXPECT_EQ(fake::stderr_text(), "plumhall: The game directory " + dir_ +
                                       "/PLUMHALL cannot be written (Permission denied): saves will fail.\n");
    // A directory it can write leaves nothing behind and logs nothing.
    fs::current_path(logs.path());
    fs::remove(fs::path(logs.path()) / "ERROR.LOG");
    set_game_dir();
    fs::current_path(was);
    EXPECT_FALSE(fs::exists(fs::path(logs.path()) / "ERROR.LOG"));
    EXPECT_TRUE(fs::is_empty(dir_ + "/PLUMHALL"));
}

TEST_F(GameDirectory, ADoorStartedWithIniAloneKeepsItsGamesBesideThatFile) {
    fake::set_env("KESTREL", "");
    door::Door.IniPath = dir_ + "/KESTREL.INI";
    set_game_dir();
    EXPECT_EQ(GameDir, dir_ + "/PLUMHALL");
    EXPECT_TRUE(fs::is_directory(dir_ + "/PLUMHALL"));
}

TEST(SaveFileName, FromTheWholeName) {
    const std::string long_name(300, 'Q');
    const std::string hashed = "~";
    struct {
        std::string first, last, name;
    } cases[] = {
        {"Anna", "Lee", "ANNA_LEE"},
        // Once they shared LOVELA3 and LOVELA3.
        {"ADA", "LOVELACE", "ADA_LOVELACE"},
        {"AMY", "LOVELL", "AMY_LOVELL"},
        {"Tom", "Fitzgerald", "TOM_FITZGERALD"},
        {"Ted", "Fitzgibbon", "TED_FITZGIBBON"},
        {"Mary Ann", "O'Neil", "MARY_ANN_O%27NEIL"},
        {"R2", "D2", "R2_D2"},
        // Every other byte is an escape, "_" and "%" too, so no two names meet.
        {"A_B", "", "A%5FB"},
        {"A B", "", "A_B"},
        {"A%5FB", "", "A%255FB"},
        {"", "Lee", "LEE"},
        {"Anna", "", "ANNA"},
        {"", "", "NO-NAME"},
        {"NO-NAME", "", "NO%2DNAME"},
        // Nothing of a path survives.
        {"..", "..", "%2E%2E_%2E%2E"},
        {"/etc", "passwd", "%2FETC_PASSWD"},
        {"C:\\", "x", "C%3A%5C_X"},
        {std::string("N\0l", 3), "", "N%00L"},
        {"Jos\x82", "M\x81ller", "JOS%82_M%81LLER"},
        {"\xFF", "\x1B[2J", "%FF_%1B%5B2J"},
        {long_name, "", std::string(47, 'Q') + "~"},
    };
    std::set<std::string> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = caller_file_name(c.first, c.last);
        if (c.name.ends_with("~"))
            EXPECT_TRUE(name.starts_with(c.name)) << name;
        else
            EXPECT_EQ(name, c.name);
        EXPECT_LE(name.size(), 64u);
        EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_%~-"), std::string::npos) << name;
        EXPECT_TRUE(seen.insert(name).second) << name << " is another caller's";
        EXPECT_EQ(save_file_name(c.first, c.last, "3"), name + ".SA3");
    }
    // Case is not part of the caller's name.
    EXPECT_EQ(caller_file_name("ada", "lovelace"), "ADA_LOVELACE");
}

// A name past the bound keeps its start and a hash of the whole: two long
// names that differ only at the end, or in a byte that is cut, stay apart.
TEST(SaveFileName, LongNamesStayApart) {
    const std::string base(300, 'Q');
    std::string at_end = base, past_cut = base, escaped = base;
    at_end.back() = 'R';
    past_cut[100] = 'R';
    escaped[46] = '/';  // an escape that does not fit is left out whole
    std::set<std::string> seen;
    for (const std::string& first : {base, at_end, past_cut, escaped, base + "Q"}) {
        std::string name = caller_file_name(first, "Lee");
        SCOPED_TRACE(name);
        EXPECT_EQ(name.size(), name.find('~') + 17);
        EXPECT_LE(name.size(), 64u);
        EXPECT_TRUE(seen.insert(name).second);
    }
    EXPECT_EQ(caller_file_name(escaped, "Lee").substr(0, 47), std::string(46, 'Q') + "~");
    EXPECT_EQ(caller_file_name(base, "Lee"), caller_file_name(base, "Lee"));
}

TEST_F(SaveGame, AreaQuestionRepeatsUntilOneToFive) {
    fake::local_type("0\r6\rX\r\r3\r");
    SaveSlot slot = UserDirName();
    EXPECT_EQ(slot.area, "3");
    EXPECT_EQ(slot.path, GameDir + "/ANNA_LEE.SA3");
    EXPECT_EQ(Door.CurRoutine, "UserDirName");
    std::string screen = fake::window_text();
    int asked = 0;
    for (size_t at = 0; (at = screen.find("Enter Game Storage Area [1-5]@ :", at)) != std::string::npos; ++at) ++asked;
    EXPECT_EQ(asked, 5);
}

TEST_F(SaveGame, DirectoryKeepsItsCaseAndEitherSeparator) {
    fs::create_directory(dir / "PlumHall");
    GameDir = dir.string() + "\\PlumHall";
    fake::local_type("1\r");
    SAVEGAME();
    EXPECT_TRUE(fs::exists(dir / "PlumHall" / "ANNA_LEE.SA1"));
}

TEST_F(SaveGame, FreshGameFile) {
    fake::local_type("1\r");
    SAVEGAME();
    std::string text = read_all(dir / "ANNA_LEE.SA1");
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size());  // every line ends with CR LF
    ASSERT_EQ(lines.size(), 159u);
    EXPECT_EQ(lines[0], "Front Room");
    EXPECT_EQ(lines[18], "S&M Chamber");
    EXPECT_EQ(lines[19], "5");   // the sledge hammer on the balcony
    EXPECT_EQ(lines[25], "99");  // the key, out of play
    EXPECT_EQ(lines[44], "0");   // Front Room, North
    EXPECT_EQ(lines[46], "3");   // Front Room, East
    EXPECT_EQ(lines[158], "1,0,1");
    EXPECT_EQ(fake::window_text().find("Restored"), std::string::npos);  // saving says nothing
}

TEST_F(SaveGame, LoadGivesBackOnlyWhatTheFileHolds) {
    Game.Room = Game.ShownRoom = kBalcony;
    Game.Minute = 17;
    Game.Loc[kHammer] = kCarried;
    Game.Exit[kSauna][kNorth] = kVadosApartment;
    Game.RoomName[kInsideFireplace] = "Broken Fireplace";
    fake::local_type("2\r");
    SAVEGAME();
    GAMEREC saved = Game;

    Game.Room = Game.ShownRoom = kBar;
    Game.Minute = 40;
    Game.Loc[kHammer] = kAlley;
    Game.Exit[kSauna][kNorth] = 0;
    Game.RoomName[kInsideFireplace] = "Brick Fireplace";
    Game.Hour = 10;
    Game.RaftSide = 16;
    Game.Carried = 3;
    Game.FireOut = Game.CurtainLoose = Game.GateOiled = 1;
    Game.ObjName[kSuitcase] = "Money";
    Game.AliasCodes += "MON16";
    GAMEREC before = Game;

    fake::local_type("2\r");
    int64_t start = fake::now_ms();
    LOADGAME();
    expect_same_position(Game, saved);
    EXPECT_EQ(Game.Hour, 10);
    EXPECT_EQ(Game.RaftSide, 16);
    EXPECT_EQ(Game.Carried, 3);
    EXPECT_EQ(Game.FireOut + Game.CurtainLoose + Game.GateOiled, 3);
    EXPECT_EQ(Game.ObjName, before.ObjName);
    EXPECT_EQ(Game.AliasCodes, before.AliasCodes);
    EXPECT_NE(fake::window_text().find("[ Game Restored From Area 2@ ]"), std::string::npos);
    EXPECT_GE(fake::now_ms() - start, 1900);
}

TEST_F(SaveGame, MissingAreaIsNotAnError) {
    fake::fresh_door(true);
    Door.FirstName = "Anna";
    Door.LastName = "Lee";
    Door.TimeLimit = 60;
    Door.StartSecs = door::SECSNOW();
    GAMEREC before = Game;
    fake::caller_type("4\r", 100);  // after the type-ahead is thrown away
    int64_t start = fake::now_ms();
    EXPECT_EQ(failure_of(LOADGAME), 0);
    expect_same_position(Game, before);
    EXPECT_NE(fake::sent().find("[ Sorry! No Game Stored In Area 4 ]\r\n\a"), std::string::npos);
    EXPECT_GE(fake::now_ms() - start, 2900);
}

TEST_F(SaveGame, DamagedFileLeavesTheGameAlone) {
    const std::string good = saved_game_text();
    // The good file with one line (0-based) replaced.
    auto with = [&](int line, std::string_view text) {
        size_t at = 0;
        for (int i = 0; i < line; ++i) at = good.find("\r\n", at) + 2;
        size_t end = good.find("\r\n", at);
        return good.substr(0, at) + std::string(text) + good.substr(end);
    };
    auto first_lines = [&](int n) {
        size_t at = 0;
        for (int i = 0; i < n; ++i) at = good.find("\r\n", at) + 2;
        return good.substr(0, at);
    };
    std::string lf_only = good;
    for (size_t at; (at = lf_only.find('\r')) != std::string::npos;) lf_only.erase(at, 1);

    struct {
        const char* what;
        std::string text;
        int16_t number;  // 0: it loads
    } cases[] = {
        {"empty", "", platform::kInputPastEnd},
        {"158 lines", first_lines(158), platform::kInputPastEnd},
        {"no last line ending", good.substr(0, good.size() - 2), 0},
        {"LF line ends", lf_only, 0},
        {"location a word", with(19, "Balcony"), platform::kTypeMismatch},
        {"location with tail", with(19, "5x"), platform::kTypeMismatch},
        {"location empty", with(19, ""), platform::kTypeMismatch},
        {"location 20", with(19, "20"), platform::kTypeMismatch},
        {"location -1", with(19, "-1"), platform::kTypeMismatch},
        {"location 99", with(19, "99"), 0},
        {"location past 16 bits", with(19, "70000"), platform::kTypeMismatch},
        {"exit 20", with(44, "20"), platform::kTypeMismatch},
        {"exit 2.5", with(44, "2.5"), platform::kTypeMismatch},
        {"room 0", with(158, "1,0,0"), platform::kTypeMismatch},
        {"room 20", with(158, "1,0,20"), platform::kTypeMismatch},
        {"shown room 0", with(158, "0,0,1"), platform::kTypeMismatch},
        {"minute 60", with(158, "1,60,1"), platform::kTypeMismatch},
        {"two numbers", with(158, "1,0"), platform::kTypeMismatch},
        {"four numbers", with(158, "1,0,1,1"), platform::kTypeMismatch},
        {"last line blanks", with(158, " 19 , 59 , 19 "), 0},
    };
    Game.Room = Game.ShownRoom = kBar;
    Game.Minute = 33;
    Game.RoomName[1] = "Somewhere else";
    const GAMEREC before = Game;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Game = before;
        int16_t number = 0;
        try {
            read_saved_game(c.text);
        } catch (const platform::RunError& e) {
            number = e.number();
        }
        EXPECT_EQ(number, c.number);
        if (c.number != 0) expect_same_position(Game, before);
    }
}

TEST_F(SaveGame, DamagedFileOnLoadIsNotedAndTheGameGoesOn) {
    write_all(dir / "ANNA_LEE.SA5", "Front Room\r\n");
    const GAMEREC before = Game;
    fake::local_type("5\r");
    EXPECT_EQ(noted_failure(LOADGAME, "[ Sorry! The Game In Area 5 Could Not Be Loaded ]"), platform::kInputPastEnd);
    expect_same_position(Game, before);
}

TEST_F(SaveGame, FullDiskKeepsTheEarlierSave) {
    fake::local_type("1\r");
    SAVEGAME();
    const std::string earlier = read_all(dir / "ANNA_LEE.SA1");
    Game.Room = Game.ShownRoom = kOffice;
    fake::fail_sys(fake::Sys::kWrite, ENOSPC);
    fake::local_type("1\r");
    EXPECT_EQ(noted_failure(SAVEGAME, "[ Sorry! The Game Could Not Be Saved In Area 1 ]"), platform::kDiskFull);
    fake::fail_sys(fake::Sys::kWrite, 0);
    EXPECT_EQ(read_all(dir / "ANNA_LEE.SA1"), earlier);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_EQ(Game.Room, kOffice);  // the game in play goes on
}

TEST_F(SaveGame, MissingDirectoryIsAMissingPath) {
    GameDir = (dir / "PLUMHALL").string();
    fake::local_type("1\r");
    EXPECT_EQ(noted_failure(SAVEGAME, "[ Sorry! The Game Could Not Be Saved In Area 1 ]"), platform::kPathNotFound);
}

// The caller on the line reads the one line; the box and the record are
// the sysop's alone.
TEST_F(SaveGame, TheCallerReadsOneLineAndNoBox) {
    fake::fresh_door(true);
    Door.FirstName = "Anna";
    Door.LastName = "Lee";
    GameDir = (dir / "PLUMHALL").string();
    fake::sent().clear();
    fake::caller_type("2\r", 100);  // after the purge of type-ahead
    EXPECT_EQ(noted_failure(SAVEGAME, "[ Sorry! The Game Could Not Be Saved In Area 2 ]"), platform::kPathNotFound);
    EXPECT_NE(fake::sent().find("[ Sorry! The Game Could Not Be Saved In Area 2 ]"), std::string::npos) << fake::sent();
    EXPECT_EQ(fake::sent().find("Program Error"), std::string::npos) << fake::sent();
    EXPECT_EQ(fake::sent().find("Path not found"), std::string::npos) << fake::sent();
}

// An area saved under the name earlier versions gave it is still read,
// until the caller saves that area again; the old file is left alone.
TEST_F(SaveGame, OldNameIsReadUntilTheAreaIsSavedAgain) {
    Game.Room = Game.ShownRoom = kBalcony;
    const std::string old_game = saved_game_text();
    write_all(dir / "LEEA4.SA2", old_game);
    Game.Room = Game.ShownRoom = kBar;
    fake::local_type("2\r");
    LOADGAME();
    EXPECT_EQ(Game.Room, kBalcony);

    // A file of the new name comes first.
    Game.Room = Game.ShownRoom = kOffice;
    fake::local_type("2\r");
    SAVEGAME();
    Game.Room = Game.ShownRoom = kBar;
    fake::local_type("2\r");
    LOADGAME();
    EXPECT_EQ(Game.Room, kOffice);
    EXPECT_EQ(read_all(dir / "LEEA4.SA2"), old_game);
}

// What is not a saved game's file (a FIFO, a device, a directory, a file
// far longer than any save) is refused at once, the game untouched.
TEST_F(SaveGame, NoFileOrAHugeOneIsRefused) {
    const fs::path area = dir / "ANNA_LEE.SA1";
    std::string huge = saved_game_text();
    while (huge.size() <= 2 * platform::kTextFileMax) huge += "0\r\n";
    struct {
        const char* what;
        std::function<void()> make;
        int16_t number;
    } cases[] = {
        {"a FIFO", [&] { ::mkfifo(area.c_str(), 0600); }, platform::kPathFileAccessError},
        {"/dev/zero", [&] { fs::create_symlink("/dev/zero", area); }, platform::kPathFileAccessError},
        {"a directory", [&] { fs::create_directory(area); }, platform::kPathFileAccessError},
        {"2 MiB", [&] { write_all(area, huge); }, platform::kTypeMismatch},
    };
    Game.Room = Game.ShownRoom = kBar;
    const GAMEREC before = Game;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(area);
        c.make();
        int number = fake::in_child([&] {
            fake::local_type("1\r");
            int16_t n = noted_failure(LOADGAME, "[ Sorry! The Game In Area 1 Could Not Be Loaded ]");
            return Game.Room == before.Room && Game.RoomName == before.RoomName ? n : 1;
        });
        EXPECT_EQ(number, c.number);
    }
}

// The names a caller's files have always had, long ones included: a
// caller's saved games keep their file from one version of the door to
// the next. Up to 64 characters the name is whole; past it, its first
// pieces, "~" and the hash of the whole name as it would have been written.
TEST(SaveFileName, NamesStayTheSameAcrossVersions) {
    std::string slash_at_cut(300, 'Q');
    slash_at_cut[46] = '/';
    struct {
        std::string first, last, name;
    } cases[] = {
        {"Ada", "Lovelace", "ADA_LOVELACE"},
        {"Anna", std::string(59, 'L'), "ANNA_" + std::string(59, 'L')},  // 64: whole
        {"Anna", std::string(60, 'L'), "ANNA_" + std::string(42, 'L') + "~CB424B5A10453D9C"},
        {std::string(300, 'Q'), "", std::string(47, 'Q') + "~F77B79BC715F2C81"},
        {std::string(300, 'Q'), "Lee", std::string(47, 'Q') + "~94FDE4B620F8C020"},
        {slash_at_cut, "Lee", std::string(46, 'Q') + "~AEC6BE129C912C04"},
        {"Bartholomew Maximilian Alexander", "Featherstonehaugh-Cholmondeley",
         "BARTHOLOMEW_MAXIMILIAN_ALEXANDER_FEATHERSTONEHA~189016A4533B0866"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(caller_file_name(c.first, c.last), c.name);
        EXPECT_EQ(save_file_name(c.first, c.last, "5"), c.name + ".SA5");
    }
}

// A new game's saved file, byte for byte: the room names, where each object
// lies, each room's exits (north, south, east, west, up, down) and the
// shown room, minute and room on the last line.
TEST_F(SaveGame, FreshGameFileByteForByte) {
    const std::string expected =
        "Front Room\r\nWaiting Room\r\nBathroom\r\nOffice\r\nBalcony\r\nAlley\r\nBar\r\nBrick Fireplace\r\n"
        "Hidden Corridor\r\nSecret Passage\r\nTurkish Bath Chamber\r\nRaft\r\nMassage Room\r\nStoreroom\r\n"
        "Loft\r\nSauna\r\nVado's Apartment\r\nSitting Room\r\nS&M Chamber\r\n"
        // objects 7 to 31
        "5\r\n1\r\n9\r\n3\r\n4\r\n6\r\n99\r\n7\r\n13\r\n14\r\n14\r\n8\r\n15\r\n"
        "16\r\n11\r\n17\r\n18\r\n2\r\n3\r\n1\r\n5\r\n2\r\n19\r\n2\r\n2\r\n"
        // exits of rooms 1 to 19
        "0\r\n0\r\n3\r\n2\r\n0\r\n0\r\n"
        "0\r\n0\r\n1\r\n0\r\n0\r\n0\r\n"
        "0\r\n0\r\n4\r\n1\r\n0\r\n0\r\n"
        "0\r\n0\r\n5\r\n3\r\n0\r\n0\r\n"
        "0\r\n0\r\n0\r\n4\r\n0\r\n0\r\n"
        "0\r\n7\r\n0\r\n0\r\n5\r\n0\r\n"
        "6\r\n0\r\n0\r\n0\r\n4\r\n0\r\n"
        "0\r\n2\r\n0\r\n0\r\n0\r\n0\r\n"
        "13\r\n0\r\n0\r\n0\r\n3\r\n0\r\n"
        "11\r\n8\r\n0\r\n19\r\n0\r\n0\r\n"
        "0\r\n10\r\n0\r\n0\r\n0\r\n0\r\n"
        "0\r\n11\r\n0\r\n0\r\n0\r\n0\r\n"
        "14\r\n9\r\n0\r\n0\r\n0\r\n0\r\n"
        "0\r\n13\r\n0\r\n0\r\n2\r\n0\r\n"
        "0\r\n0\r\n0\r\n0\r\n0\r\n16\r\n"
        "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"
        "0\r\n16\r\n0\r\n0\r\n0\r\n0\r\n"
        "0\r\n17\r\n0\r\n0\r\n0\r\n0\r\n"
        "0\r\n0\r\n10\r\n13\r\n0\r\n0\r\n"
        "1,0,1\r\n";
    fake::local_type("4\r");
    SAVEGAME();
    EXPECT_EQ(read_all(dir / "ANNA_LEE.SA4"), expected);
}
