// The spy's messages: a frame comes back as it went, the reader takes its
// bytes in any pieces, and what is not the protocol ends the connection.
#include "terminal/spy_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace terminal {
namespace {

TextScreen sample_screen() {
    TextScreen s;
    for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenCols; ++c)
            s.cells[r][c] =
                Cell{static_cast<unsigned char>((r * kScreenCols + c) % 256), static_cast<uint8_t>((r + c) % 256)};
    s.row = 24;
    s.col = 80;
    s.cursor_visible = false;
    return s;
}

// Every message read back from one stream of bytes.
std::vector<std::pair<char, std::string>> read_all(SpyReader& reader, SpyReader::Result& last) {
    std::vector<std::pair<char, std::string>> out;
    char type = 0;
    std::string payload;
    while ((last = reader.next(type, payload)) == SpyReader::Result::kMessage) out.emplace_back(type, payload);
    return out;
}

TEST(SpyProtocol, FrameComesBackAsItWent) {
    SpyStatus status{.node = 300, .name = Cp437("ANNA \xE9LEE"), .minutes_left = -7, .idle_secs = 70000, .chat = true};
    std::optional<SpyFrame> f = spy_read_frame(spy_frame_payload(sample_screen(), status));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->screen.cells, sample_screen().cells);
    EXPECT_EQ(f->screen.row, 24);
    EXPECT_EQ(f->screen.col, 80);
    EXPECT_FALSE(f->screen.cursor_visible);
    EXPECT_EQ(f->status.node, 300);
    EXPECT_EQ(f->status.name, status.name);
    EXPECT_EQ(f->status.minutes_left, -7);
    EXPECT_EQ(f->status.idle_secs, 70000);
    EXPECT_TRUE(f->status.chat);
}

TEST(SpyProtocol, OutOfRangeFieldsAreBoundedBothWays) {
    SpyStatus status{.node = 0, .name = Cp437(300, 'x'), .minutes_left = 99999, .idle_secs = -5, .chat = false};
    std::string payload = spy_frame_payload(TextScreen{}, status);
    std::optional<SpyFrame> f = spy_read_frame(payload);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->status.name.size(), 255u);
    EXPECT_EQ(f->status.minutes_left, 32767);
    EXPECT_EQ(f->status.idle_secs, 0);
    // A cursor outside the screen is put on its edge; a frame of the wrong
    // size is none.
    payload[0] = 0;
    payload[1] = static_cast<char>(200);
    f = spy_read_frame(payload);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->screen.row, 1);
    EXPECT_EQ(f->screen.col, kScreenCols);
    EXPECT_FALSE(spy_read_frame(payload.substr(1)));
    EXPECT_FALSE(spy_read_frame(payload + "x"));
    EXPECT_FALSE(spy_read_frame(""));
}

// Changes made to the screen a spy had give the door's next screen, cell
// for cell, colour for colour, with its cursor; when they would be no
// shorter than the whole frame there are none, and the whole frame goes.
TEST(SpyProtocol, ChangesMakeTheNextScreen) {
    const TextScreen before = sample_screen();
    auto changed = [&](std::initializer_list<int> places, uint8_t attr = 0x4E) {
        TextScreen s = before;
        for (int at : places) s.cells[at / kScreenCols][at % kScreenCols] = Cell{'#', attr};
        s.row = 3;
        s.col = 7;
        s.cursor_visible = true;
        return s;
    };
    TextScreen colour_only = before;
    colour_only.cells[5][5].attr ^= 0x80;  // the same character, blinking now
    TextScreen everything = before;        // the sample has no cell '#' on 0x00
    for (auto& row : everything.cells) row.fill(Cell{'#', 0});
    struct {
        const char* what;
        TextScreen after;
        bool whole;  // the changes would not be shorter
    } cases[] = {
        {"only the cursor moved", changed({}), false},
        {"the first and the last cell", changed({0, kScreenRows * kScreenCols - 1}), false},
        {"cells with short gaps between them", changed({10, 12, 15, 19, 24, 30}), false},
        {"a colour alone", colour_only, false},
        {"every cell", everything, true},
    };
    const SpyStatus status{.node = 2, .name = Cp437("ANNA"), .minutes_left = 12, .idle_secs = 9, .chat = true};
    SpyFrame had{before, SpyStatus{}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<std::string> payload = spy_changes_payload(before, c.after, status);
        ASSERT_EQ(!payload, c.whole);
        if (!payload) continue;
        EXPECT_LT(payload->size(), spy_frame_payload(c.after, status).size());
        std::optional<SpyFrame> f = spy_read_changes(*payload, had);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->screen.cells, c.after.cells);
        EXPECT_EQ(f->screen.row, c.after.row);
        EXPECT_EQ(f->screen.col, c.after.col);
        EXPECT_EQ(f->screen.cursor_visible, c.after.cursor_visible);
        EXPECT_EQ(f->status.name, status.name);
        EXPECT_EQ(f->status.minutes_left, 12);
        EXPECT_TRUE(f->status.chat);
    }
}

// Changes that leave the screen or are cut short are refused, and the
// screen the spy had is untouched.
TEST(SpyProtocol, DamagedChangesAreRefused) {
    const std::string head("\x01\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00", 12);  // no name
    auto run = [](unsigned first, unsigned count, std::string_view cells) {
        std::string r;
        for (unsigned v : {first, count}) {
            r += static_cast<char>(v & 0xff);
            r += static_cast<char>(v >> 8);
        }
        return r.append(cells);
    };
    struct {
        const char* what;
        std::string payload;
    } cases[] = {
        {"a run past the last cell", head + run(1999, 2, "aAbB")},
        {"a run that starts past it", head + run(2000, 1, "aA")},
        {"a run of no cells", head + run(5, 0, "")},
        {"a run with a count near the limit", head + run(1, 0xffff, "aA")},
        {"cells cut short", head + run(0, 2, "aAb")},
        {"a run's head cut short", head + run(0, 1, "aA") + "\x05"},
        {"a name past the end", std::string("\x01\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x09"
                                            "AB",
                                            14)},
        {"nothing at all", ""},
    };
    SpyFrame had{sample_screen(), SpyStatus{.node = 1, .name = Cp437("BOB")}};
    const SpyFrame kept = had;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(spy_read_changes(c.payload, had));
        EXPECT_EQ(had.screen.cells, kept.screen.cells);
        EXPECT_EQ(had.status.name, kept.status.name);
    }
    // The same head with a run that fits is read.
    std::optional<SpyFrame> f = spy_read_changes(head + run(1999, 1, "aA"), had);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->screen.cells[kScreenRows - 1][kScreenCols - 1], (Cell{'a', 'A'}));
}

TEST(SpyProtocol, KeysComeBackAsTheyWent) {
    for (LocalKey key :
         {LocalKey{LocalKey::kChar, 'a', 0}, LocalKey{LocalKey::kChar, 0, 0}, LocalKey{LocalKey::kExtended, 0, 72}}) {
        std::optional<LocalKey> back = spy_read_key(spy_key_payload(key));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->kind, key.kind);
        EXPECT_EQ(back->ch, key.ch);
        EXPECT_EQ(back->scan, key.scan);
    }
    EXPECT_FALSE(
        spy_read_key(std::string("\x03"
                                 "a\0",
                                 3)));
    EXPECT_FALSE(
        spy_read_key("\x01"
                     "a"));
}

// The door's greeting and three messages, read in pieces of every size.
TEST(SpyProtocol, ReaderTakesBytesInAnyPieces) {
    const std::string frame = spy_frame_payload(sample_screen(), SpyStatus{.node = 1, .name = {}});
    const std::string stream = spy_greeting() + spy_message(kSpyFrame, frame) + spy_message(kSpyShell, "") +
                               spy_message(kSpyEnd, "The caller quit.");
    for (size_t piece : {size_t{1}, size_t{2}, size_t{7}, size_t{4096}, stream.size()}) {
        SpyReader reader(true);
        std::vector<std::pair<char, std::string>> got;
        SpyReader::Result last = SpyReader::Result::kNone;
        for (size_t at = 0; at < stream.size(); at += piece) {
            reader.feed(std::string_view(stream).substr(at, piece));
            for (auto& m : read_all(reader, last)) got.push_back(m);
            ASSERT_NE(last, SpyReader::Result::kBad) << piece;
        }
        ASSERT_EQ(got.size(), 3u) << piece;
        EXPECT_EQ(reader.version(), kSpyVersion);
        EXPECT_EQ(got[0], std::make_pair(kSpyFrame, frame));
        EXPECT_EQ(got[1], std::make_pair(kSpyShell, std::string()));
        EXPECT_EQ(got[2], std::make_pair(kSpyEnd, std::string("The caller quit.")));
    }
}

TEST(SpyProtocol, WhatIsNotTheProtocolIsRefused) {
    struct Case {
        const char* what;
        bool greeting;
        std::string bytes;
        std::optional<int> version;
    };
    std::string too_long = "K";
    too_long += static_cast<char>(0xff);
    too_long += static_cast<char>(0xff);
    const std::vector<Case> cases = {
        {"a door of another version", true, "PLUMHALL-SPY 2\n", 2},
        {"no spy greeting", true, "SSH-2.0-OpenSSH\r\n", -1},
        {"a greeting without a number", true, "PLUMHALL-SPY x\n", -1},
        {"an endless greeting", true, std::string(64, 'P'), std::nullopt},
        {"a payload over the bound", false, too_long, std::nullopt},
    };
    for (const Case& c : cases) {
        SpyReader reader(c.greeting);
        reader.feed(c.bytes);
        SpyReader::Result last = SpyReader::Result::kNone;
        EXPECT_TRUE(read_all(reader, last).empty()) << c.what;
        EXPECT_EQ(last, SpyReader::Result::kBad) << c.what;
        EXPECT_EQ(reader.version(), c.version) << c.what;
    }
}

// The bytes on the socket, as the README gives them to anyone writing a
// spy of their own: numbers low byte first, a frame's fields in order.
TEST(SpyProtocol, BytesOnTheWire) {
    EXPECT_EQ(spy_greeting(), "PLUMHALL-SPY 1\n");
    EXPECT_EQ(spy_message(kSpyEnd, "The caller quit."), std::string("E\x10\x00The caller quit.", 19));
    EXPECT_EQ(spy_message(kSpyShellDone, ""), std::string("D\x00\x00", 3));
    EXPECT_EQ(spy_message(kSpyFrame, std::string(0x0102, 'x')).substr(0, 3), "F\x02\x01");
    EXPECT_EQ(spy_key_payload(LocalKey{LocalKey::kChar, 'a', 0}), (std::string{'\x01', 'a', '\x00'}));
    EXPECT_EQ(spy_key_payload(LocalKey{LocalKey::kExtended, 0, 72}), (std::string{'\x02', '\x00', '\x48'}));

    TextScreen screen;
    screen.cells[0][0] = Cell{'A', 0x1F};
    screen.cells[kScreenRows - 1][kScreenCols - 1] = Cell{0xDB, 0x8C};
    screen.row = 24;
    screen.col = 80;
    screen.cursor_visible = true;
    SpyStatus status{.node = 300, .name = Cp437("ANNA"), .minutes_left = -7, .idle_secs = 70000, .chat = true};
    const std::string payload = spy_frame_payload(screen, status);
    ASSERT_EQ(payload.size(), 16u + 4000u);
    EXPECT_EQ(payload.substr(0, 16), std::string("\x18\x50\x03"      // row 24, column 80, cursor and chat
                                                 "\x2C\x01"          // node 300
                                                 "\xF9\xFF"          // 7 minutes past the limit
                                                 "\x70\x11\x01\x00"  // 70000 idle seconds
                                                 "\x04"
                                                 "ANNA",
                                                 16));
    EXPECT_EQ(payload.substr(16, 4), "A\x1F \x07");  // row 1: 'A' bright white on blue, then a blank
    EXPECT_EQ(payload.substr(payload.size() - 2), "\xDB\x8C");

    // One cell changed, row 2 column 3 (place 82), and the cursor after it.
    TextScreen next = screen;
    next.cells[1][2] = Cell{'X', 0x07};
    next.col = 4;
    next.row = 2;
    std::optional<std::string> changes = spy_changes_payload(screen, next, status);
    ASSERT_TRUE(changes);
    EXPECT_EQ(*changes, std::string("\x02\x04\x03\x2C\x01\xF9\xFF\x70\x11\x01\x00\x04"
                                    "ANNA"
                                    "\x52\x00\x01\x00"  // from place 82, one cell
                                    "X\x07",
                                    22));
    EXPECT_EQ(spy_message(kSpyChanges, "").substr(0, 1), "C");
}

// A spy written from the README is read: its bytes, not this spy's own
// writer, say what a key and a message are.
TEST(SpyProtocol, ReadsBytesAsTheWireHasThem) {
    SpyReader reader(false);
    reader.feed(
        std::string("K\x03\x00\x02\x00\x3B"
                    "D\x00\x00",
                    9));
    char type = 0;
    std::string payload;
    ASSERT_EQ(reader.next(type, payload), SpyReader::Result::kMessage);
    EXPECT_EQ(type, kSpyKey);
    std::optional<LocalKey> key = spy_read_key(payload);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->kind, LocalKey::kExtended);
    EXPECT_EQ(key->scan, 59);  // F1
    ASSERT_EQ(reader.next(type, payload), SpyReader::Result::kMessage);
    EXPECT_EQ(type, kSpyShellDone);
    EXPECT_EQ(payload, "");

    std::string frame = std::string(
                            "\x05\x0A\x01\x03\x00\x2D\x00\x10\x0E\x00\x00\x03"
                            "BOB",
                            15) +
                        std::string(4000, '\x07');
    std::optional<SpyFrame> f = spy_read_frame(frame);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->screen.row, 5);
    EXPECT_EQ(f->screen.col, 10);
    EXPECT_TRUE(f->screen.cursor_visible);
    EXPECT_FALSE(f->status.chat);
    EXPECT_EQ(f->status.node, 3);
    EXPECT_EQ(f->status.minutes_left, 45);
    EXPECT_EQ(f->status.idle_secs, 3600);
    EXPECT_EQ(f->status.name, "BOB");
    EXPECT_EQ(f->screen.cells[0][0], (Cell{0x07, 0x07}));
}

}  // namespace
}  // namespace terminal
