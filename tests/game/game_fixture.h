// A game under test: Anna Lee in a new game, typing as the game asks.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fake/door_fixture.h"
#include "game/gamerec.h"
#include "game/parser.h"
#include "game/world.h"

namespace gametest {

// The prompt as a caller without colour sees it, with 45 minutes left.
inline const std::string kPrompt = "\r\n[45 mins]  What do you want to do? ";

// A caller on the line, so that every byte the game sends can be read back.
inline void fresh_game(int16_t graph = 0) {
    fake::fresh_door(true);
    door::Door.FirstName = "Anna";
    door::Door.LastName = "Lee";
    door::Door.TimeLeft = 45;
    door::Door.GraphMode = graph;
    game::WORLDSET();
}

// The same on the sysop's own screen: a local run, read back from the screen.
inline void fresh_local_game(int16_t graph = 0) {
    fake::fresh_door(false);
    door::Door.FirstName = "Anna";
    door::Door.LastName = "Lee";
    door::Door.TimeLeft = 45;
    door::Door.GraphMode = graph;
    game::WORLDSET();
}

// Each line is typed, with Enter, a moment after the one before: the input
// routine throws away whatever a caller typed before it asked.
inline void caller_lines(const std::vector<std::string>& lines) {
    int64_t at = 10;
    for (const std::string& line : lines) {
        fake::caller_type(line + "\r", at);
        at += 10;
    }
}

// One command at the prompt, with the answers to its questions and pauses.
// The bytes sent start afresh with the prompt.
inline game::Next command(std::string_view line, const std::vector<std::string_view>& answers = {}) {
    fake::sent().clear();
    fake::caller_type(std::string(line) + "\r", 10);
    int64_t at = 20;
    for (std::string_view answer : answers) {
        fake::caller_type(std::string(answer) + "\r", at);
        at += 10;
    }
    return game::PROMPT();
}

// What the game answered: the bytes after the echo of the command line.
inline std::string reply() {
    const std::string& sent = fake::sent();
    size_t asked = sent.find("do? ");
    size_t end = asked == std::string::npos ? asked : sent.find("\r\n", asked);
    if (end == std::string::npos) return "<no command was read>";
    return sent.substr(end + 2);
}

// A directory of the test's own for the game's files.
inline std::string temp_dir(const char* name) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(tmpl.data()) == nullptr) return {};
    return tmpl;
}

}  // namespace gametest
