// Telnet on the caller's socket: feed the caller's bytes, see the door's
// data and its answers.
#include "terminal/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace terminal;

namespace {

struct Received {
    std::string data, answers;
};

// Feeds each piece in turn to one state, as separate reads of the socket.
Received feed(TelnetState& state, std::initializer_list<std::string_view> pieces) {
    Received out;
    for (std::string_view piece : pieces) telnet_receive(state, piece, out.data, out.answers);
    return out;
}

Received feed(std::initializer_list<std::string_view> pieces) {
    TelnetState state;
    return feed(state, pieces);
}

}  // namespace

TEST(Telnet, DataAndCommandsAreTakenApart) {
    using namespace std::string_view_literals;
    struct {
        std::string_view name;
        std::initializer_list<std::string_view> pieces;
        std::string_view data;
    } cases[] = {
        {"plain text", {"look watch\r"}, "look watch\r"},
        {"an escaped 0xFF", {"a\xff\xffz"}, "a\xffz"},
        {"0xFF split between reads", {"a\xff", "\xffz"}, "a\xffz"},
        {"CR NUL is Enter", {"n\r\0y"sv}, "n\ry"},
        {"CR LF is Enter", {"n\r\ny"}, "n\ry"},
        {"CR LF split between reads", {"n\r", "\ny"}, "n\ry"},
        {"three Enters", {"\r\r\n\r\0"sv}, "\r\r\r"},
        {"LF alone stays", {"a\nb"}, "a\nb"},
        {"a NUL alone stays", {"a\0b"sv}, "a\0b"sv},
        {"NOP, go-ahead, are-you-there", {"a\xff\xf1", "b\xff\xf9", "c\xff\xf6"}, "abc"},
        {"a stray SE", {"a\xff\xf0", "b"}, "ab"},
        {"window size", {"a\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"sv, "b"}, "ab"},
        {"terminal type split between reads", {"a\xff\xfa\x18", "\x00xterm\xff"sv, "\xf0", "b"}, "ab"},
        {"0xFF inside a subnegotiation", {"a\xff\xfa\x1f\xff\xff\x50\xff\xf0", "b"}, "ab"},
        {"a command ends a subnegotiation", {"a\xff\xfa\x1f\x00\xff\xf1"sv, "b"}, "ab"},
        {"CR then a command then LF", {"a\r\xff\xf1\nb"}, "a\rb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Received got = feed(c.pieces);
        EXPECT_EQ(got.data, c.data);
        EXPECT_EQ(got.answers, "");
    }
}

// A subnegotiation that never ends is given up at its bound, and the
// caller's keys count again.
TEST(Telnet, EndlessSubnegotiationIsGivenUpAtItsBound) {
    TelnetState state;
    std::string endless(telnet::kSubnegotiationMax - 1, 'x');  // and the option
    Received got = feed(state, {"\xff\xfa\x18", endless});
    EXPECT_EQ(got.data, "");
    got = feed(state, {"xlook\r"});
    EXPECT_EQ(got.data, "look\r");
}

// Each request is answered as the board left the session: the door
// echoes, suppresses go-ahead and sends binary; the caller may suppress
// go-ahead and send binary; everything else is refused. A request that
// repeats what the door has said gets no second answer.
TEST(Telnet, RequestsAreAnsweredOnce) {
    using namespace std::string_view_literals;
    struct {
        std::string_view name;
        std::string_view request;
        std::string_view answer;
    } cases[] = {
        {"DO ECHO", "\xff\xfd\x01", "\xff\xfb\x01"},
        {"DO SGA", "\xff\xfd\x03", "\xff\xfb\x03"},
        {"DO BINARY", "\xff\xfd\x00"sv, "\xff\xfb\x00"sv},
        {"DO NAWS", "\xff\xfd\x1f", "\xff\xfc\x1f"},
        {"DO LINEMODE", "\xff\xfd\x22", "\xff\xfc\x22"},
        {"WILL NAWS", "\xff\xfb\x1f", "\xff\xfe\x1f"},
        {"WILL TTYPE", "\xff\xfb\x18", "\xff\xfe\x18"},
        {"WILL ECHO (both would echo)", "\xff\xfb\x01", "\xff\xfe\x01"},
        {"WILL SGA", "\xff\xfb\x03", "\xff\xfd\x03"},
        {"WILL BINARY", "\xff\xfb\x00"sv, "\xff\xfd\x00"sv},
        {"DONT ECHO", "\xff\xfe\x01", "\xff\xfc\x01"},
        {"DONT NAWS (never on)", "\xff\xfe\x1f", ""},
        {"WONT NAWS (never on)", "\xff\xfc\x1f", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TelnetState state;
        Received got = feed(state, {"a", c.request, "b"});
        EXPECT_EQ(got.data, "ab");
        EXPECT_EQ(got.answers, c.answer);
        EXPECT_EQ(feed(state, {c.request}).answers, "");
    }
}

// A request split between reads is answered when its option arrives, and
// a change of mind is answered again.
TEST(Telnet, ChangesOfMindAreAnswered) {
    TelnetState state;
    EXPECT_EQ(feed(state, {"\xff", "\xfd"}).answers, "");
    EXPECT_EQ(feed(state, {"\x01"}).answers, "\xff\xfb\x01");
    EXPECT_EQ(feed(state, {"\xff\xfe\x01"}).answers, "\xff\xfc\x01");
    EXPECT_EQ(feed(state, {"\xff\xfd\x01"}).answers, "\xff\xfb\x01");
    EXPECT_EQ(feed(state, {"\xff\xfb\x03"}).answers, "\xff\xfd\x03");
    EXPECT_EQ(feed(state, {"\xff\xfc\x03"}).answers, "\xff\xfe\x03");
}

// A client that answers every word of the door, even its answers, with
// the opposite side's word still falls silent: the two never loop.
TEST(Telnet, NaiveClientNeverLoops) {
    TelnetState state;
    // The client's reply to each of the door's words: WILL -> DO, DO ->
    // WILL, WONT -> DONT, DONT -> WONT.
    auto mirror = [](std::string_view words) {
        std::string out(words);
        for (size_t i = 1; i < out.size(); i += 3) {
            const auto verb = static_cast<unsigned char>(out[i]);
            out[i] = static_cast<char>(verb == telnet::WILL   ? telnet::DO
                                       : verb == telnet::DO   ? telnet::WILL
                                       : verb == telnet::WONT ? telnet::DONT
                                                              : telnet::WONT);
        }
        return out;
    };
    std::string words(std::string_view("\xff\xfd\x01\xff\xfd\x1f\xff\xfb\x18\xff\xfb\x03\xff\xfd\x00", 15));
    int rounds = 0;
    while (!words.empty() && rounds < 10) {
        words = mirror(feed(state, {words}).answers);
        ++rounds;
    }
    EXPECT_EQ(words, "");
    EXPECT_LE(rounds, 2);
}

TEST(Telnet, OutputDoublesEvery0xFF) {
    struct {
        std::string_view bytes, sent;
    } cases[] = {{"", ""}, {"plain", "plain"}, {"\xff", "\xff\xff"}, {"a\xff\xffz", "a\xff\xff\xff\xffz"}};
    for (auto [bytes, sent] : cases) {
        SCOPED_TRACE(bytes);
        std::string out = "x";
        telnet_escape(bytes, out);
        EXPECT_EQ(out, "x" + std::string(sent));
    }
}
