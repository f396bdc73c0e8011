// Telnet on the caller's socket: the input's state machine and the
// output's escape.
#include "terminal/telnet.h"

namespace terminal {

namespace {

using namespace telnet;

void say(std::string& answers, unsigned char verb, unsigned char option) {
    answers += static_cast<char>(IAC);
    answers += static_cast<char>(verb);
    answers += static_cast<char>(option);
}

bool door_agrees(unsigned char option) { return option == kEcho || option == kSuppressGoAhead || option == kBinary; }

bool caller_may(unsigned char option) { return option == kSuppressGoAhead || option == kBinary; }

// One request, answered once: a request that asks for what the door has
// already said is not answered again, and an answer is never answered, so
// two ends never send each other the same words for ever.
void negotiate(TelnetState& state, unsigned char verb, unsigned char option, std::string& answers) {
    uint8_t& flags = state.options[option];
    switch (verb) {
        case DO: {
            // The caller asks the door to do it: yes for its own options.
            const bool on = door_agrees(option);
            if (((flags & kUsOn) != 0) == on && (flags & kUsTold) != 0) return;
            flags = static_cast<uint8_t>((flags & ~kUsOn) | (on ? kUsOn : 0) | kUsTold);
            say(answers, on ? WILL : WONT, option);
            return;
        }
        case DONT:
            // The door must stop; when it already has, nothing is asked of it.
            if ((flags & kUsOn) == 0) return;
            flags = static_cast<uint8_t>((flags & ~kUsOn) | kUsTold);
            say(answers, WONT, option);
            return;
        case WILL: {
            // The caller offers to do it: yes for what the door can take.
            const bool on = caller_may(option);
            if (((flags & kHimOn) != 0) == on && (flags & kHimTold) != 0) return;
            flags = static_cast<uint8_t>((flags & ~kHimOn) | (on ? kHimOn : 0) | kHimTold);
            say(answers, on ? DO : DONT, option);
            return;
        }
        case WONT:
            if ((flags & kHimOn) == 0) return;
            flags = static_cast<uint8_t>((flags & ~kHimOn) | kHimTold);
            say(answers, DONT, option);
            return;
        default: return;
    }
}

void take_data(TelnetState& state, unsigned char byte, std::string& data) {
    // The Enter of a telnet client is CR NUL or CR LF: one CR to the door.
    if (state.after_cr && (byte == 0 || byte == '\n')) {
        state.after_cr = false;
        return;
    }
    state.after_cr = byte == '\r';
    data += static_cast<char>(byte);
}

// The byte after an IAC, outside a subnegotiation.
void take_command(TelnetState& state, unsigned char byte, std::string& data) {
    switch (byte) {
        case IAC:
            state.at = TelnetState::At::kData;
            take_data(state, IAC, data);
            return;
        case WILL:
        case WONT:
        case DO:
        case DONT:
            state.verb = byte;
            state.at = TelnetState::At::kVerb;
            return;
        case SB:
            state.sub_length = 0;
            state.at = TelnetState::At::kSub;
            return;
        default:
            // NOP, go-ahead, are-you-there, break and the rest: nothing
            // the door acts on.
            state.at = TelnetState::At::kData;
            return;
    }
}

}  // namespace

void telnet_receive(TelnetState& state, std::string_view bytes, std::string& data, std::string& answers) {
    using At = TelnetState::At;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (state.at) {
            case At::kData:
                if (byte == IAC)
                    state.at = At::kIac;
                else
                    take_data(state, byte, data);
                break;
            case At::kIac: take_command(state, byte, data); break;
            case At::kVerb:
                negotiate(state, state.verb, byte, answers);
                state.at = At::kData;
                break;
            case At::kSub:
                if (byte == IAC)
                    state.at = At::kSubIac;
                else if (++state.sub_length > kSubnegotiationMax)
                    state.at = At::kData;
                break;
            case At::kSubIac:
                if (byte == SE) {
                    state.at = At::kData;
                } else if (byte == IAC) {
                    // A 0xFF of the subnegotiation's own.
                    state.at = ++state.sub_length > kSubnegotiationMax ? At::kData : At::kSub;
                } else {
                    // A command without the SE: the subnegotiation is over.
                    take_command(state, byte, data);
                }
                break;
        }
    }
}

void telnet_escape(std::string_view bytes, std::string& out) {
    for (char c : bytes) {
        out += c;
        if (static_cast<unsigned char>(c) == IAC) out += c;
    }
}

}  // namespace terminal
