// Readers of the drop files that BBS software leaves for a door. Each fills
// the call record from the file and gives 0, or 1 when the file cannot be
// read. A file is found whatever the case of its name (door.sys, DOOR.SYS),
// a line ends at LF with a CR before it dropped, a NUL ends the text of a
// field, and a file that ends early keeps what was read.
#pragma once

#include <cstdint>
#include <string_view>

namespace door {

// The drop files the door reads, as a sysop is told them.
constexpr std::string_view kDropFileKinds =
    "DOOR.SYS, DOOR32.SYS, SFDOORS.DAT, CHAIN.TXT, DORINFOn.DEF, CALLINFO.BBS and PCBOARD.SYS";

// DOOR.SYS, 52 lines; with EXITINFO.BBS beside it on an RA system and
// DUMMYLOK.DAT in the BBS's main directory on a GAP system.
int16_t RDDOORSY(std::string_view path);
// SFDOORS.DAT, 34 lines.
int16_t RDSFDOOR(std::string_view path);
// CHAIN.TXT, 30 lines.
int16_t RDCHAIN(std::string_view path);
// DORINFOn.DEF, 12 lines.
int16_t RDDORINF(std::string_view path);
// CALLINFO.BBS, 21 lines, or the longer layout of 36 lines.
int16_t RDCALLIN(std::string_view path);
// DOOR32.SYS, 11 lines; its line may be a socket or a serial descriptor
// that the BBS leaves open for the door.
int16_t RDDOOR32(std::string_view path);
// PCBOARD.SYS, a 128-byte record, then USERS.SYS from the same directory.
int16_t RDPCBSYS(std::string_view path);
// USERS.SYS, the caller's 258-byte record; 1 when it is missing, which is
// no error for RDPCBSYS.
int16_t RDPCBUSR(std::string_view path);

}  // namespace door
