// The serial line to the caller: the one line of the run and the only way
// bytes reach the caller, whatever carries them (a serial port, a
// pseudo-terminal, standard input and output, a socket). Port 0 is no line: sends do nothing and the
// carrier is present.
#pragma once

#include <cstdint>
#include <string_view>

#include "terminal/cp437.h"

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
// 1 once the carrier is gone. The line's waits, reads and writes find a
// hang-up as it happens (a poll() that reports it, the caller's end at a
// read, a write that fails), so asking costs no system call; a serial
// port's DCD, which none of them shows, is looked at with each question.
int16_t COMLOST();
Cp437 COMIDENT();
Cp437 COMERROR();

// Chooses the backend of the next COMOPEN, which then opens it even for
// port 0 (a port the configuration's port table lacks): empty for the
// host's serial device of the port (COM1 /dev/ttyS0 ... COM4 /dev/ttyS3,
// the same for their UART base addresses and FOSSIL port numbers),
// "STDIO" for the caller on standard input and output, the path of a
// terminal (a serial port or a pseudo-terminal), "FD:n" for a terminal the
// board left open on descriptor n, "SOCKET:n" for a connected socket the
// board left open on descriptor n, or "TCP:host:port" for a connection the
// door makes to the board. The kind words may be in any case. A socket
// line speaks telnet unless telnet is false (the node's TELNET=OFF).
// Descriptors the board left open stay open at COMCLOSE, with their
// settings as they were; everything else the door opened it closes.
//
// What the door sends is gathered and leaves when the door waits (the
// idle wait, com_wait_hangup, COMCLOSE) or when the gathering is full: a
// screen goes out in a few writes, an echo at the next wait. A socket is
// never waited for at a prompt; only a full gathering waits for the caller
// to take it, watching for the hang-up, and only while the line takes
// bytes: a line that has taken none for a second is stalled, and the door
// goes on without waiting for it (what it sends then is kept up to a small
// bound, the rest dropped) until the line takes a byte again. While the
// gathering is full the caller is not read.
void com_select(std::string_view device, bool telnet = true);

// A line that takes no byte for ms while bytes wait for it is a lost
// carrier (0 never): the node's inactivity limit, handed over at start-up.
// Five minutes until it is given; it holds for every line opened after.
void com_stall_limit(int64_t ms);

// What the idle wait watches of the line: poll() events for each
// descriptor. Asking for it sends what was gathered, as far as the line
// takes it now.
struct LineWatch {
    int fd = -1;              // the caller's input; -1 for none
    short events = 0;         // the caller's bytes (none while some wait unread), his end, room for output
    int out_fd = -1;          // the caller's output when that is another descriptor
    short out_events = 0;     // room for output there
    bool lost = false;        // the line was found lost since the last wait: do not wait
    bool modem = false;       // the carrier is a serial port's DCD, which no poll() shows
    int64_t lost_in_ms = -1;  // the line is lost if it takes nothing for this long; -1 nothing waits
};
LineWatch com_wait_watch();
// What poll() reported for the watched descriptors: room for more output,
// or a hang-up, which is the line's loss.
void com_wait_woke(int in_events, int out_events);

// Sleeps up to ms, woken early only by a hang-up of the line; true when
// the line hung up (at once when it is known lost). What was gathered goes
// out meanwhile. With no line open a plain sleep.
bool com_wait_hangup(int64_t ms);

// True once the caller was put on the program's standard input and output
// (com_select "STDIO"), whatever is selected later: the run then has no
// sysop's console for good.
bool com_on_stdio();

// The caller's character set. The door speaks code page 437 whatever it
// is; the line turns it at its edge.
enum class Charset { kCp437, kUtf8 };
// Sets the character set of the open line (COMOPEN starts every line in
// code page 437). With UTF-8 every byte above 127 that goes to the caller
// leaves as its Unicode character, and the caller's UTF-8 comes back as
// code page 437, a character it lacks dropped; telnet's commands are taken
// out before and 0xFF is doubled after, so UTF-8, which has no 0xFF, is
// never escaped. Bytes already gathered keep the set they were sent in.
void com_charset(Charset charset);

}  // namespace platform
