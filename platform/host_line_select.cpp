// The line the node names: its device string read as a kind of line, and
// that line opened.
#include <cctype>
#include <string>

#include "platform/host_line.h"
#include "platform/host_rlogin.h"
#include "platform/host_serial.h"
#include "platform/host_socket.h"
#include "platform/serial.h"

namespace platform {

namespace {

std::string selected;
bool selected_telnet = true;
// The caller was put on standard input and output once: the run has no
// sysop's console from then on, whatever is selected later.
bool stdio_named = false;

bool names_stdio(std::string_view device) {
    constexpr std::string_view kStdio = "STDIO";
    if (device.size() != kStdio.size()) return false;
    for (size_t i = 0; i < device.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(device[i])) != kStdio[i]) return false;
    return true;
}

// A device string's kind word ("SOCKET:", any case) and what follows it.
bool names_kind(std::string_view device, std::string_view kind, std::string_view& rest) {
    if (device.size() < kind.size()) return false;
    for (size_t i = 0; i < kind.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(device[i])) != kind[i]) return false;
    rest = device.substr(kind.size());
    return true;
}

}  // namespace

std::unique_ptr<LineKind> open_selected(int16_t port, int16_t& irq, int32_t speed, int16_t flow, int16_t fossil,
                                        std::string& why) {
    // A device named for the node is the line whatever its port number
    // says. Port 0 without one has no line to open: a door that went on
    // would have no caller.
    if (port == 0 && selected.empty()) {
        why = "port 0 has no serial device (no address in the port table of KESTREL.INI, no DEVICE= for the node)";
        return nullptr;
    }
    if (names_stdio(selected)) return open_stdio();

    std::string_view rest;
    if (names_kind(selected, "SOCKET:", rest)) {
        int fd = inherited_descriptor(rest, true, why);
        return fd >= 0 ? open_socket(fd, true, "socket " + std::to_string(fd), selected_telnet) : nullptr;
    }
    if (names_kind(selected, "RLOGIN:", rest)) {
        int fd = inherited_descriptor(rest, true, why);
        return fd >= 0 ? open_rlogin(fd) : nullptr;
    }
    if (names_kind(selected, "TCP:", rest)) {
        int fd = connect_to(rest, why);
        return fd >= 0 ? open_socket(fd, false, std::string(rest), selected_telnet) : nullptr;
    }
    if (names_kind(selected, "FD:", rest)) {
        int fd = inherited_descriptor(rest, false, why);
        return fd >= 0 ? open_inherited_device(fd, speed, flow) : nullptr;
    }

    std::string path = selected.empty() ? device_for(port, fossil) : selected;
    if (path.empty()) {
        why = "no serial device for port " + std::to_string(port);
        return nullptr;
    }
    std::unique_ptr<LineKind> kind = open_device(path, speed, flow, why);
    if (kind && fossil != 0) irq = 0x1954;  // what a FOSSIL answers to its initialisation
    return kind;
}

void com_select(std::string_view device, bool telnet) {
    selected = device;
    selected_telnet = telnet;
    if (names_stdio(device)) stdio_named = true;
    com_line_changed();
}

bool com_on_stdio() { return stdio_named; }

const std::string& com_selected() { return selected; }

}  // namespace platform
