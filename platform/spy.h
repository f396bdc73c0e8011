// The sysop's spy: the local screen of a running door offered on a
// Unix-domain socket, one a node, so that the sysop can watch and step in
// from any terminal of the host. The door side lives here; the protocol is
// in terminal/spy_protocol.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/cp437.h"
#include "terminal/spy_protocol.h"

namespace platform {

using terminal::SpyStatus;

// The door's answers to what the spy side asks of it.
struct SpyHooks {
    SpyStatus (*status)() = nullptr;
    // A line for the sysop's log (a spy refused, the socket not offered).
    void (*log)(std::string_view message) = nullptr;
};

// Offers the local screen of node on a socket in dir, making dir (mode
// 0700) when it is not there. Empty when it is offered, else why not; the
// door goes on without a spy either way.
std::string spy_listen(const std::string& dir, int node, SpyHooks hooks);

// Why the door would refuse dir as its spy directory (another user's, a
// link, open to others), without making it: empty when it is fit or not
// there yet.
std::string spy_dir_unfit(const std::string& dir);

// How the call ended, in a line: told to every spy as the door ends.
void spy_farewell(std::string_view why);

// The spy's side. It trusts only what its own user made, or the user that
// owns the directory of the door's KESTREL.INI (ini_path): the board's,
// whose doors root may watch. A spy directory or socket of anyone else, or
// one that others may write to, and a door (the socket's peer) of anyone
// else, are refused with their owner's name.
//
// Prints the nodes whose doors offer their screen in dir (node, caller,
// minutes left, idle time); the program's exit code.
int spy_list(const std::string& dir, const std::string& ini_path);
// Shows node's local screen on this terminal and sends the sysop's keys
// to its door until Ctrl-] or the call's end; the program's exit code.
int spy_attach(const std::string& dir, int node, const std::string& ini_path);
// The key that gives the terminal back: Ctrl-].
constexpr unsigned char kSpyDetachKey = 0x1d;

// The socket's path for a node in a directory.
std::string spy_socket_path(const std::string& dir, int node);

}  // namespace platform
