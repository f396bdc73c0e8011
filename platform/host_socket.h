// The host's sockets and inherited descriptors for the caller's line.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The descriptor a board left open for the door ("SOCKET:n", "FD:n"):
// a stream socket when socket is true, else a terminal (a serial port or a
// pseudo-terminal). -1 when it is not open or not of that kind; why is
// then said in why.
int inherited_descriptor(std::string_view number, bool socket, std::string& why);

// A connection made to "host:port" (an IPv6 address in brackets), or -1
// with why.
int connect_to(std::string_view host_port, std::string& why);

}  // namespace platform
