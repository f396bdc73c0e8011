// Files and directories. Configured paths may use "\" or "/"; the host's
// file system keeps case, so a path is never upper-cased, and a file named
// in the configuration that is missing is looked up without regard to case
// in its directory. The paths' rules are here (files.cpp); what touches the
// file system is the host's (host_files.cpp).
//
// What the door writes (saves, logs, its directories) it reaches through
// no link but those of its own user or root: another user's link on the
// way is refused, and the failure names the path, the link and its owner.
// What it makes is closed to others whatever the umask.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The path with every "\" turned into "/".
std::string host_path(std::string_view path);

// The path of an existing file whose name matches the last part of path
// without regard to case; the path itself when it exists or nothing matches.
std::string find_file(std::string_view path);
// The directory of a host path: "." for a bare name, "/" for one in the root.
std::string dir_part(const std::string& path);

bool can_open(std::string_view path);
// A directory is there, reached through no other user's link.
bool dir_exists(std::string_view path);

// The door's tests of a path: -1 when it names a directory (a wildcard or a
// trailing separator never does, the root always does), else 0; and -1 when
// it names a file that can be opened.
void DIREXIST(std::string_view path, int16_t& result);
int16_t CANOPEN(std::string_view path);

// The modes the door makes files and directories with: nothing for
// others, no writing for the group.
constexpr unsigned kNewFileMode = 0640;
constexpr unsigned kNewDirMode = 0750;

// Creates one directory level (kNewDirMode); throws RunError when it
// cannot, or when another user's link stands in its place.
void make_dir(std::string_view path);

// Whether the door can make a file in the directory, tried as a save
// would (a file made and removed again): empty when it can, else why not.
std::string dir_unwritable(std::string_view path);

// Whether the door can append to the file at path, tried without writing:
// an existing file is opened for appending and closed again (it keeps its
// bytes and its times), a missing one is tried in its directory as
// dir_unwritable does. Empty when it can, else why not.
std::string file_unwritable(std::string_view path);

// Where a file at path is written: the directory that holds it, open (the
// descriptor is the caller's to close), and its name in there, every link
// on the way followed only when it is the door's own user's or root's.
// Throws RunError. For a writer that must open the file later without a
// walk (a signal's handler).
int write_place(std::string_view path, std::string& name);

// A user as a sysop reads it: "user bbs (uid 1001)", or "user id 1001"
// when the system has no name for it.
std::string user_text(uint32_t uid);

// The most a drop file, the configuration or a saved game may hold.
constexpr size_t kTextFileMax = 1 << 20;

// The whole of a regular file of at most kTextFileMax bytes; nothing when
// it cannot be read, and then why in *error when given: the errno of the
// failed call, EINVAL for something that is not a regular file (a FIFO, a
// device, a directory), EFBIG for a file over the bound.
std::optional<std::string> read_file(std::string_view path, int* error = nullptr);

// Writes a new file beside the old one, flushes it and renames it over the
// old one, so a failed write never destroys what was there. The new file's
// name is this process's own (path + ".<pid>-<n>.new"), so two processes
// replacing one file at once both succeed and the later rename wins.
// Throws RunError.
void replace_file(std::string_view path, std::string_view data);

// Appends data with one write, so records of two processes never
// interleave. Throws RunError.
void append_file(std::string_view path, std::string_view data);

// Appends data with exactly one write() on a file opened O_APPEND, never a
// second for a remainder: a record lands whole at the end or, on a short
// write (a full disk), fails, and nothing of another process's records
// falls between its parts. Throws RunError.
void append_record(std::string_view path, std::string_view data);

// The record appended to path should a signal end the door: the date and
// time ("2026-12-23 20:01:24"), then middle, then why (a hang-up for
// SIGHUP, the signal's name for the others) and a line feed, in one write.
// An empty path disarms it.
void arm_signal_record(std::string_view path, std::string_view middle);
// For the handlers of the signals that end the door: appends the armed
// record, once. Async-signal-safe.
void signal_record(int sig);
// Appends the call's last record as append_record does, and disarms the
// signal's record in the same step: a signal that ends the door meanwhile
// waits until the record is written and then finds nothing armed, so the
// log gets exactly one last line, whichever comes first. Throws RunError.
void append_last_record(std::string_view path, std::string_view data);

// Removes the temporary file of a replace_file that is under way; for the
// handlers of the signals that end the door. Async-signal-safe.
void file_signal_cleanup();

}  // namespace platform
