// The serial line to the caller: the one line of the run and the only way
// bytes reach the caller. Port 0 is no line: sends do nothing and the
// carrier is present.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/cp437.h"

namespace platform {

// Opens the line. Flow control: 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both.
// Speed 0 leaves the line as the BBS left it. Returns false when the line
// cannot be opened; why is then in COMERROR.
bool COMOPEN(int16_t port, int16_t& irq, int16_t data_bits, int16_t parity, int16_t stop_bits, int32_t speed,
             int16_t flow, int16_t fossil);
void COMCLOSE();
void COMPURGE();
int16_t COMREADY();
int16_t COMGETC();
int16_t COMPUTC(unsigned char byte);
void COMPUTS(std::string_view text);
int16_t COMWATCH(int16_t mode);
int16_t COMLOST();
Cp437 COMIDENT();
Cp437 COMERROR();

// Chooses the backend of the next COMOPEN, which then opens it even for
// port 0 (a port the configuration's port table lacks): empty for the host's serial
// device of the port (COM1 /dev/ttyS0 ... COM4 /dev/ttyS3, the same for
// their UART base addresses and FOSSIL port numbers), "STDIO" for the
// caller on standard input and output, or the path of a device (a serial
// port or a pseudo-terminal).
void com_select(std::string_view device);

// The file descriptor the idle wait watches for the caller; -1 for none.
int com_wait_fd();

// True when the caller is on the program's standard input and output; the
// run then has no sysop's console.
bool com_on_stdio();

}  // namespace platform
