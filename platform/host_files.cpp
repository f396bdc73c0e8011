// The host's files: reading, replacing and appending them, through the
// wrapped system calls of host_posix.h.
#include <fcntl.h>
#include <strings.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/host_posix.h"
#include "platform/run_error.h"

namespace platform {

namespace {

// Writes all of data; false with errno set when a write fails.
bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = posix::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The system's own words for a failure, for a message that a sysop reads.
std::string because(int err) { return std::string(": ") + std::strerror(err); }

std::string dir_part(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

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

bool dir_exists(std::string_view path) {
    if (path.empty()) return false;
    struct stat st {};
    std::string p = host_path(path);
    return posix::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void make_dir(std::string_view path) {
    std::string p = host_path(path);
    if (posix::mkdir(p.c_str(), 0777) != 0) {
        // A missing parent is a missing path, not a missing file.
        if (errno == ENOENT) throw RunError(kPathNotFound, "make directory " + p);
        throw_errno(errno, "make directory " + p);
    }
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

namespace {

// The temporary file of the replace_file under way, for the signal
// handlers: the path is in place before the file is made and is dropped
// only after the rename, so a signal at any moment between leaves nothing.
char temp_in_use[4096];
volatile sig_atomic_t temp_armed = 0;

// Signals are held while the path is armed and the file made: a handler
// that ran after the path was set but before our own file existed would
// remove the file of another process that happened to hold that name.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        ::sigfillset(&all);
        posix::sigprocmask(SIG_BLOCK, &all, &was_);
    }
    ~SignalsHeld() { posix::sigprocmask(SIG_SETMASK, &was_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t was_;
};

void disarm_temp() {
    temp_armed = 0;
    temp_in_use[0] = '\0';
}

// Makes a new file beside path that no other process writes: the process
// id and a count of this process's own files name it, and O_EXCL skips a
// name that is taken (left by a killed door, or held by a door in another
// process namespace). Arms it for the signal handlers.
int create_temp(const std::string& path, std::string& temp) {
    static unsigned serial = 0;
    for (int tries = 0; tries < 100; ++tries) {
        temp = path + "." + std::to_string(posix::getpid()) + "-" + std::to_string(serial++) + ".new";
        if (temp.size() >= sizeof temp_in_use) throw_errno(ENAMETOOLONG, "create " + temp);
        SignalsHeld held;
        temp.copy(temp_in_use, temp.size());
        temp_in_use[temp.size()] = '\0';
        int fd = posix::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temp_armed = 1;
            return fd;
        }
        int err = errno;
        disarm_temp();
        if (err != EEXIST) throw_errno(err, "create " + temp + because(err));
    }
    throw_errno(EEXIST, "create " + temp);
}

// The temporary file goes with a failure; the failure's own errno is kept.
[[noreturn]] void drop_temp(const std::string& temp, int err, const std::string& what) {
    posix::unlink(temp.c_str());
    disarm_temp();
    throw_errno(err, what + " " + temp + because(err));
}

}  // namespace

void replace_file(std::string_view path, std::string_view data) {
    std::string p = host_path(path);
    std::string temp;
    int fd = create_temp(p, temp);
    if (!write_all(fd, data) || posix::fsync(fd) != 0) {
        int err = errno;
        posix::close(fd);
        drop_temp(temp, err, "write");
    }
    if (posix::close(fd) != 0) {
        int err = errno;
        drop_temp(temp, err, "close");
    }
    // Two doors saving the same file at once each rename a whole file of
    // their own over it: the later one wins, neither fails.
    if (posix::rename(temp.c_str(), p.c_str()) != 0) {
        int err = errno;
        drop_temp(temp, err, "rename");
    }
    disarm_temp();
}

void append_file(std::string_view path, std::string_view data) {
    std::string p = host_path(path);
    int fd = posix::open(p.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY, 0666);
    if (fd < 0) {
        int err = errno;
        throw_errno(err, "open " + p + because(err));
    }
    // One write: with O_APPEND the record lands whole at the end.
    bool ok = write_all(fd, data);
    int err = errno;
    posix::close(fd);
    if (!ok) throw_errno(err, "append " + p + because(err));
}

void append_record(std::string_view path, std::string_view data) {
    std::string p = host_path(path);
    int fd = posix::open(p.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        int err = errno;
        throw_errno(err, "open " + p + because(err));
    }
    ssize_t n;
    do n = posix::write(fd, data.data(), data.size());
    while (n < 0 && errno == EINTR);
    int err = n < 0 ? errno : ENOSPC;  // a short write: the disk is full
    posix::close(fd);
    if (n != static_cast<ssize_t>(data.size())) throw_errno(err, "append " + p + because(err));
}

void file_signal_cleanup() {
    // Only unlink: the path was written whole before it was armed.
    if (temp_armed != 0) posix::unlink(temp_in_use);
}

}  // namespace platform
