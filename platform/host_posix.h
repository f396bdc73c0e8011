// The system calls of the host's file code, each a thin wrapper, so that the
// fake platform can put its own in their place and make any of them fail
// with any errno. Only the host's file code and those wrappers include this.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace platform::posix {

int open(const char* path, int flags, mode_t mode = 0);
int openat(int dir, const char* name, int flags, mode_t mode = 0);
int close(int fd);
ssize_t read(int fd, void* buf, size_t count);
ssize_t write(int fd, const void* buf, size_t count);
int fsync(int fd);
int fstat(int fd, struct stat* st);
int stat(const char* path, struct stat* st);
int fstatat(int dir, const char* name, struct stat* st, int flags);
ssize_t readlinkat(int dir, const char* name, char* buf, size_t size);
int mkdir(const char* path, mode_t mode);
int mkdirat(int dir, const char* name, mode_t mode);
int rename(const char* from, const char* to);
int renameat(int from_dir, const char* from, int to_dir, const char* to);
// Async-signal-safe, as the system's own are.
int unlink(const char* path);
int unlinkat(int dir, const char* name, int flags);
DIR* opendir(const char* path);
dirent* readdir(DIR* dir);
int closedir(DIR* dir);
pid_t getpid();
uid_t geteuid();
int sigprocmask(int how, const sigset_t* set, sigset_t* old);

}  // namespace platform::posix
