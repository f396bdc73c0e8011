// The door's side of the sysop's spy, shared by its files: the spies that
// attached to the node's socket, and what they were last sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/spy.h"
#include "terminal/screen.h"
#include "terminal/spy_protocol.h"

namespace platform {

struct Spy {
    int fd = -1;
    int slot = -1;         // its place in what the signal handlers see
    bool greeted = false;  // the greeting and the first screen have gone
    std::string out;       // the message on its way
    size_t sent = 0;       // of out
    bool behind = false;   // the screen changed while out was on its way: the next frame is whole
    bool changes = false;  // it reads changes; else every frame is whole
    terminal::SpyReader in{false};
};

struct Server {
    int listen_fd = -1;
    std::string path;
    int node = 0;
    SpyHooks hooks;
    std::vector<Spy> spies;
    // The screen as it was last taken for the spies: every spy that is not
    // behind has it, or has it on its way.
    terminal::TextScreen sent_screen;
    terminal::SpyStatus sent_status;
    bool sent_any = false;
    int64_t sent_ms = 0;  // when the screen was last taken for the spies
    int64_t read_ms = 0;  // when the spies were last read outside a wait
    int typist = -1;      // the spy that pressed a key last; -1 the local keyboard
    std::string farewell = "The door ended.";
};

extern Server server;

// Lets a spy go: its descriptor closed, its place among the spies given up.
void drop(size_t i);

// Sends the spy's message, waiting at most ms for it to take it; false when
// the spy is gone or did not take it all in time.
bool send_within(Spy& spy, int64_t ms);

}  // namespace platform
