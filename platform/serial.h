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
// caller on standard input and output, or the path of a terminal (a serial
// port or a pseudo-terminal). Port 0 with nothing selected has no line:
// COMOPEN refuses it. A line on a socket ("SOCKET:n", "TCP:host:port")
// speaks telnet unless telnet is false (the node's TELNET=OFF).
void com_select(std::string_view device, bool telnet = true);

// What the idle wait watches of the line.
struct LineWatch {
    int fd = -1;         // the caller's input; -1 for none
    int out_fd = -1;     // the caller's output when that is another descriptor
    bool input = false;  // wake for the caller's bytes too; not while some wait unread
    bool lost = false;   // the line was found lost since the last wait: do not wait
    bool modem = false;  // the carrier is a serial port's DCD, which no poll() shows
};
LineWatch com_wait_watch();
// What poll() reported for the watched descriptors: a hang-up there is the
// line's loss.
void com_wait_woke(int in_events, int out_events);

// Sleeps up to ms, woken early only by a hang-up of the line; true when
// the line hung up (at once when it is known lost). With no line open a
// plain sleep.
bool com_wait_hangup(int64_t ms);

// True once the caller was put on the program's standard input and output
// (com_select "STDIO"), whatever is selected later: the run then has no
// sysop's console for good.
bool com_on_stdio();

}  // namespace platform
