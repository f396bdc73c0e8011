// Playing the door end to end: typing at its questions and reading the
// text window back, as a caller at the sysop's console would.
#pragma once

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tmux.h"

namespace e2e {

// The ends of the lines at which the door waits for the caller.
constexpr std::string_view kQuestions[] = {
    "What do you want to do?", "what?", "to Continue :", "(Y/n) :", "(y/N) :", "[1-5]@ :"};

// Rows 1 to 23, the text window; the status bar is left out.
inline std::string text_window(const std::string& screen) {
    std::string out;
    size_t pos = 0;
    for (int row = 0; row < 23 && pos < screen.size(); ++row) {
        size_t end = screen.find('\n', pos);
        if (end == std::string::npos) end = screen.size();
        out += screen.substr(pos, end - pos) + "\n";
        pos = end + 1;
    }
    return out;
}

inline std::string last_written_row(const std::string& window) {
    size_t end = window.find_last_not_of(" \n");
    if (end == std::string::npos) return "";
    size_t begin = window.rfind('\n', end);
    begin = begin == std::string::npos ? 0 : begin + 1;
    return window.substr(begin, end + 1 - begin);
}

inline bool asks(const std::string& window) {
    std::string row = last_written_row(window);
    return std::any_of(std::begin(kQuestions), std::end(kQuestions),
                       [&](std::string_view q) { return row.ends_with(q); });
}

// Types one line and waits for its echo (in capitals), then presses Enter.
// Returns the text window as it was before Enter.
inline std::string type_line(e2e::Tmux& t, std::string_view line) {
    std::string before = text_window(t.screen());
    if (!line.empty()) {
        std::string echo(line);
        for (char& c : echo) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        t.send_text(line);
        bool echoed = e2e::wait_until(
            [&] {
                before = text_window(t.screen());
                return last_written_row(before).ends_with(echo);
            },
            10000);
        if (!echoed) ADD_FAILURE() << "\"" << line << "\" is not echoed:\n" << before;
    }
    t.send_keys({"Enter"});
    return before;
}

// Waits until the text window has changed from before, has settled and
// ends with a question again; returns it.
inline std::string await_question(e2e::Tmux& t, const std::string& before) {
    std::string seen, last;
    bool asked = e2e::wait_until(
        [&] {
            seen = text_window(t.screen());
            bool settled = seen != before && asks(seen) && seen == last;
            last = seen;
            return settled;
        },
        10000);
    if (!asked) ADD_FAILURE() << "no question after:\n" << before << "\nbut:\n" << seen;
    return seen;
}

inline std::string answer(e2e::Tmux& t, std::string_view line) { return await_question(t, type_line(t, line)); }

// One command as the walk writes it: "HIT FIREPLACE / HAMMER" answers the
// follow-up question with HAMMER. Every pause is passed with Enter. Returns
// the screens at which the door waited, one after another.
inline std::string play(e2e::Tmux& t, std::string_view command) {
    std::string screens;
    size_t slash = command.find(" / ");
    screens += answer(t, command.substr(0, slash));
    if (slash != std::string_view::npos) screens += answer(t, command.substr(slash + 3));
    // A door that keeps showing the pause, or stops answering it, fails the
    // walk rather than holding it: the pauses end at the first that brings
    // no new question, and after kMostPauses in a row.
    constexpr int kMostPauses = 12;
    const bool failed_before = ::testing::Test::HasFailure();
    for (int pauses = 0; last_written_row(screens).ends_with("to Continue :"); ++pauses) {
        if (pauses == kMostPauses) {
            ADD_FAILURE() << "still pausing after " << kMostPauses << " pauses:\n" << screens;
            break;
        }
        screens += answer(t, "");
        if (!failed_before && ::testing::Test::HasFailure()) break;
    }
    return screens;
}

// Commands as a walk is written down: "E; GET BEER / BUCKET; W".
inline std::vector<std::string_view> steps(std::string_view walk) {
    std::vector<std::string_view> out;
    for (size_t end; !walk.empty(); walk = end == std::string_view::npos ? std::string_view() : walk.substr(end + 2)) {
        end = walk.find("; ");
        out.push_back(walk.substr(0, end));
    }
    return out;
}

inline void write_file(const std::string& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The door's screen stays on the terminal after it ends (tmux gives it no
// alternate screen), so a message shown just before a quick end can be read.
inline void keep_screen_after_exit(e2e::Tmux& t) {
    std::ofstream(t.dir() + "/tmux.conf", std::ios::app) << "set -g alternate-screen off\n";
}

// After the run: the exit code, and the terminal exactly as it was before.
inline void expect_given_back(e2e::Tmux& t) {
    EXPECT_EQ(t.exit_code(), 0);
    ASSERT_TRUE(t.wait_for("DONE>"));
    EXPECT_EQ(t.query("#{alternate_on}"), "0");
    EXPECT_EQ(t.query("#{cursor_flag}"), "1");
    auto before = t.file("stty.before");
    auto after = t.file("stty.after");
    ASSERT_TRUE(before && after);
    EXPECT_EQ(*before, *after);
}

}  // namespace e2e
