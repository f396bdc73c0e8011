// Asking the caller's terminal.
#include <gtest/gtest.h>

#include "door/config.h"
#include "fake/door_fixture.h"

using namespace door;

TEST(Detect, TellsTheTerminalByItsAnswer) {
    // The RIP query, then (unless RIP or the drop file gave colour) the ANSI
    // cursor request; each is erased on the local screen and waits two
    // seconds, less when a whole answer comes. Any answer to the first query
    // counts as RIP in use.
    const std::string rip_query = "\r\n\x1b[!\b \b\b \b\b \b";
    const std::string both_queries = rip_query + "\x1b[6n\b \b\b \b\b \b";
    struct {
        std::string_view terminal;
        std::string answer;  // what the terminal sends, and when
        int64_t answer_ms;
        int16_t graph_before;  // 1: the drop file said ANSI
        std::string rip;
        int16_t graph;
        std::string sent;
        int64_t took_ms;
    } cases[] = {
        {"RIP", "RIPSCRIP015400\r", 300, 0, "RIPSCRIP015400\r", 1, rip_query, 300},
        // A whole answer ends the wait as it comes, with or without a CR.
        {"RIP without a CR", "RIPSCRIP015400", 300, 0, "RIPSCRIP015400", 1, rip_query, 300},
        {"ANSI", "\x1b[24;80R", 2500, 0, "", 1, both_queries, 2500},
        // Half an answer is not one: the wait runs its time.
        {"half a RIP version", "RIPSCRIP01", 300, 0, "RIPSCRIP01", 1, rip_query, 2000},
        {"half a cursor report", "\x1b[24;8", 2500, 0, "", 1, both_queries, 4000},
        {"plain", "", 0, 0, "", 0, both_queries, 4000},
        {"other answer", "0\r", 100, 0, "0\r", 0, both_queries, 2100},
        {"ANSI from the drop file", "", 0, 1, "", 1, rip_query, 2000},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.terminal);
        fake::fresh_door(true);
        Door.GraphMode = c.graph_before;
        terminal::scr_write("ab");
        if (!c.answer.empty()) fake::caller_type(c.answer, c.answer_ms);
        int64_t start = fake::now_ms();
        DETECT();
        EXPECT_EQ(Door.RipActive, c.rip);
        EXPECT_EQ(Door.GraphMode, c.graph);
        EXPECT_EQ(fake::sent(), c.sent);
        EXPECT_NEAR(static_cast<double>(fake::now_ms() - start), static_cast<double>(c.took_ms), 100);
        EXPECT_EQ(fake::row(1), "");
    }
}

TEST(Detect, AHangUpEndsTheWaitAndAFloodIsBounded) {
    fake::fresh_door(true);
    fake::drop_carrier(500);
    DETECT();
    EXPECT_LT(fake::now_ms() - 1'000'000, 1000);  // not the four seconds of a silent terminal
    EXPECT_EQ(Door.GraphMode, 0);

    fake::fresh_door(true);
    std::string flood;
    for (int i = 0; i < 30000; ++i) flood += "RIP";
    fake::caller_type(flood, 100);
    DETECT();
    EXPECT_LE(Door.RipActive.size(), 80u);
    EXPECT_EQ(Door.GraphMode, 1);  // "RIP" is in it
}

TEST(Detect, AutoAsksTheTerminalsCharset) {
    // Once the terminal is known to speak ANSI, "a" with two dots (two
    // bytes of UTF-8) is written at the line's start and the cursor asked
    // for: column 2 is a UTF-8 terminal, 3 one that took two characters.
    // The question shares the cursor request's two seconds, and is blanked.
    const std::string rip_query = "\r\n\x1b[!\b \b\b \b\b \b";
    const std::string cursor_query = "\x1b[6n\b \b\b \b\b \b";
    const std::string charset_query = "\r\x1b[K\xC3\xA4\x1b[6n\r  \r";
    struct {
        std::string_view terminal;
        int16_t graph_before;  // 1: the drop file said ANSI
        std::string second;    // the answer to the question, at 2500 ms
        platform::Charset charset;
        std::string sent;
        int64_t took_ms;
    } cases[] = {
        {"UTF-8", 0, "\x1b[7;2R", platform::Charset::kUtf8, rip_query + cursor_query + charset_query, 2500},
        {"single-byte", 0, "\x1b[7;3R", platform::Charset::kCp437, rip_query + cursor_query + charset_query, 2500},
        {"never answers", 0, "", platform::Charset::kCp437, rip_query + cursor_query + charset_query, 4000},
        {"a report of another column", 0, "\x1b[7;12R", platform::Charset::kCp437,
         rip_query + cursor_query + charset_query, 2500},
        // The drop file said ANSI: no cursor request, the question has its wait.
        {"ANSI from the drop file", 1, "\x1b[7;2R", platform::Charset::kUtf8, rip_query + charset_query, 2500},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.terminal);
        fake::fresh_door(true);
        Config.LineCharset = NodeCharset::kAuto;
        Door.GraphMode = c.graph_before;
        if (c.graph_before == 0) fake::caller_type("\x1b[24;80R", 2300);
        if (!c.second.empty()) fake::caller_type(c.second, 2500);
        int64_t start = fake::now_ms();
        DETECT();
        EXPECT_EQ(Door.GraphMode, 1);
        EXPECT_EQ(fake::line_charset(), c.charset);
        EXPECT_EQ(fake::sent(), c.sent);
        EXPECT_NEAR(static_cast<double>(fake::now_ms() - start), static_cast<double>(c.took_ms), 100);
    }

    // A terminal that does not answer the cursor request is not asked; nor
    // is one with RIP, which gets code page 437 even on a UTF-8 node.
    fake::fresh_door(true);
    DETECT();
    EXPECT_EQ(fake::sent(), rip_query + cursor_query);
    fake::fresh_door(true);
    platform::com_charset(platform::Charset::kUtf8);
    fake::caller_type("RIPSCRIP015400", 300);
    DETECT();
    EXPECT_EQ(fake::line_charset(), platform::Charset::kCp437);
    EXPECT_EQ(fake::sent(), rip_query);
    Config = {};
}
