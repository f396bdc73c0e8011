// The fake's system calls for the host's file code: each runs the real one
// unless a test told it to fail, and then fails with the test's errno.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "fake/fake_platform.h"
#include "platform/host_posix.h"

namespace fake {

namespace {

// Plain words, read by the unlink of a signal handler too.
std::array<int, kSysCalls> fail_with{};
std::array<void (*)(const char*), kSysCalls> before{};

// Runs the call's hook; true when the call is to fail, with errno set.
bool refused(Sys call, const char* path = "") {
    const auto n = static_cast<size_t>(call);
    // Taken first: a hook may put another in its place.
    if (auto hook = before[n]; hook != nullptr) hook(path);
    if (fail_with[n] == 0) return false;
    errno = fail_with[n];
    return true;
}

// The same for a call on a name in an open directory: the hook is given
// the whole path, as the directory's descriptor shows it. Plain buffers,
// so the unlink of a signal handler may come here too.
bool refused_at(Sys call, int dir, const char* name) {
    if (before[static_cast<size_t>(call)] == nullptr || dir == AT_FDCWD || name[0] == '/') return refused(call, name);
    static char path[8192];
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", dir);
    ssize_t n = ::readlink(link, path, sizeof path / 2);
    if (n < 0) n = 0;
    path[n] = '/';
    size_t at = static_cast<size_t>(n) + 1;
    for (const char* c = name; *c != '\0' && at + 1 < sizeof path; ++c) path[at++] = *c;
    path[at] = '\0';
    return refused(call, path);
}

}  // namespace

void fail_sys(Sys call, int err) { fail_with[static_cast<size_t>(call)] = err; }

void before_sys(Sys call, void (*hook)(const char* path)) { before[static_cast<size_t>(call)] = hook; }

}  // namespace fake

namespace platform::posix {

using fake::refused;
using fake::refused_at;
using fake::Sys;

int open(const char* path, int flags, mode_t mode) {
    return refused(Sys::kOpen, path) ? -1 : ::open(path, flags, mode);
}
int openat(int dir, const char* name, int flags, mode_t mode) {
    return refused_at(Sys::kOpen, dir, name) ? -1 : ::openat(dir, name, flags, mode);
}
// A close or closedir that fails has let go of its descriptor all the same,
// as on Linux: the real one runs first.
int close(int fd) {
    int done = ::close(fd);
    return refused(Sys::kClose) ? -1 : done;
}
ssize_t read(int fd, void* buf, size_t count) { return refused(Sys::kRead) ? -1 : ::read(fd, buf, count); }
ssize_t write(int fd, const void* buf, size_t count) { return refused(Sys::kWrite) ? -1 : ::write(fd, buf, count); }
int fsync(int fd) { return refused(Sys::kFsync) ? -1 : ::fsync(fd); }
int fstat(int fd, struct stat* st) { return refused(Sys::kFstat) ? -1 : ::fstat(fd, st); }
int stat(const char* path, struct stat* st) { return refused(Sys::kStat, path) ? -1 : ::stat(path, st); }
int fstatat(int dir, const char* name, struct stat* st, int flags) {
    return refused_at(Sys::kStat, dir, name) ? -1 : ::fstatat(dir, name, st, flags);
}
// Reading a link is reading.
ssize_t readlinkat(int dir, const char* name, char* buf, size_t size) {
    return refused_at(Sys::kRead, dir, name) ? -1 : ::readlinkat(dir, name, buf, size);
}
int mkdir(const char* path, mode_t mode) { return refused(Sys::kMkdir, path) ? -1 : ::mkdir(path, mode); }
int mkdirat(int dir, const char* name, mode_t mode) {
    return refused_at(Sys::kMkdir, dir, name) ? -1 : ::mkdirat(dir, name, mode);
}
int rename(const char* from, const char* to) { return refused(Sys::kRename, from) ? -1 : ::rename(from, to); }
int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    return refused_at(Sys::kRename, from_dir, from) ? -1 : ::renameat(from_dir, from, to_dir, to);
}
int unlink(const char* path) { return refused(Sys::kUnlink, path) ? -1 : ::unlink(path); }
int unlinkat(int dir, const char* name, int flags) {
    return refused_at(Sys::kUnlink, dir, name) ? -1 : ::unlinkat(dir, name, flags);
}
DIR* opendir(const char* path) { return refused(Sys::kOpendir, path) ? nullptr : ::opendir(path); }
dirent* readdir(DIR* dir) { return refused(Sys::kReaddir) ? nullptr : ::readdir(dir); }
int closedir(DIR* dir) {
    int done = ::closedir(dir);
    return refused(Sys::kClosedir) ? -1 : done;
}
// The calls that cannot fail.
pid_t getpid() { return ::getpid(); }
uid_t geteuid() { return ::geteuid(); }
int sigprocmask(int how, const sigset_t* set, sigset_t* old) {
    return refused(Sys::kSigprocmask) ? -1 : ::sigprocmask(how, set, old);
}

}  // namespace platform::posix
