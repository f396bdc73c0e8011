// Asking the caller's terminal whether it speaks RIP or ANSI, and UTF-8.
#include <algorithm>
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

// Each question's wait, in hundredths of a second.
constexpr int64_t kAnswerWait = 200;
// Once the answers have decided, the quiet (in hundredths) after which the
// rest of them is not waited for: a terminal sends its answers together,
// so one that is coming is seldom further behind.
constexpr int64_t kAfterLast = 10;

// Whether the terminal speaks UTF-8: a two-byte character ("a" with two
// dots) is written at the start of the line, and the terminal says where
// its cursor stands after it: column 2 when it took the bytes as one
// character, 3 when it took them as two. The line's erase ends, by its
// ESC, a sequence the terminal still holds open (the RIP query is one to a
// terminal without RIP), which would swallow the character.
constexpr std::string_view kCharsetQuestion = "\r\x1b[K\xC3\xA4\x1b[6n";
// Blanks the character again on a terminal that answered; one that did not
// may have printed the whole question, ESCs as arrows.
constexpr std::string_view kCharsetErase = "\r  \r";
constexpr std::string_view kCharsetErasePlain = "\r         \r";

int64_t centis_of_day() {
    platform::DateTime t = platform::local_now();
    return ((t.hour * 60 + t.minute) * 60 + t.second) * 100LL + t.centis;
}

// Hundredths of a second since start; a midnight in between does not
// lengthen a wait.
int64_t centis_since(int64_t start) {
    int64_t elapsed = centis_of_day() - start;
    return elapsed < 0 ? elapsed + 86400LL * 100 : elapsed;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// Where the digits from pos end; npos when there are none.
size_t digits_end(std::string_view text, size_t pos) {
    size_t end = pos;
    while (end < text.size() && digit(text[end])) ++end;
    return end == pos ? std::string_view::npos : end;
}

// A whole RIP version: "RIPSCRIP" and six digits.
bool rip_version(std::string_view reply) {
    for (size_t at = reply.find("RIPSCRIP"); at != std::string_view::npos; at = reply.find("RIPSCRIP", at + 1))
        if (reply.size() >= at + 14 && digits_end(reply, at + 8) >= at + 14) return true;
    return false;
}

// The whole cursor-position reports (ESC "[" row ";" column "R", which
// never has a CR) in a reply, in order; calls seen(column) for each.
template <typename Seen>
int cursor_reports(std::string_view reply, Seen seen) {
    int count = 0;
    for (size_t at = reply.find("\x1b["); at != std::string_view::npos; at = reply.find("\x1b[", at + 1)) {
        size_t row = digits_end(reply, at + 2);
        if (row == std::string_view::npos || row >= reply.size() || reply[row] != ';') continue;
        size_t col = digits_end(reply, row + 1);
        if (col == std::string_view::npos || col >= reply.size() || reply[col] != 'R') continue;
        ++count;
        int column = 0;
        // A column of more than three digits is no screen's: it reads as 0.
        if (col - row <= 4)
            for (size_t i = row + 1; i < col; ++i) column = column * 10 + (reply[i] - '0');
        seen(column);
    }
    return count;
}

// An answer that needs no CR to be whole.
bool complete(std::string_view reply) {
    return rip_version(reply) || cursor_reports(reply, [](int) {}) > 0;
}

// The column of the last whole cursor-position report in a reply; 0 when
// there is none.
int cursor_column(std::string_view reply) {
    int column = 0;
    cursor_reports(reply, [&](int c) { column = c; });
    return column;
}

// Waits up to limit hundredths of a second for the caller's answer, which
// ends at a CR or when it is whole.
void wait_answer(int64_t limit, Cp437& reply) {
    reply.clear();
    const int64_t start = centis_of_day();
    unsigned char last = 0;
    for (;;) {
        const int64_t elapsed = centis_since(start);
        // A caller who hung up sends no answer; the start-up's carrier
        // test follows. A whole answer ends the wait at once: a terminal
        // that answers is not kept waiting for the time meant for one that
        // does not.
        if (elapsed > limit || last == 13 || complete(reply) || platform::COMLOST() != 0) return;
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

// Asks the charset question alone; true for a UTF-8 terminal. No answer
// within limit hundredths of a second is a terminal that does not say.
bool answers_utf8(int64_t limit) {
    platform::COMPURGE();
    platform::COMPUTS(kCharsetQuestion);
    Cp437 answer;
    wait_answer(limit, answer);
    platform::COMPURGE();
    platform::COMPUTS(kCharsetErase);
    return cursor_column(answer) == 2;
}

// Erases the three characters a terminal without the feature prints.
void erase_query() {
    terminal::scr_locate(1, 3);
    BACKSPC(3);
}

// What came back for the questions sent together. Terminals answer in the
// order they are asked, so what comes before the first cursor report is
// the RIP query's answer, or keys the caller typed meanwhile.
struct Heard {
    Cp437 rip;      // before the first cursor report
    Cp437 reports;  // from it on
    bool rip_closed = false;
    int64_t rip_closed_at = 0;  // hundredths from the questions
    int64_t last_at = 0;        // when the last byte came
    bool after_esc = false;
};

// The RIP query's answer, once no more of it can come: a text with "RIP"
// in it, or one that ends with a CR. A key or two the caller typed, or his
// Enter, is not an answer and makes no RIP caller.
bool rip_answer(std::string_view rip) {
    if (rip.find("RIP") != std::string_view::npos) return true;
    return rip.find('\r') != std::string_view::npos && rip.find_first_not_of("\r\n") != std::string_view::npos;
}

// A cursor report begun and not yet whole: the rest is on its way.
bool report_pending(std::string_view reports) {
    size_t at = reports.rfind("\x1b[");
    return at != std::string_view::npos && cursor_reports(reports.substr(at), [](int) {}) == 0;
}

void close_rip(Heard& h, int64_t at) {
    h.rip_closed = true;
    h.rip_closed_at = at;
}

void take(Heard& h, unsigned char byte, int64_t at) {
    h.last_at = at;
    if (!h.rip_closed && byte == '[' && h.after_esc) {
        // The first cursor report begins: its ESC is not the RIP answer's.
        if (!h.rip.empty() && h.rip.back() == '\x1b') h.rip.pop_back();
        close_rip(h, at);
        h.reports = "\x1b";
    }
    h.after_esc = byte == 0x1B;
    // Each part is a few bytes; a flood is read and dropped.
    Cp437& part = h.rip_closed ? h.reports : h.rip;
    if (part.size() < kReplyMax) part += static_cast<char>(byte);
    // A CR ends the answer, but not the caller's Enter before it comes.
    if (!h.rip_closed && byte == 13 && rip_answer(h.rip)) close_rip(h, at);
}

// Listens for the answers to the questions just sent, asked_reports of
// them cursor requests. The RIP answer has its wait; a cursor report still
// needed has its own after it. The listening ends as soon as every answer
// is in, or the answers have decided and the line has gone quiet.
Heard listen(int asked_reports) {
    Heard h;
    const int64_t start = centis_of_day();
    for (;;) {
        const int64_t elapsed = centis_since(start);
        if (!h.rip_closed && elapsed > kAnswerWait) close_rip(h, elapsed);
        // A caller who hung up sends no answer; the start-up's carrier test
        // follows.
        if (cursor_reports(h.reports, [](int) {}) >= asked_reports || platform::COMLOST() != 0) return h;
        int64_t next = h.rip_closed ? h.rip_closed_at + kAnswerWait + 1 : kAnswerWait + 1;
        if (h.rip_closed || rip_version(h.rip)) {
            const bool ansi_known =
                Door.GraphMode == 1 || h.rip.find("RIP") != Cp437::npos || h.reports.find('[') != Cp437::npos;
            // The charset's report matters only to a terminal without RIP.
            const bool charset_open = asked_reports > 1 && !rip_answer(h.rip);
            if (ansi_known && !charset_open && !report_pending(h.reports))
                next = std::min(next, h.last_at + kAfterLast);
            if (elapsed >= next) return h;
        }
        // A flood is read a bounded part at a time, so the clock is still
        // looked at.
        bool took = false;
        for (int n = 0; n < 256 && platform::COMREADY() != 0; ++n) {
            take(h, static_cast<unsigned char>(platform::COMGETC()), elapsed);
            took = true;
        }
        if (!took) platform::idle_wait((next - elapsed) * 10);
    }
}

}  // namespace

void WAITRPLY(int16_t secs, Cp437& reply) { wait_answer(secs * 100LL, reply); }

// The RIP query and the cursor request (and on an AUTO node the charset
// question) leave together, each erased after it for a terminal that
// prints it, and one wait takes all their answers.
void DETECT() {
    if (!Door.RipActive.empty()) return;
    const bool ask_charset = Config.LineCharset == NodeCharset::kAuto;
    platform::COMPURGE();
    platform::COMPUTS(Door.CrLf + "\x1b[!");
    erase_query();
    platform::COMPUTS("\x1b[6n");
    erase_query();
    if (ask_charset) platform::COMPUTS(kCharsetQuestion);
    const Heard heard = listen(ask_charset ? 2 : 1);
    platform::COMPURGE();
    int reports = 0, column = 0;
    cursor_reports(heard.reports, [&](int c) {
        if (++reports == 2) column = c;
    });
    if (ask_charset) platform::COMPUTS(reports >= 2 ? kCharsetErase : kCharsetErasePlain);

    // Any answer to the RIP query means RIP in use; one with "RIP" in it
    // is RIP's colour.
    if (rip_answer(heard.rip)) Door.RipActive = heard.rip;
    if (Door.RipActive.find("RIP") != Cp437::npos) Door.GraphMode = 1;
    // A RIP terminal draws code page 437, whatever the node says.
    if (!Door.RipActive.empty()) platform::com_charset(platform::Charset::kCp437);
    if (heard.reports.find('[') != Cp437::npos) Door.GraphMode = 1;
    if (ask_charset && Door.RipActive.empty() && Door.GraphMode == 1 && column == 2)
        platform::com_charset(platform::Charset::kUtf8);
}

void detect_charset() {
    if (Config.LineCharset != NodeCharset::kAuto || !Door.RipActive.empty() || Door.GraphMode != 1) return;
    if (answers_utf8(kAnswerWait)) platform::com_charset(platform::Charset::kUtf8);
}

}  // namespace door
