#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "door/door.h"

using namespace door;

TEST(Replacst, ReplacesEveryOccurrenceOnce) {
    struct {
        std::string text, pattern, replacement, result;
        int16_t found, empty;
    } cases[] = {
        {"x~y", "~", "\x1b[0;1;34m", "x\x1b[0;1;34my", -1, 0},
        {"abc", "", "z", "abc", 0, -1},
        {"aaa", "a", "aa", "aaaaaa", -1, 0},
        {"xyz", "q", "r", "xyz", 0, 0},
        {"same", "am", "am", "same", 0, 0},
        {"ab``cd``", "``", "\r\n", "ab\r\ncd\r\n", -1, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.pattern);
        std::string text = c.text;
        int16_t found = 7, empty = 7;
        REPLACST(text, c.pattern, c.replacement, found, empty);
        EXPECT_EQ(text, c.result);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(empty, c.empty);
    }
}

TEST(Namecase, GivesNamesTheirCapitals) {
    struct {
        std::string name, result;
    } cases[] = {
        {"PAT O'MALLEY", "Pat O'Malley"},
        {"ALEX B CARTER III", "Alex B Carter III"},
        {"ALEX IV", "Alex Iv"},
        {"mary-ann 2nd", "Mary-Ann 2nd"},
        {"o'NEIL mc-donald 3RD", "O'Neil Mc-Donald 3rd"},
        {"", ""},
        {"JOHN Q PUBLIC II", "John Q Public II"},
        {"\x80\xFFzed", "\x80\xFFZed"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = c.name;
        NAMECASE(name);
        EXPECT_EQ(name, c.result);
    }
}

TEST(Trimnul, CutsAtNulAndTrims) {
    std::string text("ABC\0DEF", 7);
    EXPECT_EQ(TRIMNUL(text), "ABC");
    EXPECT_EQ(text, "ABC");
    std::string padded = "AB  ";
    EXPECT_EQ(TRIMNUL(padded), "AB");
    EXPECT_EQ(padded, "AB  ");
    std::string leading("\0AB", 3);
    EXPECT_EQ(TRIMNUL(leading), "");
}

TEST(Nofile, TellsWhetherAFileOpens) {
    std::string path = testing::TempDir() + "nofile_probe.txt";
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(NOFILE(path), 0);
    EXPECT_EQ(NOFILE(path + ".missing"), 1);
    EXPECT_EQ(NOFILE(""), 1);
    EXPECT_EQ(NOFILE(testing::TempDir()), 1);  // a directory is no file
    std::remove(path.c_str());
}
