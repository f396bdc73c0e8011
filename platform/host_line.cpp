// A line as a terminal or a pipe is one: read() and write() on its
// descriptors, and a hang-up that poll() shows.
#include "platform/host_line.h"

#include <poll.h>
#include <unistd.h>

namespace platform {

const short kHangUp = POLLHUP | POLLERR | POLLNVAL;

ssize_t LineKind::write(const char* data, size_t n) { return ::write(out_, data, n); }

ssize_t LineKind::read(unsigned char* data, size_t n) { return ::read(in_, data, n); }

bool LineKind::hung_up(short in_events, short out_events) const {
    // Bytes still to read come first; their end shows the loss.
    return ((in_events & kHangUp) != 0 && (in_events & POLLIN) == 0) || (out_events & kHangUp) != 0;
}

bool LineKind::hung_up_while_full(short revents) const { return (revents & (POLLERR | POLLNVAL)) != 0; }

bool LineKind::carrier_gone() const {
    pollfd p{in_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & kHangUp) && !(p.revents & POLLIN);
}

}  // namespace platform
