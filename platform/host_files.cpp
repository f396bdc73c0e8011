// The host's files, written: replaced and appended through no other user's
// link, directories made and tried, over the wrapped system calls of
// host_posix.h.
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

}  // namespace

namespace {

// A descriptor that is closed when it goes.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) posix::close(fd_);
    }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) posix::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// As many links as the system itself follows on one path.
constexpr int kLinksMax = 40;

// A walk along a path the door writes: what the failure will say it was
// doing, and the links followed so far.
struct Walk {
    std::string what;
    int links = 0;
};

[[noreturn]] void fail(const Walk& walk, int err) { throw_errno(err, walk.what + because(err)); }

// Where a file lies: the directory that holds it, held open, and its name
// in there. Whatever happens to the path's names afterwards, the file is
// made or renamed in that very directory.
struct Place {
    Fd dir;
    std::string name;
};

// A link the door's own user or root made is the sysop's (a game directory
// on another disk, a log in /var/log) and is followed. Any other user's
// link is refused wherever it lies on the path, so no one else can send
// what the door writes somewhere of their choosing.
std::string link_target(int link, const struct stat& st, const std::string& shown, Walk& walk) {
    if (st.st_uid != posix::geteuid() && st.st_uid != 0)
        throw RunError(kPermissionDenied, walk.what + ": " + shown + " is a link of " +
                                              user_text(static_cast<uint32_t>(st.st_uid)) +
                                              ", and the door follows only its own user's and root's links");
    if (++walk.links > kLinksMax) fail(walk, ELOOP);
    char buf[4096];
    // The link itself, held open: the target read is the one checked.
    ssize_t n = posix::readlinkat(link, "", buf, sizeof buf);
    if (n < 0) fail(walk, errno);
    if (static_cast<size_t>(n) == sizeof buf) fail(walk, ENAMETOOLONG);
    return std::string(buf, static_cast<size_t>(n));
}

// Takes the path one name at a time from a directory held open, so no
// name can be swapped for a link between a look and a step. A link on the
// way is followed only when it is trusted; so is the last name, when
// follow_last is set. A missing last name is a file to be made there.
Place place_of(int at, std::string_view path, bool follow_last, Walk& walk) {
    if (path.empty()) fail(walk, ENOENT);
    const bool absolute = path.starts_with('/');
    std::vector<std::string> parts;
    for (size_t begin = 0; begin <= path.size();) {
        size_t end = std::min(path.find('/', begin), path.size());
        std::string_view part = path.substr(begin, end - begin);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        begin = end + 1;
    }
    int first = absolute ? posix::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)
                         : posix::openat(at, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (first < 0) fail(walk, errno);
    Fd dir(first);
    if (parts.empty()) return {std::move(dir), "."};
    std::string shown = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        const bool last = i + 1 == parts.size();
        if (!shown.empty() && !shown.ends_with('/')) shown += '/';
        shown += part;
        int fd = posix::openat(dir.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (last && errno == ENOENT) return {std::move(dir), part};
            // A directory missing on the way is a missing path.
            if (errno == ENOENT) throw RunError(kPathNotFound, walk.what + because(ENOENT));
            fail(walk, errno);
        }
        Fd here(fd);
        struct stat st {};
        if (posix::fstat(fd, &st) != 0) fail(walk, errno);
        if (S_ISLNK(st.st_mode) && (!last || follow_last)) {
            Place target = place_of(dir.get(), link_target(fd, st, shown, walk), true, walk);
            if (last) return target;
            int next =
                posix::openat(target.dir.get(), target.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0) fail(walk, errno);
            dir = Fd(next);
            continue;
        }
        if (last) return {std::move(dir), part};
        if (!S_ISDIR(st.st_mode)) fail(walk, ENOTDIR);
        dir = std::move(here);
    }
    return {std::move(dir), "."};  // not reached: the last name returns
}

// Opens the file at path to write, following only trusted links to it. A
// link that came after the walk is found by a second walk, which refuses it
// and names its owner.
Fd open_to_write(const std::string& path, int flags, Walk& walk) {
    for (int walks = 0; walks < 2; ++walks) {
        Place place = place_of(AT_FDCWD, path, true, walk);
        int fd =
            posix::openat(place.dir.get(), place.name.c_str(), flags | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, kNewFileMode);
        if (fd >= 0) return Fd(fd);
        if (errno != ELOOP) fail(walk, errno);
    }
    fail(walk, ELOOP);
}

}  // namespace

std::string user_text(uint32_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    char buf[4096];
    if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buf, sizeof buf, &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && found->pw_name[0] != '\0')
        return "user " + std::string(found->pw_name) + " (uid " + std::to_string(uid) + ")";
    return "user id " + std::to_string(uid);
}

int write_place(std::string_view path, std::string& name) {
    Walk walk{"open " + host_path(path)};
    Place place = place_of(AT_FDCWD, host_path(path), true, walk);
    name = place.name;
    return place.dir.release();
}

bool dir_exists(std::string_view path) {
    if (path.empty()) return false;
    // A directory behind another user's link is none the door may use.
    Walk walk{"look up " + host_path(path)};
    try {
        Place place = place_of(AT_FDCWD, host_path(path), true, walk);
        struct stat st {};
        return posix::fstatat(place.dir.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISDIR(st.st_mode);
    } catch (const RunError&) {
        return false;
    }
}

std::string dir_unwritable(std::string_view path) {
    const std::string name = host_path(path) + "/.plumhall-" + std::to_string(posix::getpid()) + ".try";
    int fd = posix::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, kNewFileMode);
    if (fd < 0) return std::strerror(errno);
    posix::close(fd);
    posix::unlink(name.c_str());
    return "";
}

std::string file_unwritable(std::string_view path) {
    const std::string p = host_path(path);
    // Non-blocking, so a FIFO in its place is refused, never waited on.
    int fd = posix::open(p.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return dir_unwritable(dir_part(p));
    if (fd < 0) return std::strerror(errno);
    struct stat st {};
    const bool regular = posix::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    posix::close(fd);
    return regular ? "" : "it is not a regular file";
}

void make_dir(std::string_view path) {
    std::string p = host_path(path);
    Walk walk{"make directory " + p};
    Place place = place_of(AT_FDCWD, p, false, walk);
    // Nothing for others and no writing for the group, whatever the umask.
    if (posix::mkdirat(place.dir.get(), place.name.c_str(), kNewDirMode) != 0) {
        int err = errno;
        // A missing parent is a missing path, not a missing file.
        if (err == ENOENT) throw RunError(kPathNotFound, walk.what);
        // Another user's link in its place is named, with its owner.
        struct stat st {};
        if (err == EEXIST && posix::fstatat(place.dir.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode))
            place_of(AT_FDCWD, p, true, walk);
        throw_errno(err, walk.what + because(err));
    }
}

namespace {

// The temporary file of the replace_file under way, for the signal
// handlers: its directory and name are in place before the file is made
// and are dropped only after the rename, so a signal at any moment
// between leaves nothing.
char temp_in_use[4096];
volatile sig_atomic_t temp_dir = -1;
volatile sig_atomic_t temp_armed = 0;

// Signals are held while the name is armed and the file made: a handler
// that ran after the name was set but before our own file existed would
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
    temp_dir = -1;
    temp_in_use[0] = '\0';
}

// A new name beside the file for this process alone: the process id and a
// count of this process's own files.
std::string temp_name(const std::string& name) {
    static unsigned serial = 0;
    return name + "." + std::to_string(posix::getpid()) + "-" + std::to_string(serial++) + ".new";
}

// Makes a new file in the file's own directory that no other process
// writes; O_EXCL skips a name that is taken (left by a killed door, or
// held by a door in another process namespace) and never follows a link.
// Arms it for the signal handlers.
int create_temp(const Place& place, const std::string& path, std::string& temp, std::string& shown) {
    for (int tries = 0; tries < 100; ++tries) {
        if (tries > 0) temp = temp_name(place.name);
        shown = path + temp.substr(place.name.size());
        if (temp.size() >= sizeof temp_in_use) throw_errno(ENAMETOOLONG, "create " + shown);
        SignalsHeld held;
        temp.copy(temp_in_use, temp.size());
        temp_in_use[temp.size()] = '\0';
        int fd = posix::openat(place.dir.get(), temp.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, kNewFileMode);
        if (fd >= 0) {
            temp_dir = place.dir.get();
            temp_armed = 1;
            return fd;
        }
        int err = errno;
        disarm_temp();
        if (err != EEXIST) throw_errno(err, "create " + shown + because(err));
    }
    throw_errno(EEXIST, "create " + shown);
}

// The temporary file goes with a failure; the failure's own errno is kept.
[[noreturn]] void drop_temp(const Place& place, const std::string& temp, const std::string& shown, int err,
                            const std::string& what) {
    posix::unlinkat(place.dir.get(), temp.c_str(), 0);
    disarm_temp();
    throw_errno(err, what + " " + shown + because(err));
}

}  // namespace

void replace_file(std::string_view path, std::string_view data) {
    std::string p = host_path(path);
    const std::string suffix = temp_name("");
    std::string shown = p + suffix;
    // The directory is walked once and held: the new file is made, and
    // renamed over the old one, in that directory whatever its name leads
    // to meanwhile. The old file's own name is replaced, never followed.
    Walk walk{"create " + shown};
    Place place = place_of(AT_FDCWD, p, false, walk);
    if (place.name == "." || place.name == "..") fail(walk, EISDIR);
    std::string temp = place.name + suffix;
    int fd = create_temp(place, p, temp, shown);
    if (!write_all(fd, data) || posix::fsync(fd) != 0) {
        int err = errno;
        posix::close(fd);
        drop_temp(place, temp, shown, err, "write");
    }
    if (posix::close(fd) != 0) {
        int err = errno;
        drop_temp(place, temp, shown, err, "close");
    }
    // Two doors saving the same file at once each rename a whole file of
    // their own over it: the later one wins, neither fails.
    if (posix::renameat(place.dir.get(), temp.c_str(), place.dir.get(), place.name.c_str()) != 0) {
        int err = errno;
        drop_temp(place, temp, shown, err, "rename");
    }
    disarm_temp();
}

void append_file(std::string_view path, std::string_view data) {
    std::string p = host_path(path);
    Walk walk{"open " + p};
    Fd fd = open_to_write(p, O_WRONLY | O_CREAT | O_APPEND, walk);
    // One write: with O_APPEND the record lands whole at the end.
    bool ok = write_all(fd.get(), data);
    int err = errno;
    if (!ok) throw_errno(err, "append " + p + because(err));
}

void append_record(std::string_view path, std::string_view data) {
    std::string p = host_path(path);
    Walk walk{"open " + p};
    Fd fd = open_to_write(p, O_WRONLY | O_CREAT | O_APPEND, walk);
    ssize_t n;
    do n = posix::write(fd.get(), data.data(), data.size());
    while (n < 0 && errno == EINTR);
    int err = n < 0 ? errno : ENOSPC;  // a short write: the disk is full
    if (n != static_cast<ssize_t>(data.size())) throw_errno(err, "append " + p + because(err));
}

void file_signal_cleanup() {
    // Only unlink: the name was written whole before it was armed.
    if (temp_armed != 0) posix::unlinkat(temp_dir, temp_in_use, 0);
}

}  // namespace platform
