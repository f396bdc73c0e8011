// The record a signal that ends the door leaves in a log: written by the
// handler itself, so only system calls and arithmetic on what was kept.
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/host_signal_set.h"
#include "platform/run_error.h"

namespace platform {

namespace {

// The log's directory, held open from the moment the record is armed, and
// the log's name in it: the handler walks no path, and opens the name
// without following a link, so no one can send the record elsewhere.
int record_dir = -1;
char record_name[256];
char record_middle[512];
volatile sig_atomic_t armed = 0;
long utc_offset = 0;  // seconds east of UTC when the record was armed

void put(char*& at, const char* end, std::string_view text) {
    for (char c : text) {
        if (at == end) return;
        *at++ = c;
    }
}

void put_number(char*& at, const char* end, long n, int digits) {
    char buf[24];
    int len = 0;
    if (n < 0) n = 0;
    do {
        buf[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 && len < 20);
    while (len < digits) buf[len++] = '0';
    while (len > 0 && at != end) *at++ = buf[--len];
}

// The days since 1970-01-01 as a date of the Gregorian calendar.
void civil_from_days(long z, long& y, long& m, long& d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

}  // namespace

void arm_signal_record(std::string_view path, std::string_view middle) {
    // The log's place is found with signals still free: a refused one (a
    // link of another user) leaves the record unarmed, and the line the
    // door writes itself tells the sysop why.
    int dir = -1;
    std::string name;
    if (!path.empty() && middle.size() < sizeof record_middle) {
        try {
            dir = write_place(path, name);
        } catch (const RunError&) {
            dir = -1;
        }
        if (dir >= 0 && name.size() >= sizeof record_name) {
            ::close(dir);
            dir = -1;
        }
    }
    // A signal meanwhile sees the record before or after, never half made.
    block_end_signals(true);
    armed = 0;
    if (record_dir >= 0) ::close(record_dir);
    record_dir = dir;
    if (dir >= 0) {
        std::memcpy(record_name, name.data(), name.size());
        record_name[name.size()] = '\0';
        std::memcpy(record_middle, middle.data(), middle.size());
        record_middle[middle.size()] = '\0';
        time_t now = ::time(nullptr);
        tm local{};
        utc_offset = ::localtime_r(&now, &local) != nullptr ? local.tm_gmtoff : 0;
        armed = 1;
    }
    block_end_signals(false);
}

void signal_record(int sig) {
    if (armed == 0) return;
    armed = 0;
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    const long t = static_cast<long>(ts.tv_sec) + utc_offset;
    long days = t / 86400, secs = t % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    long y = 0, m = 0, d = 0;
    civil_from_days(days, y, m, d);
    char line[sizeof record_middle + 96];
    char* at = line;
    const char* end = line + sizeof line - 1;
    put_number(at, end, y, 4);
    put(at, end, "-");
    put_number(at, end, m, 2);
    put(at, end, "-");
    put_number(at, end, d, 2);
    put(at, end, " ");
    put_number(at, end, secs / 3600, 2);
    put(at, end, ":");
    put_number(at, end, secs / 60 % 60, 2);
    put(at, end, ":");
    put_number(at, end, secs % 60, 2);
    put(at, end, record_middle);
    char why[96];
    signal_end_text(sig, why, sizeof why);
    put(at, end, why);
    *at++ = '\n';
    int fd = ::openat(record_dir, record_name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                      kNewFileMode);
    if (fd < 0) return;
    ssize_t ignored = ::write(fd, line, static_cast<size_t>(at - line));
    (void)ignored;
    ::close(fd);
}

void append_last_record(std::string_view path, std::string_view data) {
    // Held from before the write until the record is disarmed, also when
    // the write fails.
    struct Held {
        Held() { block_end_signals(true); }
        ~Held() {
            armed = 0;
            block_end_signals(false);
        }
    } held;
    append_record(path, data);
}

}  // namespace platform
