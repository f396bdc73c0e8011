// The configurations in example/ start the game as shipped: each is
// copied to a scratch directory first and run from there as from the top
// of the source tree, so a run writes nothing into the tree.
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "play.h"
#include "tmux.h"

using namespace e2e;

namespace {

constexpr std::string_view kFirstScreen = "Care For Instructions? (Y/n) :";

// The tree's example/ under dir.
void copy_examples(const std::string& dir) {
    ASSERT_EQ(sh("cp -R " + quote(std::string(PLUMHALL_SOURCE_DIR) + "/example") + " " + quote(dir)).status, 0);
}

struct Example {
    std::string name;
    e2e::Run run;
    // The session log's first line ends with this; empty: the example keeps none.
    std::string started;
};

}  // namespace

TEST(Examples, EachStartsAGame) {
    auto ini = [](const std::string& folder) {
        return e2e::Run{.env = {}, .args = "INI=example/" + folder + "/KESTREL.INI"};
    };
    const std::string stdio = " 60 minutes, STDIO.";
    const Example examples[] = {
        {"quick start", {.env = {{"KESTREL", "example/KESTREL.INI"}}, .args = ""}, ""},
        {"remote", ini("remote"), "node 1 Ada Lovelace: The call starts:" + stdio},
        {"synchronet", ini("synchronet"), "node 1 Ada Lovelace: The call starts:" + stdio},
        {"mystic", ini("mystic"), "node 1 Alan Turing: The call starts:" + stdio},
        {"enigma", ini("enigma"), "node 1 Grace Hopper: The call starts:" + stdio},
        {"talisman", ini("talisman"), "node 1 Edsger Dijkstra: The call starts:" + stdio},
        {"magicka", ini("magicka"), "node 1 Katherine Johnson: The call starts:" + stdio},
        {"wwiv", ini("wwiv"), "node 1 Barbara Liskov: The call starts:" + stdio},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(e.name);
        Tmux t;
        ASSERT_NO_FATAL_FAILURE(copy_examples(t.dir()));
        ASSERT_TRUE(t.start(e.run));
        EXPECT_TRUE(t.wait_for(kFirstScreen)) << t.screen();
        EXPECT_NE(t.screen().find("P L U M H A L L"), std::string::npos) << t.screen();
        if (e.started.empty()) continue;
        const std::string log = t.dir() + "/example/" + e.name + "/session.log";
        std::optional<std::string> text;
        EXPECT_TRUE(wait_until([&] { return (text = read_text(log)) && !text->empty(); }, 5000)) << log;
        if (text) {
            EXPECT_TRUE(text->ends_with(e.started + "\n")) << *text;
        }
    }
}

// The four nodes of one board at once, each its own caller, one session
// log for all of them.
TEST(Examples, FourNodesAtOnce) {
    std::vector<std::unique_ptr<Tmux>> nodes;
    for (int n = 1; n <= 4; ++n) nodes.push_back(std::make_unique<Tmux>());
    const std::string board = nodes[0]->dir();
    ASSERT_NO_FATAL_FAILURE(copy_examples(board));
    for (int n = 1; n <= 4; ++n) {
        Tmux& t = *nodes[static_cast<size_t>(n - 1)];
        // Every node runs in the board's directory, as a BBS starts them.
        if (n > 1) {
            ASSERT_EQ(::symlink((board + "/example").c_str(), (t.dir() + "/example").c_str()), 0);
        }
        ASSERT_TRUE(t.start({.env = {}, .args = "INI=example/multinode/KESTREL.INI NODE=" + std::to_string(n)}));
    }
    const char* callers[] = {"Ada Lovelace", "Alan Turing", "Grace Hopper", "Edsger Dijkstra"};
    std::optional<std::string> log;
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(nodes[static_cast<size_t>(n - 1)]->wait_for(kFirstScreen));
        const std::string line =
            "node " + std::to_string(n) + " " + callers[n - 1] + ": The call starts: 60 minutes, STDIO.\n";
        EXPECT_TRUE(wait_until(
            [&] {
                log = read_text(board + "/example/multinode/session.log");
                return log && log->find(line) != std::string::npos;
            },
            5000))
            << line << (log ? *log : "no log");
    }
}
