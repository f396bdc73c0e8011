// Asking the caller's terminal.
#include <gtest/gtest.h>

#include "door/config.h"
#include "fake/door_fixture.h"

using namespace door;

TEST(Detect, TellsTheTerminalByItsAnswers) {
    // The RIP query and the cursor request leave together, each erased for
    // a terminal that prints it; on an AUTO node the charset question ("a"
    // with two dots, then the cursor request) follows them. Answers that
    // come at once end the wait at once; a terminal that answers nothing
    // waits two seconds for the RIP query and, when the drop file gave no
    // colour, two more for the cursor request. Any answer to the RIP query
    // counts as RIP in use; keys the caller types meanwhile do not.
    const std::string both_queries = "\r\n\x1b[!\b \b\b \b\b \b\x1b[6n\b \b\b \b\b \b";
    const std::string charset_asked = "\r\x1b[K\xC3\xA4\x1b[6n\r  \r";
    const std::string charset_unanswered = "\r\x1b[K\xC3\xA4\x1b[6n\r         \r";
    const std::string cpr = "\x1b[24;80R";
    const std::string rip = "RIPSCRIP015400";
    using platform::Charset;
    struct {
        std::string_view terminal;
        bool auto_charset;     // the node's CHARSET=AUTO
        int16_t graph_before;  // 1: the drop file said ANSI
        std::string answer;    // what the terminal sends
        int64_t answer_ms;     // and when
        std::string rip;
        int16_t graph;
        Charset charset;
        int64_t took_ms;
    } cases[] = {
        {"ANSI", false, 0, cpr, 30, "", 1, Charset::kCp437, 30},
        {"ANSI, ANSI drop file", false, 1, cpr, 30, "", 1, Charset::kCp437, 30},
        {"ANSI, late", false, 0, cpr, 2500, "", 1, Charset::kCp437, 2500},
        {"RIP, then the report", false, 0, rip + cpr, 30, rip, 1, Charset::kCp437, 30},
        {"RIP with a CR, then the report", false, 1, rip + "\r" + cpr, 30, rip + "\r", 1, Charset::kCp437, 30},
        // Decided at once; the report it does not send is given a moment.
        {"RIP only", false, 0, rip, 30, rip, 1, Charset::kCp437, 130},
        {"RIP only, ANSI drop file", false, 1, rip + "\r", 30, rip + "\r", 1, Charset::kCp437, 130},
        // Half an answer is not one: the wait runs its time.
        {"half a RIP version", false, 0, "RIPSCRIP01", 300, "RIPSCRIP01", 1, Charset::kCp437, 2010},
        {"half a cursor report", false, 0, "\x1b[24;8", 30, "", 1, Charset::kCp437, 2040},
        {"other answer, then the report", false, 0, "0\r" + cpr, 30, "0\r", 1, Charset::kCp437, 30},
        {"other answer only", false, 0, "0\r", 100, "0\r", 0, Charset::kCp437, 2110},
        {"silent", false, 0, "", 0, "", 0, Charset::kCp437, 4020},
        {"silent, ANSI drop file", false, 1, "", 0, "", 1, Charset::kCp437, 2010},
        {"a key before the report", false, 0, "x" + cpr, 30, "", 1, Charset::kCp437, 30},
        {"Enter before the report", false, 1, "\r" + cpr, 30, "", 1, Charset::kCp437, 30},
        {"a key, silent", false, 0, "x", 500, "", 0, Charset::kCp437, 4020},
        {"a key, silent, ANSI drop file", false, 1, "x", 500, "", 1, Charset::kCp437, 2010},
        // The charset's report is the second: column 2 is a UTF-8 terminal,
        // 3 one that took the two bytes as two characters.
        {"AUTO, UTF-8", true, 0, cpr + "\x1b[7;2R", 30, "", 1, Charset::kUtf8, 30},
        {"AUTO, UTF-8, ANSI drop file", true, 1, cpr + "\x1b[7;2R", 30, "", 1, Charset::kUtf8, 30},
        {"AUTO, single-byte", true, 0, cpr + "\x1b[7;3R", 30, "", 1, Charset::kCp437, 30},
        {"AUTO, a report of another column", true, 0, cpr + "\x1b[7;12R", 30, "", 1, Charset::kCp437, 30},
        {"AUTO, a key before the reports", true, 0, "x" + cpr + "\x1b[7;2R", 30, "", 1, Charset::kUtf8, 30},
        // The charset's report has the cursor request's two seconds.
        {"AUTO, no charset report", true, 0, cpr, 30, "", 1, Charset::kCp437, 2040},
        // A RIP terminal gets code page 437, whatever its column.
        {"AUTO, RIP", true, 0, rip + cpr + "\x1b[7;2R", 30, rip, 1, Charset::kCp437, 30},
        {"AUTO, RIP only", true, 0, rip, 30, rip, 1, Charset::kCp437, 130},
        {"AUTO, silent", true, 0, "", 0, "", 0, Charset::kCp437, 4020},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.terminal);
        fake::fresh_door(true);
        Config.LineCharset = c.auto_charset ? NodeCharset::kAuto : NodeCharset::kCp437;
        Door.GraphMode = c.graph_before;
        terminal::scr_write("ab");
        if (!c.answer.empty()) fake::caller_type(c.answer, c.answer_ms);
        int64_t start = fake::now_ms();
        DETECT();
        EXPECT_EQ(Door.RipActive, c.rip);
        EXPECT_EQ(Door.GraphMode, c.graph);
        EXPECT_EQ(fake::line_charset(), c.charset);
        const bool charset_answered = c.answer.find("R\x1b[7;") != std::string::npos;
        EXPECT_EQ(fake::sent(), both_queries + (!c.auto_charset    ? ""
                                                : charset_answered ? charset_asked
                                                                   : charset_unanswered));
        EXPECT_NEAR(static_cast<double>(fake::now_ms() - start), static_cast<double>(c.took_ms), 20);
        EXPECT_EQ(fake::row(1), "");
    }
    Config = {};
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
