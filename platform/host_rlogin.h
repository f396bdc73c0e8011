// The host's side of an rlogin connection, beyond platform/rlogin.h: the
// line it becomes.
#pragma once

#include <memory>

#include "platform/host_line.h"
#include "platform/rlogin.h"

namespace platform {

// The connection as the caller's line: a raw socket (rlogin has no telnet)
// whose client's window-size messages are taken out of what he types.
std::unique_ptr<LineKind> open_rlogin(int fd);

}  // namespace platform
