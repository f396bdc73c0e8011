// An rlogin connection: the one a service engine accepted and handed to
// this run, its client's handshake read and answered, and the node it
// takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The connection systemd's socket activation (Accept=yes: descriptor 3,
// with LISTEN_FDS=1 and LISTEN_PID this process) or inetd (a stream socket
// on standard input) handed to this run; -1, with why, when there is none.
// The door never listens itself: limits, address filters and the log of
// connections are the engine's.
int rlogin_connection(std::string& why);

// The far end of a connected socket as a log says it: "192.0.2.7:1023",
// "[2001:db8::7]:1023", or "a local socket".
std::string peer_address(int fd);

enum class HandshakeRead {
    kComplete,   // the four strings, and not a byte after them
    kTimedOut,   // the client did not finish in time
    kTooLong,    // more than the bound without the fourth string's end
    kClosed,     // the client went away first
    kNotRlogin,  // the first byte is not the handshake's NUL
};

// Reads the client's handshake: a NUL, then three NUL-ended strings,
// within ms and at most max bytes. What the client sends after the
// handshake stays unread for the line.
HandshakeRead read_handshake(int fd, size_t max, int64_t ms, std::string& bytes);

// Sends bytes on the connection within ms; false when they did not all go.
bool rlogin_send(int fd, std::string_view bytes, int64_t ms);

// Takes the lowest node of 1 to nodes that no other run holds, by a lock
// on the file nodeN.lock in dir that the kernel lets go when this process
// ends, however it ends. 0 when every node is busy; -1, with why, when the
// locks cannot be made.
int node_lock_take(const std::string& dir, int nodes, std::string& why);

}  // namespace platform
