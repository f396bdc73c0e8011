#include "door/numbers.h"

#include <gtest/gtest.h>

using namespace door;

TEST(Numbers, TextToNumber) {
    struct {
        std::string_view text;
        int16_t value;
    } cases[] = {{"  45 mins", 45},
                 {"abc", 0},
                 {"2.5", 2},
                 {"3.5", 4},
                 {"-3", -3},
                 {"", 0},
                 {"57600 BAUD", 32767},
                 {"1E3", 1000},
                 {"2E", 2},
                 {"99999999999", 32767},
                 {"-99999999", -32768},
                 {".5", 0},
                 {"1.5x", 2},
                 {"\t7", 0}};
    for (auto [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(text_number(text), value);
    }
    EXPECT_EQ(text_number32("57600 BAUD,N,8,1"), 57600);
    EXPECT_EQ(text_number32("1e400"), INT32_MAX);
}

TEST(Numbers, NumberToText) {
    EXPECT_EQ(num_text(45), " 45");
    EXPECT_EQ(num_text(0), " 0");
    EXPECT_EQ(num_text(-3), "-3");
    EXPECT_EQ(num_bare(45), "45");
    EXPECT_EQ(round_half_even(7.5), 8);
    EXPECT_EQ(round_half_even(8.5), 8);
    EXPECT_EQ(round_half_even(-0.5), 0);
    EXPECT_EQ(hex_number("3F8"), 0x3F8);
    EXPECT_EQ(hex_number("2f8 "), 0x2F8);
    EXPECT_EQ(hex_number(""), 0);
    EXPECT_EQ(upper("abc Z1"), "ABC Z1");
}
