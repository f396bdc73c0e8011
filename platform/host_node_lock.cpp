// A node held by this run: a lock on a file of the node, which the kernel
// lets go when the process ends, so a crash never leaves a node taken.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/host_rlogin.h"

namespace platform {

int node_lock_take(const std::string& dir, int nodes, std::string& why) {
    for (int node = 1; node <= nodes; ++node) {
        const std::string path = dir + (dir.ends_with('/') ? "" : "/") + "node" + std::to_string(node) + ".lock";
        // Never through a link; no program the door starts inherits the lock.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kNewFileMode);
        if (fd < 0) {
            why = path + ": " + std::strerror(errno);
            return -1;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return node;  // held until the run ends: never closed
        const int err = errno;
        ::close(fd);
        if (err != EWOULDBLOCK) {
            why = path + ": " + std::strerror(err);
            return -1;
        }
    }
    return 0;
}

}  // namespace platform
