// The spy's messages, both ways.
#include "terminal/spy_protocol.h"

#include <cstddef>
#include <cstring>

namespace terminal {

namespace {

// Low byte first, the order get16 expects: 0x0102 goes out as 02 01.
void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// Each byte passes through unsigned char because a plain char may be signed, and 0xFF would then
// spread ones over the upper bits. There is no bounds check here: callers make sure of the length
// first.
unsigned get16(std::string_view in, size_t at) {
    return static_cast<unsigned char>(in[at]) | static_cast<unsigned>(static_cast<unsigned char>(in[at + 1])) << 8;
}

uint32_t get32(std::string_view in, size_t at) {
    return get16(in, at) | static_cast<uint32_t>(get16(in, at + 2)) << 16;
}

}  // namespace

std::string spy_greeting() { return std::string(kSpyGreeting) + std::to_string(kSpyVersion) + "\n"; }

std::string spy_message(char type, std::string_view payload) {
    // Cut before the length is written, so that the length field always matches the bytes that
    // follow it.
    if (payload.size() > kSpyPayloadMax) payload = payload.substr(0, kSpyPayloadMax);
    std::string out;
    out.reserve(3 + payload.size());
    out += type;
    put16(out, static_cast<unsigned>(payload.size()));
    out.append(payload);
    return out;
}

namespace {

// Row, column and flags take one byte each, the node and the minutes two each, the idle seconds
// four: 3 + 4 + 4 = 11.
constexpr size_t kHead = 11;  // the fields before the name's length
constexpr int kCellCount = kScreenRows * kScreenCols;
constexpr size_t kRunHead = 4;  // a run's place and its number of cells

// Cells are numbered from 0, row by row: cell 85 is index 5 of index row 1, which is row 2, column
// 6 on the screen.
Cell& cell_at(TextScreen& s, int at) { return s.cells[at / kScreenCols][at % kScreenCols]; }
const Cell& cell_at(const TextScreen& s, int at) { return s.cells[at / kScreenCols][at % kScreenCols]; }

// The fields a frame and its changes both begin with: cursor, flags, the
// call's state and the caller's name (cut at 255 bytes).
std::string head(const TextScreen& screen, const SpyStatus& status, size_t more) {
    std::string out;
    std::string_view name = status.name;
    // The length travels in a single byte, so a longer name would make the reader look for the
    // cells in the wrong place.
    if (name.size() > 255) name = name.substr(0, 255);
    out.reserve(kHead + 1 + name.size() + more);
    out += static_cast<char>(screen.row);
    out += static_cast<char>(screen.col);
    out += static_cast<char>((screen.cursor_visible ? 1 : 0) | (status.chat ? 2 : 0));
    put16(out, static_cast<unsigned>(status.node) & 0xffff);
    // Held to the signed 16-bit range, so that the cast in read_head gives the same number back:
    // -1 goes out as 0xFFFF and returns as -1. Without the limit, 40000 would come back negative.
    int minutes = status.minutes_left < -32768 ? -32768 : status.minutes_left > 32767 ? 32767 : status.minutes_left;
    put16(out, static_cast<unsigned>(minutes) & 0xffff);
    int64_t idle = status.idle_secs < 0 ? 0 : status.idle_secs > 0xffffffffLL ? 0xffffffffLL : status.idle_secs;
    put32(out, static_cast<uint32_t>(idle));
    out += static_cast<char>(name.size());
    out.append(name);
    return out;
}

// Reads those fields into f (a cursor off the screen put on its edge);
// where the cells begin, or nothing when the name runs past the end.
std::optional<size_t> read_head(std::string_view in, SpyFrame& f) {
    // This covers the fixed fields and the name's length byte; the name itself can be checked only
    // once that byte is read.
    if (in.size() < kHead + 1) return std::nullopt;
    const size_t name_len = static_cast<unsigned char>(in[kHead]);
    if (in.size() < kHead + 1 + name_len) return std::nullopt;
    int row = static_cast<unsigned char>(in[0]);
    int col = static_cast<unsigned char>(in[1]);
    f.screen.row = row < 1 ? 1 : row > kScreenRows ? kScreenRows : row;
    f.screen.col = col < 1 ? 1 : col > kScreenCols ? kScreenCols : col;
    const unsigned flags = static_cast<unsigned char>(in[2]);
    f.screen.cursor_visible = (flags & 1) != 0;
    f.status.chat = (flags & 2) != 0;
    f.status.node = static_cast<int>(get16(in, 3));
    f.status.minutes_left = static_cast<int16_t>(get16(in, 5));
    f.status.idle_secs = get32(in, 7);
    f.status.name = Cp437(in.substr(kHead + 1, name_len));
    return kHead + 1 + name_len;
}

void put_cells(std::string& out, const TextScreen& s, int from, int count) {
    for (int at = from; at < from + count; ++at) {
        out += static_cast<char>(cell_at(s, at).ch);
        out += static_cast<char>(cell_at(s, at).attr);
    }
}

}  // namespace

std::string spy_frame_payload(const TextScreen& screen, const SpyStatus& status) {
    std::string out = head(screen, status, sizeof screen.cells);
    // A cell is its character and its attribute, as the frame has them.
    static_assert(sizeof(Cell) == 2 && offsetof(Cell, ch) == 0 && offsetof(Cell, attr) == 1);
    // With no padding, the 25 x 80 cells are exactly 4000 bytes, and the block copy gives the same
    // layout as put_cells.
    static_assert(sizeof screen.cells == kScreenRows * kScreenCols * 2);
    const size_t at = out.size();
    out.resize(at + sizeof screen.cells);
    std::memcpy(out.data() + at, screen.cells.data(), sizeof screen.cells);
    return out;
}

std::optional<SpyFrame> spy_read_frame(std::string_view in) {
    SpyFrame f;
    std::optional<size_t> cells = read_head(in, f);
    // The size must match exactly, so a payload with bytes left over is refused as well as a short
    // one, and the copy below stays inside the input.
    if (!cells || in.size() != *cells + sizeof f.screen.cells) return std::nullopt;
    std::memcpy(f.screen.cells.data(), in.data() + *cells, sizeof f.screen.cells);
    return f;
}

// Gives nothing when the runs would take as much room as a whole frame or more. When no cell
// differs the result is the head alone, which still carries the cursor and the status.
std::optional<std::string> spy_changes_payload(const TextScreen& from, const TextScreen& to, const SpyStatus& status) {
    std::string out = head(to, status, 0);
    const size_t whole = out.size() + sizeof to.cells;
    for (int at = 0; at < kCellCount;) {
        if (cell_at(from, at) == cell_at(to, at)) {
            ++at;
            continue;
        }
        // A run goes on over a gap of unchanged cells that costs no more
        // than the head of a new run.
        int end = at + 1;
        // Only a changed cell moves end, so a run never finishes on unchanged ones. If cells 10
        // and 13 changed, the gap of 2 costs 4 bytes and one run of 4 cells covers both, 12 bytes
        // like two separate runs. If 10 and 14 changed, the gap reaches 3 and the run stops after
        // cell 10.
        for (int gap = 0; end + gap < kCellCount && gap * 2 <= static_cast<int>(kRunHead);) {
            if (cell_at(from, end + gap) == cell_at(to, end + gap)) {
                ++gap;
            } else {
                end += gap + 1;
                gap = 0;
            }
        }
        if (out.size() + kRunHead + static_cast<size_t>(end - at) * 2 >= whole) return std::nullopt;
        put16(out, static_cast<unsigned>(at));
        put16(out, static_cast<unsigned>(end - at));
        put_cells(out, to, at, end - at);
        at = end;
    }
    return out;
}

std::optional<SpyFrame> spy_read_changes(std::string_view in, const SpyFrame& before) {
    // Works on a copy: cells outside the runs keep their earlier contents, and a payload refused
    // halfway leaves before untouched.
    SpyFrame f = before;
    std::optional<size_t> next = read_head(in, f);
    if (!next) return std::nullopt;
    for (size_t at = *next; at < in.size();) {
        if (in.size() - at < kRunHead) return std::nullopt;
        const unsigned first = get16(in, at), count = get16(in, at + 2);
        at += kRunHead;
        // The place is tested before it is subtracted, so the difference cannot wrap below zero. A
        // run at cell 1999, the last one, may hold 1 cell. An empty run is refused.
        if (count == 0 || first >= static_cast<unsigned>(kCellCount) ||
            count > static_cast<unsigned>(kCellCount) - first || in.size() - at < size_t{count} * 2)
            return std::nullopt;
        for (unsigned i = 0; i < count; ++i, at += 2)
            cell_at(f.screen, static_cast<int>(first + i)) =
                Cell{static_cast<unsigned char>(in[at]), static_cast<uint8_t>(in[at + 1])};
    }
    return f;
}

std::string spy_key_payload(const LocalKey& key) {
    std::string out;
    // A key of kind kNone is written as 0, which spy_read_key refuses.
    out += static_cast<char>(key.kind == LocalKey::kChar ? 1 : key.kind == LocalKey::kExtended ? 2 : 0);
    out += static_cast<char>(key.ch);
    out += static_cast<char>(key.scan);
    return out;
}

std::optional<LocalKey> spy_read_key(std::string_view in) {
    if (in.size() != 3) return std::nullopt;
    LocalKey key;
    switch (in[0]) {
        case 1: key.kind = LocalKey::kChar; break;
        case 2: key.kind = LocalKey::kExtended; break;
        default: return std::nullopt;
    }
    key.ch = static_cast<unsigned char>(in[1]);
    key.scan = static_cast<unsigned char>(in[2]);
    return key;
}

// Hands out at most one message a call, so a caller repeats it until the result is no longer
// kMessage. at_ marks the first unread byte in buf_. When a greeting is expected, it must be read
// before any message.
SpyReader::Result SpyReader::next(char& type, std::string& payload) {
    if (greeting_ && !version_) {
        size_t end = buf_.find('\n', at_);
        if (end == std::string::npos) {
            // A line that has reached the limit without its end cannot become valid, so there is
            // no point in waiting for more. at_ stays put, and a line end arriving later fails the
            // length check below.
            if (buf_.size() - at_ >= kSpyGreetingMax) return Result::kBad;
            return Result::kNone;
        }
        std::string_view line(buf_.data() + at_, end - at_);
        at_ = end + 1;
        if (line.size() + 1 > kSpyGreetingMax || line.substr(0, kSpyGreeting.size()) != kSpyGreeting) {
            // No string of digits gives -1, so it marks a greeting that was refused and keeps the
            // reader from parsing a second one.
            version_ = -1;
            return Result::kBad;
        }
        int v = 0;
        std::string_view digits = line.substr(kSpyGreeting.size());
        // Five digits at most keep v at 99999 or less, so the sum below cannot overflow.
        if (digits.empty() || digits.size() > 5) {
            version_ = -1;
            return Result::kBad;
        }
        for (char c : digits) {
            if (c < '0' || c > '9') {
                version_ = -1;
                return Result::kBad;
            }
            v = v * 10 + (c - '0');
        }
        version_ = v;
    }
    if (version_ && *version_ != kSpyVersion) return Result::kBad;  // nothing more is understood
    // The type and the two length bytes must be there before the length can be read.
    if (buf_.size() - at_ < 3) {
        if (at_ == buf_.size()) {
            buf_.clear();
            at_ = 0;
        }
        return Result::kNone;
    }
    const size_t len = get16(buf_, at_ + 1);
    if (len > kSpyPayloadMax) return Result::kBad;
    // at_ has not moved yet, so the next call starts again at this message's type once more bytes
    // are in.
    if (buf_.size() - at_ < 3 + len) return Result::kNone;
    type = buf_[at_];
    payload.assign(buf_, at_ + 3, len);
    at_ += 3 + len;
    // What was read goes once it is the larger part.
    if (at_ > 4096 && at_ * 2 > buf_.size()) {
        // Fewer bytes are moved than are dropped: with at_ at 5000 of 9000, the remaining 4000
        // move to the front. Waiting for more than 4096 read bytes spares a move after every small
        // message.
        buf_.erase(0, at_);
        at_ = 0;
    }
    return Result::kMessage;
}

}  // namespace terminal
