// A kind of caller's line on the host, behind one interface: how it is
// opened, written, read, watched for its hang-up, put back and closed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// A hang-up, an error or a closed descriptor, as poll() reports them
// whatever was asked for (its value comes from <poll.h>, which stays out
// of headers).
extern const short kHangUp;

// What differs between the kinds of line. What they share (the gathering,
// the receive buffer, the stall rules, the carrier's state, telnet and the
// character set) is the line's own, above every kind. The defaults are a
// terminal's or a pipe's: read() and write(), a hang-up that poll() shows.
class LineKind {
public:
    LineKind() = default;
    LineKind(const LineKind&) = delete;
    LineKind& operator=(const LineKind&) = delete;
    virtual ~LineKind() = default;

    // The descriptors the caller's bytes come in on and go out on.
    int in_fd() const { return in_; }
    int out_fd() const { return out_; }

    // As write() and read(): bytes taken, or -1 with errno.
    virtual ssize_t write(const char* data, size_t n);
    virtual ssize_t read(unsigned char* data, size_t n);

    // Telnet is spoken on the line.
    virtual bool telnet() const { return false; }
    // What the kind calls itself for COMIDENT.
    virtual std::string ident() const = 0;

    // Whether what poll() reported in a wait is the line's hang-up.
    virtual bool hung_up(short in_events, short out_events) const;
    // Whether what poll() reported while the door waits for a full line to
    // take more (on the output) is the line's hang-up.
    virtual bool hung_up_while_full(short revents) const;
    // What a wait asks of the input besides the caller's bytes and room for
    // output.
    virtual short end_events() const { return 0; }
    // Looks at the carrier without waiting: true when it is gone. Made only
    // where the line's waits and writes cannot show it: for a serial port's
    // DCD at every test, and before a full gathering goes out in the middle
    // of a screen.
    virtual bool carrier_gone() const;
    // The carrier is a serial port's DCD, which no poll() shows: a wait
    // looks at it in slices.
    virtual bool modem() const { return false; }
    // A wait for the hang-up goes on past the caller's end while bytes of
    // his are left to read: they come first. Otherwise any event but room
    // for output ends that wait.
    virtual bool ends_after_unread() const { return false; }

    // Puts back what the door changed on the descriptors and closes what
    // the door opened.
    virtual void close() = 0;

protected:
    int in_ = -1;
    int out_ = -1;
};

// Opens the line com_select chose, or the host's device of the port;
// nullptr, with why, when it does not open. A FOSSIL's port sets irq.
std::unique_ptr<LineKind> open_selected(int16_t port, int16_t& irq, int32_t speed, int16_t flow, int16_t fossil,
                                        std::string& why);

// No line: a local run, or a line that did not open.
std::unique_ptr<LineKind> no_line();

// A serial device or pseudo-terminal by its path; nullptr, with why, when
// it cannot be the caller's line.
std::unique_ptr<LineKind> open_device(const std::string& path, int32_t speed, int16_t flow, std::string& why);
// A terminal the board left open on fd (checked already): never closed.
std::unique_ptr<LineKind> open_inherited_device(int fd, int32_t speed, int16_t flow);
// The host device behind a COM port number, a UART base address or a
// FOSSIL port number; empty for none.
std::string device_for(int16_t port, int16_t fossil);

// The caller on standard input and output.
std::unique_ptr<LineKind> open_stdio();

// A connected socket: inherited from the board (never closed) or connected
// to it; telnet is spoken on it when telnet is true.
std::unique_ptr<LineKind> open_socket(int fd, bool inherited, std::string name, bool telnet);

// What the door changes on a line's descriptors, kept to put back at the
// close and by the signal handlers (com_signal_restore).
//
// Makes the terminal fd raw for the run: 8N1 at speed for a device (0
// leaves the speed and the data format as they were), flow control as
// COMOPEN takes it.
void terminal_make_raw(int fd, int32_t speed, int16_t flow, bool device);
// Puts back the settings terminal_make_raw found, if it found any.
void terminal_put_back();
// Makes an inherited descriptor non-blocking for the run.
void flags_make_nonblocking(int fd);
// Puts back the flags flags_make_nonblocking found, if it found any.
void flags_put_back();

}  // namespace platform
