// The fake platform. Time moves only when the door waits or sleeps, or when
// the test moves it; keys and bytes become available at their moment.
#include "fake/fake_platform.h"

#include <cctype>
#include <deque>

#include "door/doorrec.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/probes.h"
#include "platform/rlogin.h"
#include "platform/serial.h"
#include "platform/spy.h"
#include "platform/system.h"
#include "terminal/charset.h"
#include "terminal/screen.h"

namespace fake {

namespace {

constexpr int64_t kNever = INT64_MAX;
// A test that waits longer than this has nothing left to come.
constexpr int64_t kStarvedAfterMs = 4LL * 24 * 3600 * 1000;

struct TimedKey {
    int64_t at;
    terminal::LocalKey key;
};
struct TimedByte {
    int64_t at;
    unsigned char byte;
};

struct State {
    int64_t mono = 1'000'000;  // not 0, so a tick count is never at its start
    int64_t base_mono = 1'000'000;
    platform::DateTime base{1996, 5, 5, 10, 0, 0, 0};
    std::deque<TimedKey> local;
    std::deque<TimedByte> caller;
    int64_t carrier_drop_at = kNever;
    bool drop_told = false;  // an idle wait was woken for the drop once
    bool open = false;
    std::string selected;  // what com_select was given
    bool telnet = true;    // and whether its socket speaks telnet
    bool stdio = false;    // STDIO was selected once
    int opens = 0;
    int16_t watch = 0;
    OpenArgs args{};
    std::string refuse;
    std::string error;  // why the last COMOPEN failed
    std::string sent;
    std::string wire;  // sent, in the line's character set
    platform::Charset charset = platform::Charset::kCp437;
    terminal::Utf8Decoder utf8;
    int decoded = -1;  // a UTF-8 caller's character, turned and not yet read
    int beeps = 0;
    int idle_waits = 0;
    std::string command_line;
    std::map<std::string, std::string> env;
    int64_t shell_ms = 0;
    int shell_runs = 0;
    std::string cwd = "/";
    std::string exit_note;
    std::string stderr_text;
    bool console = true;
    bool deferred = false;
};

State st;

// Days since 1970-01-01 of a civil date, and back.
int64_t days_from_civil(int64_t y, int m, int d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

bool carrier_lost() { return st.open && st.mono >= st.carrier_drop_at; }

bool caller_due() { return !st.caller.empty() && st.caller.front().at <= st.mono; }

// A byte of the caller's is ready for the door: with UTF-8 his bytes due
// pass the decoder until a character comes out, as on the host's line.
bool caller_ready() {
    if (st.charset != platform::Charset::kUtf8) return caller_due();
    while (st.decoded < 0 && caller_due()) {
        st.decoded = st.utf8.feed(st.caller.front().byte);
        st.caller.pop_front();
    }
    return st.decoded >= 0;
}

void send_line(std::string_view bytes) {
    st.sent.append(bytes);
    st.wire += st.charset == platform::Charset::kUtf8 ? terminal::cp437_to_utf8(bytes) : std::string(bytes);
}

int64_t next_event() {
    int64_t next = kNever;
    if (!st.local.empty()) next = std::min(next, st.local.front().at);
    if (!st.caller.empty() && st.open) next = std::min(next, st.caller.front().at);
    // The drop wakes one wait, at its moment or at once after it; a door
    // that waits on all the same is not woken again.
    if (st.open && !st.drop_told) next = std::min(next, st.carrier_drop_at);
    return next;
}

void advance_to(int64_t when) {
    if (when > st.mono) st.mono = when;
    if (st.mono - st.base_mono > kStarvedAfterMs) throw Starved{};
}

}  // namespace

void reset() {
    st = State{};
    terminal::scr_reset();
    platform::interrupt_answers().clear();
    for (int call = 0; call < kSysCalls; ++call) {
        fail_sys(static_cast<Sys>(call), 0);
        before_sys(static_cast<Sys>(call), nullptr);
    }
}

void set_time(const platform::DateTime& when) {
    st.base = when;
    st.base_mono = st.mono;
}

void advance_ms(int64_t ms) { advance_to(st.mono + ms); }

int64_t now_ms() { return st.mono; }

void local_type(std::string_view text, int64_t after_ms) {
    for (char c : text) {
        terminal::LocalKey k;
        k.kind = terminal::LocalKey::kChar;
        k.ch = static_cast<unsigned char>(c);
        st.local.push_back({st.mono + after_ms, k});
    }
}

void local_ext(unsigned char scan, int64_t after_ms) {
    terminal::LocalKey k;
    k.kind = terminal::LocalKey::kExtended;
    k.scan = scan;
    st.local.push_back({st.mono + after_ms, k});
}

void caller_type(std::string_view bytes, int64_t after_ms) {
    for (char c : bytes) st.caller.push_back({st.mono + after_ms, static_cast<unsigned char>(c)});
}

void drop_carrier(int64_t after_ms) { st.carrier_drop_at = st.mono + after_ms; }

std::string& sent() { return st.sent; }
std::string& wire() { return st.wire; }
platform::Charset line_charset() { return st.charset; }
int beeps() { return st.beeps; }
int idle_waits() { return st.idle_waits; }
bool line_open() { return st.open; }
int line_opens() { return st.opens; }
int16_t line_watch() { return st.watch; }
OpenArgs last_open() { return st.args; }
std::string selected_line() { return st.selected; }
bool selected_telnet() { return st.telnet; }
std::string exit_note() { return st.exit_note; }
std::string stderr_text() { return st.stderr_text; }
void refuse_open(std::string_view why) { st.refuse = why; }

void set_command_line(std::string_view words) { st.command_line = words; }
void set_env(const std::string& name, const std::string& value) { st.env[name] = value; }
void set_shell_ms(int64_t ms) { st.shell_ms = ms; }
int shell_runs() { return st.shell_runs; }
void set_console(bool present) { st.console = present; }

}  // namespace fake

namespace platform {

using fake::st;

DateTime local_now() {
    int64_t ms = st.mono - st.base_mono;
    int64_t base_secs = st.base.hour * 3600 + st.base.minute * 60 + st.base.second;
    int64_t total_cs = base_secs * 100 + st.base.centis + ms / 10;
    int64_t days = total_cs / (86400 * 100);
    int64_t cs = total_cs % (86400 * 100);
    DateTime t;
    fake::civil_from_days(fake::days_from_civil(st.base.year, st.base.month, st.base.day) + days, t.year, t.month,
                          t.day);
    t.hour = static_cast<int>(cs / 360000);
    t.minute = static_cast<int>(cs / 6000 % 60);
    t.second = static_cast<int>(cs / 100 % 60);
    t.centis = static_cast<int>(cs % 100);
    return t;
}

int64_t monotonic_ms() { return st.mono; }

void sleep_ms(int64_t ms) { fake::advance_to(st.mono + (ms > 0 ? ms : 0)); }

// ---- Console ----

LocalKey local_key() {
    if (st.local.empty() || st.local.front().at > st.mono) return {};
    LocalKey k = st.local.front().key;
    st.local.pop_front();
    return k;
}

LocalKey local_key_peek() {
    if (st.local.empty() || st.local.front().at > st.mono) return {};
    return st.local.front().key;
}

void console_flush() {}

void idle_wait(int64_t max_ms) {
    ++st.idle_waits;
    int64_t next = fake::next_event();
    if (next > st.mono) {
        int64_t until = st.mono + (max_ms > 0 ? max_ms : 0);
        fake::advance_to(std::min(until, next));
    }
    if (fake::carrier_lost()) st.drop_told = true;
}

void beep() { ++st.beeps; }
void console_exit_note(std::string_view text) { st.exit_note += std::string(text) + "\n"; }
bool console_present() { return st.console && !st.stdio && !st.deferred; }
void console_defer() { st.deferred = true; }
void console_decide() { st.deferred = false; }
void stderr_note(std::string_view text) { st.stderr_text += "plumhall: " + std::string(text) + "\n"; }
void console_suspend() {}
void console_resume() {}

// ---- Serial line ----

bool COMOPEN(int16_t port, int16_t& irq, int16_t data_bits, int16_t parity, int16_t stop_bits, int32_t speed,
             int16_t flow, int16_t fossil) {
    st.args = {port, irq, data_bits, parity, stop_bits, speed, flow, fossil};
    st.error = st.refuse;
    if (!st.refuse.empty()) return false;
    if (port == 0 && st.selected.empty()) {
        st.error = "port 0 has no serial device (no address in the port table of KESTREL.INI, no DEVICE= for the node)";
        return false;
    }
    ++st.opens;
    st.open = true;
    st.charset = platform::Charset::kCp437;
    st.utf8.reset();
    st.decoded = -1;
    st.watch = 2;
    if (fossil != 0) irq = 0x1954;
    return true;
}

void COMCLOSE() { st.open = false; }

void COMPURGE() {
    while (fake::caller_due()) st.caller.pop_front();
    st.utf8.reset();
    st.decoded = -1;
}

int16_t COMREADY() {
    if (!st.open) return 0;
    if (st.watch == 2 && fake::carrier_lost()) return 0;
    return fake::caller_ready() ? 1 : 0;
}

int16_t COMGETC() {
    if (COMREADY() == 0) return 0;
    if (st.charset == Charset::kUtf8) {
        unsigned char b = static_cast<unsigned char>(st.decoded);
        st.decoded = -1;
        return b;
    }
    unsigned char b = st.caller.front().byte;
    st.caller.pop_front();
    return b;
}

int16_t COMPUTC(unsigned char byte) {
    if (!st.open) return 1;
    if (st.watch != 0 && fake::carrier_lost()) return 0;
    char c = static_cast<char>(byte);
    fake::send_line(std::string_view(&c, 1));
    return 1;
}

void COMPUTS(std::string_view text) {
    if (!st.open) return;
    if (st.watch == 2 && fake::carrier_lost()) return;
    fake::send_line(text);
}

int16_t COMWATCH(int16_t mode) {
    st.watch = mode;
    return mode;
}

int16_t COMLOST() { return fake::carrier_lost() ? 1 : 0; }
Cp437 COMIDENT() { return "Fake serial line"; }
Cp437 COMERROR() { return st.error; }
void com_select(std::string_view device, bool telnet) {
    st.selected = device;
    st.telnet = telnet;
    std::string upper(device);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "STDIO") st.stdio = true;
}

LineWatch com_wait_watch() { return {}; }
void com_wait_woke(int, int) {}

// Sleeps to the end or to the moment the carrier drops, whichever is first.
bool com_wait_hangup(int64_t ms) {
    if (fake::carrier_lost()) return true;
    int64_t until = st.mono + (ms > 0 ? ms : 0);
    if (st.open) until = std::min(until, std::max(st.carrier_drop_at, st.mono));
    fake::advance_to(until);
    return fake::carrier_lost();
}

bool com_on_stdio() { return st.stdio; }

// The fake line always takes what is sent.
void com_stall_limit(int64_t) {}

void com_charset(Charset charset) {
    if (!st.open) return;
    st.charset = charset;
    st.utf8.reset();
    st.decoded = -1;
}

// ---- System ----

void exit_program(int code) { throw fake::ProgramExit{code}; }
void install_signal_handlers() {}

std::string env_value(const char* name) {
    auto it = st.env.find(name);
    return it == st.env.end() ? std::string() : it->second;
}

std::string command_line() { return st.command_line; }
int64_t free_memory() { return 589'824; }

void run_shell() {
    ++st.shell_runs;
    fake::advance_to(st.mono + st.shell_ms);
}

std::string current_dir() { return st.cwd; }
void change_dir(const std::string& path) { st.cwd = path; }

// No signal ends a test's door.
void arm_signal_record(std::string_view, std::string_view) {}
void signal_record(int) {}
void append_last_record(std::string_view path, std::string_view data) { append_record(path, data); }

// The tests run without a sysop's spy.
std::string spy_listen(const std::string&, int, SpyHooks) { return ""; }
int spy_list(const std::string&, const std::string&) { return 1; }
int spy_attach(const std::string&, int, const std::string&) { return 1; }
void spy_farewell(std::string_view) {}
std::string spy_socket_path(const std::string& dir, int node) { return dir + "/node" + std::to_string(node) + ".sock"; }

// No service engine hands the tests a connection: the end-to-end tests
// drive those through the real binary.
int rlogin_connection(std::string& why) {
    why = "the fake platform has no connection";
    return -1;
}
std::string peer_address(int) { return "a local socket"; }
HandshakeRead read_handshake(int, size_t, int64_t, std::string&) { return HandshakeRead::kClosed; }
bool rlogin_send(int, std::string_view, int64_t) { return false; }
int node_lock_take(const std::string&, int, std::string&) { return 1; }

}  // namespace platform
