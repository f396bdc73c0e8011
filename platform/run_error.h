// A run-time failure: an error number from the run-time system's table.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

// Numbers of the run-time error table that the door meets.
enum ErrorNumber : int16_t {
    kIllegalFunctionCall = 5,
    kOverflow = 6,
    kOutOfMemory = 7,
    kTypeMismatch = 13,
    kOutOfStringSpace = 14,
    kInternalError = 51,
    kBadFileNameOrNumber = 52,
    kFileNotFound = 53,
    kBadFileMode = 54,
    kFileAlreadyOpen = 55,
    kDeviceIoError = 57,
    kFileAlreadyExists = 58,
    kDiskFull = 61,
    kInputPastEnd = 62,
    kBadFileName = 64,
    kTooManyFiles = 67,
    kDeviceUnavailable = 68,
    kPermissionDenied = 70,
    kDiskNotReady = 71,
    kRenameAcrossDisks = 74,
    kPathFileAccessError = 75,
    kPathNotFound = 76,
};

// Thrown at the operating system's edge and caught once, by the program
// entry, which runs the error trap.
class RunError : public std::runtime_error {
public:
    RunError(int16_t number, const std::string& what) : std::runtime_error(what), number_(number) {}
    int16_t number() const { return number_; }

private:
    int16_t number_;
};

// The one errno-to-number table.
int16_t error_number_from_errno(int err);

// The table's own words for a number ("File not found"); null when the
// number is not in the table.
const char* error_text(int16_t number);

[[noreturn]] void throw_errno(int err, const std::string& what);

}  // namespace platform
