// The system calls of the host's file code: the real ones, each passed on.
#include "platform/host_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace platform::posix {

int open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int openat(int dir, const char* name, int flags, mode_t mode) { return ::openat(dir, name, flags, mode); }
int close(int fd) { return ::close(fd); }
ssize_t read(int fd, void* buf, size_t count) { return ::read(fd, buf, count); }
ssize_t write(int fd, const void* buf, size_t count) { return ::write(fd, buf, count); }
int fsync(int fd) { return ::fsync(fd); }
int fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int stat(const char* path, struct stat* st) { return ::stat(path, st); }
int fstatat(int dir, const char* name, struct stat* st, int flags) { return ::fstatat(dir, name, st, flags); }
ssize_t readlinkat(int dir, const char* name, char* buf, size_t size) { return ::readlinkat(dir, name, buf, size); }
int mkdir(const char* path, mode_t mode) { return ::mkdir(path, mode); }
int mkdirat(int dir, const char* name, mode_t mode) { return ::mkdirat(dir, name, mode); }
int rename(const char* from, const char* to) { return ::rename(from, to); }
int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    return ::renameat(from_dir, from, to_dir, to);
}
int unlink(const char* path) { return ::unlink(path); }
int unlinkat(int dir, const char* name, int flags) { return ::unlinkat(dir, name, flags); }
DIR* opendir(const char* path) { return ::opendir(path); }
dirent* readdir(DIR* dir) { return ::readdir(dir); }
int closedir(DIR* dir) { return ::closedir(dir); }
pid_t getpid() { return ::getpid(); }
uid_t geteuid() { return ::geteuid(); }
int sigprocmask(int how, const sigset_t* set, sigset_t* old) { return ::sigprocmask(how, set, old); }

}  // namespace platform::posix
