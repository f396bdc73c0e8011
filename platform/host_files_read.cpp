// The host's files, read: a configured name found whatever the case of its
// file, a file tried for opening, and a whole text file read within its
// bound, through the wrapped system calls of host_posix.h.
#include <fcntl.h>
#include <strings.h>

#include <cerrno>
#include <string>

#include "platform/files.h"
#include "platform/host_posix.h"

namespace platform {

std::string dir_part(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string find_file(std::string_view configured) {
    std::string path = host_path(configured);
    struct stat st {};
    if (path.empty() || posix::stat(path.c_str(), &st) == 0) return path;
    auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return path;
    std::string dir = dir_part(path);
    DIR* d = posix::opendir(dir.c_str());
    if (d == nullptr) return path;
    std::string found = path;
    while (dirent* e = posix::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + e->d_name;
            break;
        }
    }
    posix::closedir(d);
    return found;
}

bool can_open(std::string_view path) {
    if (path.empty()) return false;
    std::string p = host_path(path);
    int fd = posix::open(p.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool regular = posix::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    posix::close(fd);
    return regular;
}

std::optional<std::string> read_file(std::string_view path, int* error) {
    auto refused = [error](int err) -> std::optional<std::string> {
        if (error != nullptr) *error = err;
        return std::nullopt;
    };
    if (path.empty()) return refused(ENOENT);
    std::string p = host_path(path);
    // Without O_NONBLOCK the open of a FIFO waits for a writer that may
    // never come; what is opened is then told apart by its descriptor, not
    // by its name, so nothing can be swapped in between.
    int fd = posix::open(p.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refused(errno);
    struct stat st {};
    int err = 0;
    if (posix::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = EINVAL;  // a FIFO, a device, a directory, a socket
    else if (st.st_size > static_cast<off_t>(kTextFileMax))
        err = EFBIG;
    std::string data;
    char buf[65536];
    while (err == 0) {
        // One byte past the bound is asked for, so a file that grew while
        // it is read is told from one that is exactly at the bound.
        size_t room = kTextFileMax + 1 - data.size();
        ssize_t n = posix::read(fd, buf, room < sizeof buf ? room : sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
        } else if (n == 0) {
            break;
        } else {
            data.append(buf, static_cast<size_t>(n));
            if (data.size() > kTextFileMax) err = EFBIG;
        }
    }
    posix::close(fd);
    if (err != 0) return refused(err);
    if (error != nullptr) *error = 0;
    return data;
}

}  // namespace platform
