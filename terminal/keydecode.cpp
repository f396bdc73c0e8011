// The sysop's keyboard decoder: terminal bytes to PC keys.
#include "terminal/keydecode.h"

#include "terminal/cp437.h"

namespace terminal {

namespace {

constexpr unsigned char kEsc = 27;

// Keys the terminals send as sequences, before the modifiers are applied.
enum class Key : uint8_t {
    kNone,
    kF1,  // kF1 + n - 1 is Fn, up to kF12
    kF2,
    kF3,
    kF4,
    kF5,
    kF6,
    kF7,
    kF8,
    kF9,
    kF10,
    kF11,
    kF12,
    kHome,
    kUp,
    kPgUp,
    kLeft,
    kRight,
    kEnd,
    kDown,
    kPgDn,
    kInsert,
    kDelete,
    kShiftTab,
};

Key fkey(int n) { return static_cast<Key>(static_cast<int>(Key::kF1) + n - 1); }

struct Mods {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// xterm's modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4, Meta 8.
// Meta counts as Alt.
Mods mods_of(int param) {
    int bits = param > 1 ? param - 1 : 0;
    return Mods{(bits & 1) != 0, (bits & 4) != 0, (bits & 10) != 0};
}

// The PC scan code of a key with its modifiers; 0 for none. The PC's
// keyboard lets Alt win over Ctrl and Ctrl over Shift; Shift leaves the
// cursor keys as they are.
unsigned char scan_of(Key key, Mods m) {
    int k = static_cast<int>(key);
    if (key >= Key::kF1 && key <= Key::kF10) {
        int n = k - static_cast<int>(Key::kF1) + 1;
        if (m.alt) return static_cast<unsigned char>(103 + n);   // Alt-F1 104
        if (m.ctrl) return static_cast<unsigned char>(93 + n);   // Ctrl-F1 94
        if (m.shift) return static_cast<unsigned char>(83 + n);  // Shift-F1 84
        return static_cast<unsigned char>(58 + n);               // F1 59
    }
    if (key == Key::kF11 || key == Key::kF12) {
        int n = key == Key::kF11 ? 0 : 1;
        if (m.alt) return static_cast<unsigned char>(139 + n);
        if (m.ctrl) return static_cast<unsigned char>(137 + n);
        if (m.shift) return static_cast<unsigned char>(135 + n);
        return static_cast<unsigned char>(133 + n);
    }
    struct Codes {
        unsigned char plain, ctrl, alt;
    };
    Codes c{};
    switch (key) {
        case Key::kHome: c = {71, 119, 151}; break;
        case Key::kUp: c = {72, 141, 152}; break;
        case Key::kPgUp: c = {73, 132, 153}; break;
        case Key::kLeft: c = {75, 115, 155}; break;
        case Key::kRight: c = {77, 116, 157}; break;
        case Key::kEnd: c = {79, 117, 159}; break;
        case Key::kDown: c = {80, 145, 160}; break;
        case Key::kPgDn: c = {81, 118, 161}; break;
        case Key::kInsert: c = {82, 146, 162}; break;
        case Key::kDelete: c = {83, 147, 163}; break;
        case Key::kShiftTab: return 15;
        default: return 0;
    }
    if (m.alt) return c.alt;
    if (m.ctrl) return c.ctrl;
    return c.plain;
}

// The number keys of ESC [ n ~. The ones from 23 on differ between the
// terminal families; the shift they stand for comes back in shift.
Key tilde_key(int n, TermFamily family, bool& shift) {
    shift = false;
    if (n >= 11 && n <= 15) return fkey(n - 10);
    if (n >= 17 && n <= 21) return fkey(n - 11);
    switch (n) {
        case 1: return Key::kHome;  // VT220 Find
        case 2: return Key::kInsert;
        case 3: return Key::kDelete;
        case 4: return Key::kEnd;  // VT220 Select
        case 5: return Key::kPgUp;
        case 6: return Key::kPgDn;
        case 7: return Key::kHome;  // rxvt
        case 8: return Key::kEnd;   // rxvt
        default: break;
    }
    // F11 to F20 of a VT220 keyboard, which rxvt and PuTTY give to
    // Shift-F1 to Shift-F10; the Linux console's F13 to F20 are its
    // Shift-F1 to Shift-F8.
    int vt;
    switch (n) {
        case 23: vt = 11; break;
        case 24: vt = 12; break;
        case 25: vt = 13; break;
        case 26: vt = 14; break;
        case 28: vt = 15; break;
        case 29: vt = 16; break;
        case 31: vt = 17; break;
        case 32: vt = 18; break;
        case 33: vt = 19; break;
        case 34: vt = 20; break;
        default: return Key::kNone;
    }
    if (family == TermFamily::kLinux) {
        if (vt <= 12) return fkey(vt);
        shift = true;
        return fkey(vt - 12);
    }
    if (family == TermFamily::kXterm && vt <= 12) return fkey(vt);
    shift = true;
    return fkey(vt - 10);
}

enum class Seq : uint8_t {
    kMore,     // not finished yet
    kKey,      // a key
    kChar,     // a character (the keypad in application mode)
    kUnknown,  // a whole sequence that means nothing here: dropped
    kNotSeq,   // ESC began no sequence: the ESC key, then the bytes anew
    kBroken,   // cut short by a byte that cannot be in it: dropped, the byte anew
};

struct SeqResult {
    Seq what = Seq::kUnknown;
    unsigned char code = 0;  // scan code or character
};

SeqResult key_result(Key key, Mods m) {
    unsigned char scan = scan_of(key, m);
    if (scan == 0) return {Seq::kUnknown, 0};
    return {Seq::kKey, scan};
}

// The parameters of a sequence: up to four numbers between semicolons,
// an empty one 0. Anything else (private markers, colons) makes it unknown.
struct Params {
    int value[4] = {0, 0, 0, 0};
    int count = 0;
    bool ok = true;
};

Params parse_params(const unsigned char* p, int n) {
    Params out;
    if (n == 0) return out;
    out.count = 1;
    for (int i = 0; i < n; ++i) {
        unsigned char c = p[i];
        if (c == ';') {
            if (out.count == 4) {
                out.ok = false;
                return out;
            }
            ++out.count;
        } else if (c >= '0' && c <= '9') {
            int& v = out.value[out.count - 1];
            if (v < 10000) v = v * 10 + (c - '0');
        } else {
            out.ok = false;
            return out;
        }
    }
    return out;
}

// A finished CSI (ESC [) or SS3 (ESC O) sequence: its parameter bytes and
// its final byte.
SeqResult decode(unsigned char intro, const unsigned char* params, int nparams, unsigned char final, bool alt,
                 TermFamily family) {
    Params p = parse_params(params, nparams);
    if (!p.ok) return {Seq::kUnknown, 0};

    if (intro == '[' && (final == '~' || final == '^' || final == '$' || final == '@')) {
        bool shift = false;
        Key key = tilde_key(p.value[0], family, shift);
        if (key == Key::kNone) return {Seq::kUnknown, 0};
        Mods m = mods_of(p.count >= 2 ? p.value[1] : 1);
        // rxvt marks Ctrl with ^, Shift with $ and both with @.
        if (final == '^' || final == '@') m.ctrl = true;
        if (final == '$' || final == '@') m.shift = true;
        m.shift = m.shift || shift;
        m.alt = m.alt || alt;
        return key_result(key, m);
    }

    // Letter keys carry their modifier as the last parameter: ESC [1;5A,
    // and ESC O5P from older terminals.
    Mods m = mods_of(p.count >= 1 ? p.value[p.count - 1] : 1);
    m.alt = m.alt || alt;
    switch (final) {
        case 'A': return key_result(Key::kUp, m);
        case 'B': return key_result(Key::kDown, m);
        case 'C': return key_result(Key::kRight, m);
        case 'D': return key_result(Key::kLeft, m);
        case 'H': return key_result(Key::kHome, m);
        case 'F': return key_result(Key::kEnd, m);
        case 'P': return key_result(Key::kF1, m);
        case 'Q': return key_result(Key::kF2, m);
        case 'R': return key_result(Key::kF3, m);
        case 'S': return key_result(Key::kF4, m);
        case 'Z': return intro == '[' ? key_result(Key::kShiftTab, m) : SeqResult{Seq::kUnknown, 0};
        default: break;
    }
    // rxvt: ESC [a..d are Shift and the arrows, ESC Oa..d Ctrl and the arrows.
    if (final >= 'a' && final <= 'd') {
        constexpr Key arrows[] = {Key::kUp, Key::kDown, Key::kRight, Key::kLeft};
        if (intro == 'O') m.ctrl = true;
        return key_result(arrows[final - 'a'], m);
    }
    if (intro == 'O') {
        // The keypad in application mode: Enter and * + , - . / 0 to 9.
        if (final == 'M') return {Seq::kChar, 13};
        if (final >= 'j' && final <= 'y')
            return {Seq::kChar, static_cast<unsigned char>("*+,-./0123456789"[final - 'j'])};
    }
    return {Seq::kUnknown, 0};
}

bool is_final(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
bool is_param(unsigned char b) { return b >= 0x30 && b <= 0x3F; }

// What the bytes collected so far (the newest last) amount to.
SeqResult classify(const KeyDecoder& d) {
    const unsigned char* s = d.seq.data();
    const int n = d.seq_len;
    if (n == 1) return {Seq::kMore, 0};
    int i = 1;
    bool alt = false;
    // An ESC in front of a sequence is Alt (rxvt, and xterm's metaSendsEscape).
    if (s[1] == kEsc) {
        alt = true;
        i = 2;
        if (n == 2) return {Seq::kMore, 0};
    }
    const unsigned char intro = s[i++];
    if (intro != '[' && intro != 'O') return {Seq::kNotSeq, 0};
    if (i == n) return {Seq::kMore, 0};

    // The Linux console's F1 to F5: ESC [[A to ESC [[E.
    if (intro == '[' && s[i] == '[') {
        if (i + 1 == n) return {Seq::kMore, 0};
        unsigned char f = s[i + 1];
        if (f >= 'A' && f <= 'E') return key_result(fkey(f - 'A' + 1), Mods{false, false, alt});
        return is_final(f) ? SeqResult{Seq::kUnknown, 0} : SeqResult{Seq::kBroken, 0};
    }

    const unsigned char last = s[n - 1];
    if (is_param(last)) return {Seq::kMore, 0};
    if (is_final(last) || (intro == '[' && last == '$')) return decode(intro, s + i, n - 1 - i, last, alt, d.family);
    return {Seq::kBroken, 0};
}

void put_char(KeyQueue& out, unsigned char ch) { key_put(out, LocalKey{LocalKey::kChar, ch, 0}); }
void put_scan(KeyQueue& out, unsigned char scan) { key_put(out, LocalKey{LocalKey::kExtended, 0, scan}); }

// A byte outside any sequence: a character, or part of one in UTF-8.
void feed_plain(KeyDecoder& d, unsigned char b, KeyQueue& out) {
    if (d.single_byte && b >= 0x80) {
        if (unsigned char ch = d.high_keys[b - 0x80]; ch != 0) put_char(out, ch);
        return;
    }
    if (d.utf8_left > 0) {
        if ((b & 0xC0) == 0x80) {
            d.utf8_cp = (d.utf8_cp << 6) | (b & 0x3F);
            if (--d.utf8_left > 0) return;
            char32_t cp = d.utf8_cp;
            // Over-long forms, surrogates and values past Unicode are no characters.
            constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
            bool valid = cp >= kLeast[d.utf8_len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
            unsigned char ch = valid ? unicode_to_cp437(cp) : 0;
            // A character the PC cannot show is dropped.
            if (ch != 0) put_char(out, ch);
            return;
        }
        d.utf8_left = 0;  // a broken character is dropped; the byte counts anew
    }
    if (b < 0x80) {
        switch (b) {
            case 127: put_char(out, 8); return;  // the Backspace key sends DEL; the PC's is BS
            case 0: put_scan(out, 3); return;    // Ctrl-@ is an extended key on the PC
            default: put_char(out, b); return;
        }
    }
    if (b >= 0xC2 && b <= 0xDF) {
        d.utf8_cp = b & 0x1F;
        d.utf8_left = d.utf8_len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        d.utf8_cp = b & 0x0F;
        d.utf8_left = d.utf8_len = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
        d.utf8_cp = b & 0x07;
        d.utf8_left = d.utf8_len = 4;
    } else {
        return;  // a stray continuation or a byte UTF-8 never uses
    }
    --d.utf8_left;
}

}  // namespace

TermFamily term_family(std::string_view term) {
    if (term.starts_with("rxvt") || term.starts_with("putty")) return TermFamily::kRxvt;
    if (term.starts_with("linux")) return TermFamily::kLinux;
    return TermFamily::kXterm;
}

bool key_put(KeyQueue& q, LocalKey key) {
    if (q.count == kKeyQueueMax) return false;
    q.keys[(q.head + q.count) % kKeyQueueMax] = key;
    ++q.count;
    return true;
}

LocalKey key_take(KeyQueue& q) {
    if (q.count == 0) return LocalKey{};
    LocalKey key = q.keys[q.head];
    q.head = (q.head + 1) % kKeyQueueMax;
    --q.count;
    return key;
}

LocalKey key_front(const KeyQueue& q) { return q.count == 0 ? LocalKey{} : q.keys[q.head]; }

void key_feed(KeyDecoder& d, unsigned char b, KeyQueue& out) {
    if (d.discarding) {
        // The rest of an over-long sequence goes, through its final byte.
        if (is_final(b) || b == '$') {
            d.discarding = false;
            return;
        }
        if (b >= 0x20 && b <= 0x3F) return;
        d.discarding = false;  // a byte that cannot be in it: the sequence is over
    }
    if (d.seq_len > 0) {
        d.seq[d.seq_len++] = b;
        SeqResult r = classify(d);
        switch (r.what) {
            case Seq::kMore:
                if (d.seq_len == kKeySeqMax) {
                    d.seq_len = 0;
                    d.discarding = true;
                }
                return;
            case Seq::kKey:
                d.seq_len = 0;
                put_scan(out, r.code);
                return;
            case Seq::kChar:
                d.seq_len = 0;
                put_char(out, r.code);
                return;
            case Seq::kUnknown: d.seq_len = 0; return;
            case Seq::kNotSeq: {
                // At most ESC, ESC and one byte are held here.
                unsigned char rest[kKeySeqMax];
                int n = d.seq_len - 1;
                for (int i = 0; i < n; ++i) rest[i] = d.seq[i + 1];
                d.seq_len = 0;
                put_char(out, kEsc);
                for (int i = 0; i < n; ++i) key_feed(d, rest[i], out);
                return;
            }
            case Seq::kBroken:
                d.seq_len = 0;
                key_feed(d, b, out);
                return;
        }
        return;
    }
    if (b == kEsc) {
        d.utf8_left = 0;  // a character cut short by ESC is dropped
        d.seq[0] = kEsc;
        d.seq_len = 1;
        return;
    }
    feed_plain(d, b, out);
}

void key_feed(KeyDecoder& d, std::string_view bytes, KeyQueue& out) {
    for (char c : bytes) key_feed(d, static_cast<unsigned char>(c), out);
}

bool key_pending(const KeyDecoder& d) { return d.seq_len > 0 || d.utf8_left > 0 || d.discarding; }

void key_wait_over(KeyDecoder& d, KeyQueue& out) {
    d.discarding = false;
    d.utf8_left = 0;
    if (d.seq_len == 0) return;
    int n = d.seq_len;
    unsigned char second = n >= 2 ? d.seq[1] : 0;
    d.seq_len = 0;
    if (n > 2) return;
    put_char(out, kEsc);
    if (n == 2) {
        if (second == kEsc)
            put_char(out, kEsc);
        else
            feed_plain(d, second, out);
    }
}

}  // namespace terminal
