// Telnet on a caller's socket whose options the board has already
// negotiated: commands taken out of what the caller sends, his requests
// answered, 0xFF doubled on the way out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace terminal {

namespace telnet {

// The command bytes, as the protocol spells them.
constexpr unsigned char SE = 240;
constexpr unsigned char SB = 250;
constexpr unsigned char WILL = 251;
constexpr unsigned char WONT = 252;
constexpr unsigned char DO = 253;
constexpr unsigned char DONT = 254;
constexpr unsigned char IAC = 255;

// The options the door has: it echoes, needs no go-ahead and sends 8-bit
// bytes. The caller may suppress go-ahead and send 8-bit bytes too.
constexpr unsigned char kBinary = 0;
constexpr unsigned char kEcho = 1;
constexpr unsigned char kSuppressGoAhead = 3;

// The longest subnegotiation taken out of the input. One that runs on past
// it is given up, and what follows counts as the caller's bytes again, so
// a client that never ends one cannot swallow the session.
constexpr size_t kSubnegotiationMax = 512;

// Each option's state on each side, as the board left the session: the
// door's echo, suppressed go-ahead and binary are on; nothing else is.
enum OptionFlags : uint8_t {
    kUsOn = 1,     // the door does it
    kUsTold = 2,   // the door has said so since the last change
    kHimOn = 4,    // the caller does it
    kHimTold = 8,  // the door has said what it thinks of that
};
constexpr std::array<uint8_t, 256> initial_options() {
    std::array<uint8_t, 256> options{};
    options[kBinary] = options[kEcho] = options[kSuppressGoAhead] = kUsOn;
    return options;
}

}  // namespace telnet

struct TelnetState {
    enum class At : uint8_t { kData, kIac, kVerb, kSub, kSubIac } at = At::kData;
    unsigned char verb = 0;  // WILL, WONT, DO or DONT, waiting for its option
    bool after_cr = false;   // the last byte of data was CR
    size_t sub_length = 0;   // bytes of the subnegotiation under way
    std::array<uint8_t, 256> options = telnet::initial_options();
};

// Takes bytes the caller sent: appends his data to data (never more bytes
// than came in; CR NUL and CR LF are one CR) and the door's answers to his
// requests to answers (never more bytes than came in either).
void telnet_receive(TelnetState& state, std::string_view bytes, std::string& data, std::string& answers);

// Appends bytes to out with every 0xFF doubled (IAC IAC).
void telnet_escape(std::string_view bytes, std::string& out);

}  // namespace terminal
