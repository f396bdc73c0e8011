// PCBOARD.SYS and USERS.SYS: fixed records, 16-bit integers little-endian
// and signed, text fields blank-padded. A file shorter than its record
// reads as zeros beyond its end.
#include <array>
#include <cstdint>

#include "door/door.h"
#include "door/dropfile.h"
#include "door/dropfile_text.h"
#include "door/numbers.h"

namespace door {

using namespace drop;

namespace {

constexpr size_t kPcboardSize = 128;
constexpr size_t kUsersSize = 258;

// The record's bytes from the start of the file; the rest of a longer file
// is not looked at.
template <size_t N>
std::array<unsigned char, N> record_of(const Cp437& data) {
    std::array<unsigned char, N> record{};
    for (size_t i = 0; i < N && i < data.size(); ++i) record[i] = static_cast<unsigned char>(data[i]);
    return record;
}

template <size_t N>
int16_t int_at(const std::array<unsigned char, N>& record, size_t offset) {
    return static_cast<int16_t>(static_cast<uint16_t>(record[offset] | record[offset + 1] << 8));
}

// A text field as the BBS wrote it, blanks kept; a NUL ends it.
template <size_t N>
Cp437 text_at(const std::array<unsigned char, N>& record, size_t offset, size_t width) {
    Cp437 text(reinterpret_cast<const char*>(record.data() + offset), width);
    return text.substr(0, text.find('\0'));
}

}  // namespace

int16_t RDPCBSYS(std::string_view path) {
    RoutineName routine("read.pcbsys");
    std::optional<Cp437> data = read_drop(path);
    if (!data) return 1;
    auto pcb = record_of<kPcboardSize>(*data);
    Cp437 port_speed = text_at(pcb, 13, 5);     // 13
    Cp437 connect_speed = text_at(pcb, 18, 5);  // 18
    // "LOCAL" in either speed field, in any capitals, is a local run.
    if (upper(port_speed).find("LOCAL") != Cp437::npos || upper(connect_speed).find("LOCAL") != Cp437::npos) {
        Door.LocalMode = 1;
    } else {
        Door.LocalMode = 0;
        Door.PortBps = text_number32(port_speed);
        Door.ConnectBps = text_number32(connect_speed);
    }
    Door.UserName = text_at(pcb, 84, 25);  // 84: trailing blanks kept
    // 111: the node, when the command line gave node 0; 0 there is node 1.
    if (Door.NodeNum == 0) Door.NodeNum = pcb[111] == 0 ? int16_t{1} : int16_t{pcb[111]};
    Door.TimeLimit = int_at(pcb, 109);                 // 109
    Door.ComPort = text_number(text_at(pcb, 125, 1));  // 125: one digit
    Door.TimeLeft = int_at(pcb, 61);                   // 61
    Door.UserRecord = int_at(pcb, 23);                 // 23
    if (pcb[11] == 'Y') Door.GraphMode = 1;            // 11: "Y" colour
    split_name(Door.UserName);
    Door.LastName = capitalised(Door.LastName);
    // A missing USERS.SYS leaves its fields as they were.
    RDPCBUSR(beside(dir_of(path), "USERS.SYS"));
    return 0;
}

int16_t RDPCBUSR(std::string_view path) {
    RoutineName routine("read.pcbuser");
    std::optional<Cp437> data = read_drop(path);
    if (!data) return 1;
    auto user = record_of<kUsersSize>(*data);
    Door.SecLevel = int_at(user, 145);      // 145
    Door.Protocol = text_at(user, 141, 1);  // 141: a letter
    Door.Uploads = int_at(user, 150);       // 150
    Door.Downloads = int_at(user, 152);     // 152
    Door.PageLength = user[149];            // 149: one byte
    Door.TimesOn = int_at(user, 147);       // 147
    return 0;
}

}  // namespace door
