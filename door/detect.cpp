// Asking the caller's terminal whether it speaks RIP or ANSI.
#include <string_view>

#include "door/config.h"
#include "door/door.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/serial.h"
#include "terminal/screen.h"

namespace door {

namespace {

constexpr size_t kReplyMax = 80;

int64_t centis_of_day() {
    platform::DateTime t = platform::local_now();
    return ((t.hour * 60 + t.minute) * 60 + t.second) * 100LL + t.centis;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// Where the digits from pos end; npos when there are none.
size_t digits_end(std::string_view text, size_t pos) {
    size_t end = pos;
    while (end < text.size() && digit(text[end])) ++end;
    return end == pos ? std::string_view::npos : end;
}

// An answer that needs no CR to be whole: a RIP version ("RIPSCRIP" and
// six digits) or a cursor-position report (ESC "[" row ";" column "R",
// which never has one).
bool complete(std::string_view reply) {
    for (size_t at = reply.find("RIPSCRIP"); at != std::string_view::npos; at = reply.find("RIPSCRIP", at + 1))
        if (reply.size() >= at + 14 && digits_end(reply, at + 8) >= at + 14) return true;
    for (size_t at = reply.find("\x1b["); at != std::string_view::npos; at = reply.find("\x1b[", at + 1)) {
        size_t row = digits_end(reply, at + 2);
        if (row == std::string_view::npos || row >= reply.size() || reply[row] != ';') continue;
        size_t col = digits_end(reply, row + 1);
        if (col != std::string_view::npos && col < reply.size() && reply[col] == 'R') return true;
    }
    return false;
}

// The column of the last whole cursor-position report in a reply; 0 when
// there is none.
int cursor_column(std::string_view reply) {
    int column = 0;
    for (size_t at = reply.find("\x1b["); at != std::string_view::npos; at = reply.find("\x1b[", at + 1)) {
        size_t row = digits_end(reply, at + 2);
        if (row == std::string_view::npos || row >= reply.size() || reply[row] != ';') continue;
        size_t col = digits_end(reply, row + 1);
        if (col == std::string_view::npos || col >= reply.size() || reply[col] != 'R' || col - row > 4) continue;
        column = 0;
        for (size_t i = row + 1; i < col; ++i) column = column * 10 + (reply[i] - '0');
    }
    return column;
}

// Waits up to limit hundredths of a second for the caller's answer; how
// long it waited.
int64_t wait_answer(int64_t limit, Cp437& reply) {
    reply.clear();
    const int64_t start = centis_of_day();
    unsigned char last = 0;
    for (;;) {
        int64_t elapsed = centis_of_day() - start;
        if (elapsed < 0) elapsed += 86400LL * 100;  // midnight does not lengthen the wait
        // A caller who hung up sends no answer; the start-up's carrier
        // test follows. A whole answer ends the wait at once: a terminal
        // that answers is not kept waiting for the time meant for one that
        // does not.
        if (elapsed > limit || last == 13 || complete(reply) || platform::COMLOST() != 0) return elapsed;
        bool took = false;
        while (platform::COMREADY() != 0) {
            last = static_cast<unsigned char>(platform::COMGETC());
            // An answer is a few bytes; a flood is read and dropped.
            if (reply.size() < kReplyMax) reply += static_cast<char>(last);
            took = true;
            if (last == 13) break;
        }
        if (!took) platform::idle_wait((limit - elapsed) * 10 + 10);
    }
}

// Whether the caller's terminal speaks UTF-8: a two-byte character ("a"
// with two dots) is written at the start of the line, and the terminal
// says where its cursor stands after it: column 2 when it took the bytes
// as one character, 3 when it took them as two. No answer within limit
// hundredths of a second is a terminal that does not say. The character
// is blanked after.
bool answers_utf8(int64_t limit) {
    if (limit <= 0) return false;
    platform::COMPURGE();
    // The line's erase ends, by its ESC, a sequence the terminal still
    // holds open (the RIP query is one to a terminal without RIP), which
    // would swallow the character.
    platform::COMPUTS("\r\x1b[K\xC3\xA4\x1b[6n");
    Cp437 answer;
    wait_answer(limit, answer);
    platform::COMPURGE();
    platform::COMPUTS("\r  \r");
    return cursor_column(answer) == 2;
}

// The cursor request's wait, in hundredths of a second: the terminal's
// character set is asked within it, once it is known to speak ANSI.
constexpr int64_t kCursorWait = 200;

// Erases the three characters a terminal without the feature prints.
void erase_query() {
    terminal::scr_locate(1, 3);
    BACKSPC(3);
}

}  // namespace

void WAITRPLY(int16_t secs, Cp437& reply) { wait_answer(secs * 100LL, reply); }

void DETECT() {
    if (!Door.RipActive.empty()) return;
    platform::COMPURGE();
    platform::COMPUTS(Door.CrLf + "\x1b[!");
    erase_query();
    WAITRPLY(2, Door.RipActive);
    platform::COMPURGE();
    if (Door.RipActive.find("RIP") != Cp437::npos) Door.GraphMode = 1;
    // A RIP terminal draws code page 437, whatever the node says.
    if (!Door.RipActive.empty()) platform::com_charset(platform::Charset::kCp437);
    const bool ask_charset = Config.LineCharset == NodeCharset::kAuto && Door.RipActive.empty();
    int64_t waited = 0;
    if (Door.GraphMode != 1) {
        platform::COMPURGE();
        platform::COMPUTS("\x1b[6n");
        erase_query();
        Cp437 answer;
        waited = wait_answer(kCursorWait, answer);
        if (answer.find('[') != Cp437::npos) Door.GraphMode = 1;
        platform::COMPURGE();
        if (!complete(answer)) return;
    }
    if (ask_charset && Door.GraphMode == 1 && answers_utf8(kCursorWait - waited))
        platform::com_charset(platform::Charset::kUtf8);
}

void detect_charset() {
    if (Config.LineCharset != NodeCharset::kAuto || !Door.RipActive.empty() || Door.GraphMode != 1) return;
    if (answers_utf8(kCursorWait)) platform::com_charset(platform::Charset::kUtf8);
}

}  // namespace door
