#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <strings.h>

#include "platform/run_error.h"

namespace platform {

namespace {

int injected_write_errno = 0;

// Writes all of data; false with errno set when a write fails.
bool write_all(int fd, std::string_view data) {
    if (injected_write_errno != 0) {
        errno = injected_write_errno;
        return false;
    }
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string dir_part(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

std::string host_path(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

std::string find_file(std::string_view configured) {
    std::string path = host_path(configured);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) == 0) return path;
    auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return path;
    std::string dir = dir_part(path);
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return path;
    std::string found = path;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

bool can_open(std::string_view path) {
    if (path.empty()) return false;
    std::string p = host_path(path);
    int fd = ::open(p.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool regular = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
    return regular;
}

bool dir_exists(std::string_view path) {
    if (path.empty()) return false;
    struct stat st {};
    std::string p = host_path(path);
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void make_dir(std::string_view path) {
    std::string p = host_path(path);
    if (::mkdir(p.c_str(), 0777) != 0) {
        // A missing parent is a missing path, not a missing file.
        if (errno == ENOENT) throw RunError(kPathNotFound, "make directory " + p);
        throw_errno(errno, "make directory " + p);
    }
}

std::optional<std::string> read_file(std::string_view path, int* error) {
    (void)error;
    if (path.empty()) return std::nullopt;
    std::string p = host_path(path);
    int fd = ::open(p.c_str(), O_RDONLY | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

void replace_file(std::string_view path, std::string_view data) {
    std::string p = host_path(path);
    std::string temp = p + ".new";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0666);
    if (fd < 0) throw_errno(errno, "create " + temp);
    if (!write_all(fd, data) || ::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        throw_errno(err, "write " + temp);
    }
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        throw_errno(err, "close " + temp);
    }
    if (::rename(temp.c_str(), p.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        throw_errno(err, "rename " + temp);
    }
}

void append_file(std::string_view path, std::string_view data) {
    std::string p = host_path(path);
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY, 0666);
    if (fd < 0) throw_errno(errno, "open " + p);
    // One write: with O_APPEND the record lands whole at the end.
    bool ok = write_all(fd, data);
    int err = errno;
    ::close(fd);
    if (!ok) throw_errno(err, "append " + p);
}

void file_signal_cleanup() {}

void fail_writes(int err) { injected_write_errno = err; }

}  // namespace platform
