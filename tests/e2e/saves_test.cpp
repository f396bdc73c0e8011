// Saved games end to end: a caller's storage areas in the game's directory
// beside KESTREL.INI, and the failures that end in ERROR.LOG in the run's
// current directory.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "play.h"
#include "tmux.h"

using namespace e2e;

namespace {

// A caller Anna Lee of a BBS whose KESTREL.INI lies in bbs/ under the
// scratch directory, the run's current directory. The game's directory
// is bbs/PLUMHALL; her area n is the file ANNA_LEE.SAn there.
struct Bbs {
    e2e::Tmux& t;
    std::string home = t.dir() + "/bbs";
    std::string game_dir = home + "/PLUMHALL";
    std::string area(int n) const { return game_dir + "/ANNA_LEE.SA" + std::to_string(n); }

    explicit Bbs(e2e::Tmux& tmux) : t(tmux) {
        ::mkdir(home.c_str(), 0755);
        write_file(home + "/KESTREL.INI", "BBS NAME=End To End BBS\r\nBBS TYPE=WILDCAT\r\nNODES=2\r\nNODE1=" + home +
                                              "/DOOR.SYS\r\nNODE2=" + home + "/node2/DOOR.SYS\r\n");
        // Node 2's drop file is node 1's, but for its node number.
        ::mkdir((home + "/node2").c_str(), 0755);
        for (const char* node : {"1", "2"})
            write_file(home + (node[0] == '1' ? "/DOOR.SYS" : "/node2/DOOR.SYS"),
                       "COM0:\r\n0\r\n8\r\n" + std::string(node) +
                           "\r\nN\r\nY\r\nN\r\nN\r\nN\r\nANNA LEE\r\nSpringfield\r\n555-1212\r\n"
                           "555-3434\r\nSECRET\r\n50\r\n3\r\n05/04/96\r\n3600\r\n60\r\nGR\r\n");
    }
    // LOCAL reads her drop file and gives a local game of 99 minutes; on
    // another terminal it is another door of the same BBS.
    void start() { start_on(t); }
    void start_on(e2e::Tmux& door, int node = 1) {
        ASSERT_TRUE(door.start(
            {.env = {{"KESTREL", home + "/KESTREL.INI"}}, .args = "LOCAL FX=OFF NODE=" + std::to_string(node)}));
        ASSERT_TRUE(door.wait_for("Care For Instructions? (Y/n) :")) << door.screen();
        std::string room = await_question(door, type_line(door, "N"));
        ASSERT_NE(room.find("You are in the Front Room."), std::string::npos) << room;
    }
};

// The error trap's box, ended early with a key; then the run is over.
void expect_error_trap(e2e::Tmux& t) {
    ASSERT_TRUE(t.wait_for("An Error Has Occured In Module")) << t.screen();
    t.send_keys({"x"});
    EXPECT_EQ(t.exit_code(), 0);
}

// ERROR.LOG holds one record: a row of asterisks, the title and the
// failure, the routine on record, a closing row; lines break with LF CR.
void expect_one_record(const std::optional<std::string>& log, std::string_view routine) {
    ASSERT_TRUE(log);
    const std::string head = "**** ERROR " + std::string(64, '*') + "\n\rThe Plumhall reports ";
    EXPECT_TRUE(log->starts_with(head)) << *log;
    EXPECT_EQ(log->find("**** ERROR ", 1), std::string::npos) << *log;
    EXPECT_TRUE(log->ends_with(std::string(70, '*') + "\r\n")) << *log;
    if (!routine.empty()) {
        EXPECT_NE(log->find("\n\roccured in program subroutine [ " + std::string(routine) + " ] on "),
                  std::string::npos)
            << *log;
    }
}

}  // namespace

// A restore puts back the room, the objects' places, the exits and the
// minute, and leaves the hour, the carried count, the puzzles and the
// changed names as they were just before it.
TEST(Saves, LoadGoesBackToTheSavedPosition) {
    e2e::Tmux t;
    Bbs bbs(t);
    ASSERT_NO_FATAL_FAILURE(bbs.start());
    // The watch, then the bucket and the beer in it, back to the fire: 21 minutes.
    for (std::string_view step : steps("GET WATCH; E; PUSH TOILET; D; GET WHIP; TIE WHIP / RAILING; N; N; GET BUCKET; "
                                       "U; E; E; E; E; CLIMB WHIP; S; GET BEER / BUCKET; U; W; W; W")) {
        SCOPED_TRACE(step);
        std::string screens = play(t, step);
        ASSERT_EQ(screens.find("Sorry"), std::string::npos) << screens;
    }
    play(t, "SAVE / 2");
    auto saved = e2e::read_text(bbs.area(2));
    ASSERT_TRUE(saved) << bbs.area(2);
    EXPECT_EQ(std::count(saved->begin(), saved->end(), '\n'), 159);
    EXPECT_TRUE(saved->starts_with("Front Room\r\nWaiting Room\r\n")) << *saved;
    EXPECT_TRUE(saved->ends_with("\r\n2,21,2\r\n")) << *saved;

    // Put the fire out, walk off and let the hour pass.
    EXPECT_NE(play(t, "THROW BEER").find("  Smoldering Ashes\n"), std::string::npos);
    play(t, "E");
    std::string keys(37, '\r');
    t.send_bytes(keys + "TIME\r");
    ASSERT_TRUE(t.wait_for("The time is now 9:01 pm.")) << t.screen();

    play(t, "LOAD");
    std::string before = type_line(t, "2");
    EXPECT_TRUE(t.wait_for("Game Restored From Area 2")) << t.screen();
    std::string room = await_question(t, before);
    EXPECT_NE(room.find("You are in the Waiting Room."), std::string::npos) << room;
    EXPECT_NE(room.find("  Smoldering Ashes\n"), std::string::npos) << room;  // the name stays
    EXPECT_EQ(room.find("  Beer\n"), std::string::npos) << room;              // back in the bucket

    // The minute comes from the file, the hour does not; LOAD costs a minute.
    EXPECT_NE(play(t, "TIME").find("The time is now 9:23 pm."), std::string::npos) << t.screen();
    std::string carried = play(t, "I");
    EXPECT_NE(carried.find("You are carrying:\n  Watch\n  Beer\n  Bucket\n"), std::string::npos) << carried;
    // The fire stays out.
    EXPECT_NE(play(t, "GO FIREPLACE").find("You are in the Brick Fireplace."), std::string::npos) << t.screen();

    // The carried count stays at two while three things are carried, so an
    // eighth one can be taken.
    for (std::string_view step : steps("GET TORCH; S; GET WINE; GET CHEESE; E; E; GET MAGAZINE; E")) {
        SCOPED_TRACE(step);
        ASSERT_EQ(play(t, step).find("You can't carry any more."), std::string::npos);
    }
    std::string eighth = play(t, "GET SWITCHBLADE");
    EXPECT_NE(eighth.find("You got the Switchblade."), std::string::npos) << eighth;
    EXPECT_EQ(eighth.find("You can't carry any more."), std::string::npos) << eighth;
}

// An empty area is no failure: its message, then the game goes on. The
// area question repeats until it gets 1 to 5.
TEST(Saves, EmptyAreaGoesOn) {
    e2e::Tmux t;
    Bbs bbs(t);
    ASSERT_NO_FATAL_FAILURE(bbs.start());
    play(t, "GET WATCH");
    play(t, "LOAD");
    std::string again = play(t, "X");
    EXPECT_TRUE(last_written_row(again).ends_with("Enter Game Storage Area [1-5]@ :")) << again;
    std::string before = type_line(t, "4");
    EXPECT_TRUE(t.wait_for("[ Sorry! No Game Stored In Area 4 ]")) << t.screen();
    std::string room = await_question(t, before);
    EXPECT_NE(room.find("You are in the Front Room."), std::string::npos) << room;
    EXPECT_NE(play(t, "TIME").find("The time is now 8:03 pm."), std::string::npos) << t.screen();
    EXPECT_FALSE(e2e::read_text(bbs.area(4)));
}

// A saved file the game did not write ends the run through the error
// trap, under the name of the routine that asked for the area; the file
// itself is left as it was.
// A damaged save is logged and boxed for the sysop; the caller is told in
// one line and plays on with the game he had.
TEST(Saves, DamagedFileIsLoggedAndTheGameGoesOn) {
    // 19 room names, then the numbers: 25 places, 114 exits.
    std::string names, numbers;
    for (int i = 0; i < 19; ++i) names += "Front Room\r\n";
    for (int i = 0; i < 138; ++i) numbers += "0\r\n";
    struct {
        const char* what;
        std::string text;
    } cases[] = {{"ends after the room names", names},
                 {"a place that is no number", names + "abc\r\n" + numbers + "1,0,1\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::Tmux t;
        Bbs bbs(t);
        ::mkdir(bbs.game_dir.c_str(), 0755);
        write_file(bbs.area(1), c.text);
        ASSERT_NO_FATAL_FAILURE(bbs.start());
        play(t, "LOAD");
        const std::string before = type_line(t, "1");
        // The box stands for a few seconds over the line the caller reads.
        EXPECT_TRUE(t.wait_for("An Error Has Occured In Module")) << t.screen();
        std::string after = await_question(t, before);
        EXPECT_NE(after.find("You are in the Front Room."), std::string::npos) << after;
        auto log = t.file("ERROR.LOG");
        expect_one_record(log, "UserDirName");
        // An unreadable number is a type mismatch or, for a short file,
        // input past its end.
        if (log) {
            EXPECT_TRUE(log->find(" error 13 (Type mismatch)") != std::string::npos ||
                        log->find(" error 62 (Input past end of file)") != std::string::npos)
                << *log;
        }
        EXPECT_FALSE(e2e::read_text(bbs.home + "/ERROR.LOG"));
        EXPECT_EQ(e2e::read_text(bbs.area(1)), c.text);
        after = answer(t, "E");
        EXPECT_NE(after.find("You are in the Bathroom."), std::string::npos) << after;
    }
}

// A save that cannot be written (here a directory stands where the file
// goes, which no user, root included, can rename over): the caller is
// told so and plays on, and the sysop has the record.
TEST(Saves, UnwritableSaveCostsOnlyTheSave) {
    e2e::Tmux t;
    Bbs bbs(t);
    ::mkdir(bbs.game_dir.c_str(), 0755);
    ::mkdir(bbs.area(3).c_str(), 0755);
    write_file(bbs.area(3) + "/in-the-way", "x");
    ASSERT_NO_FATAL_FAILURE(bbs.start());
    play(t, "SAVE");
    std::string after = answer(t, "3");
    EXPECT_NE(after.find("[ Sorry! The Game Could Not Be Saved In Area 3 ]"), std::string::npos) << after;
    expect_one_record(t.file("ERROR.LOG"), "UserDirName");
    EXPECT_EQ(e2e::read_text(bbs.area(3) + "/in-the-way"), "x");
    after = answer(t, "E");
    EXPECT_NE(after.find("You are in the Bathroom."), std::string::npos) << after;
}

// The game's directory is made once a run, before the first game; a plain
// file of that name in the way ends the run through the error trap.
TEST(Saves, UncreatableGameDirectoryEndsInTheErrorLog) {
    e2e::Tmux t;
    Bbs bbs(t);
    write_file(bbs.game_dir, "not a directory\r\n");
    ASSERT_TRUE(t.start({.env = {{"KESTREL", bbs.home + "/KESTREL.INI"}}, .args = "LOCAL FX=OFF"}));
    expect_error_trap(t);
    auto log = t.file("ERROR.LOG");
    expect_one_record(log, "");
    // The record names what it failed on, so the sysop can mend it.
    if (log) {
        EXPECT_NE(log->find(" error 58 (File already exists)"), std::string::npos) << *log;
        EXPECT_NE(log->find("\n\rWhat failed: make directory " + bbs.game_dir), std::string::npos) << *log;
    }
    EXPECT_EQ(e2e::read_text(bbs.game_dir), "not a directory\r\n");
}

// The same caller on two nodes saves the same area forty times, typed
// ahead so that the two doors save side by side: both go on, nothing
// reaches ERROR.LOG, and the file is one of the two saves, whole, with
// nothing left beside it.
TEST(Saves, TwoDoorsSavingAtOnceBothGoOn) {
    e2e::Tmux a, b;
    Bbs bbs(a);
    ASSERT_NO_FATAL_FAILURE(bbs.start_on(a));
    ASSERT_NO_FATAL_FAILURE(bbs.start_on(b, 2));
    play(b, "W");  // b saves the Waiting Room, a the Front Room
    // Each door is given its saves typed ahead, so the two run side by side.
    constexpr int kSaves = 40;
    std::string keys;
    for (int i = 0; i < kSaves; ++i) keys += "SAVE\r1\r";
    keys += "I\r";
    a.send_bytes(keys);
    b.send_bytes(keys);
    for (e2e::Tmux* t : {&a, &b}) {
        EXPECT_TRUE(t->wait_for("You are carrying:", 30000)) << t->screen();
        std::string screen = t->screen();
        EXPECT_EQ(screen.find("An Error Has Occured"), std::string::npos) << screen;
    }
    auto saved = e2e::read_text(bbs.area(1));
    ASSERT_TRUE(saved);
    EXPECT_EQ(std::count(saved->begin(), saved->end(), '\n'), 159);
    EXPECT_TRUE(saved->starts_with("Front Room\r\nWaiting Room\r\n")) << *saved;
    EXPECT_TRUE(saved->ends_with("\r\n1,0,1\r\n") || saved->ends_with("\r\n2,1,2\r\n")) << *saved;
    EXPECT_EQ(sh("ls -A " + quote(bbs.game_dir)).output, "ANNA_LEE.SA1\n");
    EXPECT_FALSE(a.file("ERROR.LOG"));
    EXPECT_FALSE(b.file("ERROR.LOG"));
    EXPECT_FALSE(e2e::read_text(bbs.home + "/ERROR.LOG"));
}

// A record that cannot be written (ERROR.LOG on a full disk) is not lost
// without a word: after the run the sysop's terminal says so, and what
// the record would have said.
TEST(Saves, UnwritableErrorLogIsToldOnTheTerminal) {
    e2e::Tmux t;
    Bbs bbs(t);
    ::mkdir(bbs.game_dir.c_str(), 0755);
    write_file(bbs.area(1), "Front Room\r\n");
    // Neither in the current directory nor beside KESTREL.INI.
    ASSERT_EQ(::symlink("/dev/full", (t.dir() + "/ERROR.LOG").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/full", (bbs.home + "/ERROR.LOG").c_str()), 0);
    ASSERT_NO_FATAL_FAILURE(bbs.start());
    play(t, "LOAD");
    await_question(t, type_line(t, "1"));
    // The call goes on; the sysop's terminal has the note after it.
    t.send_keys({"F8"});
    EXPECT_EQ(t.exit_code(), 0);
    ASSERT_TRUE(t.wait_for("DONE>")) << t.screen();
    // The lines are longer than the terminal's rows: they are compared
    // without the row breaks and blanks.
    auto squeezed = [](std::string text) {
        std::erase_if(text, [](char c) { return c == '\n' || c == ' '; });
        return text;
    };
    const std::string screen = squeezed(t.screen());
    for (const std::string& told :
         {"ERROR.LOG could not be written: error 61 (Disk full), append " + bbs.home +
              "/ERROR.LOG: No space left on device",
          std::string("Not recorded: The Plumhall reports Kestrel run-time error 62 (Input past end of file) in "
                      "UserDirName")})
        EXPECT_NE(screen.find(squeezed(told)), std::string::npos) << told << "\n" << t.screen();
}

// A board that starts its doors where they cannot write (ENiGMA½ in the
// program's own directory): the record goes beside KESTREL.INI.
TEST(Saves, ErrorLogGoesBesideKestrelIniWhereTheDirectoryIsNotWritable) {
    e2e::Tmux t;
    Bbs bbs(t);
    ::mkdir(bbs.game_dir.c_str(), 0755);
    write_file(bbs.area(1), "Front Room\r\n");
    ASSERT_EQ(::symlink("/dev/full", (t.dir() + "/ERROR.LOG").c_str()), 0);
    ASSERT_NO_FATAL_FAILURE(bbs.start());
    play(t, "LOAD");
    await_question(t, type_line(t, "1"));
    expect_one_record(e2e::read_text(bbs.home + "/ERROR.LOG"), "UserDirName");
    t.send_keys({"F8"});
    EXPECT_EQ(t.exit_code(), 0);
}
