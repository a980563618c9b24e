// A serial device opened through termios, shaped after the comm API the serial-port
// driver expects: line settings read and written as one record, time-outs in
// milliseconds for blocking reads and writes, queue counts, purge, break and modem lines.
//
// The device is opened exclusively (an advisory lock on the device node plus TIOCEXCL),
// non-blocking, and always in raw mode: a serial line of this suite carries binary
// frames, so no line discipline processing (echo, canonical input, CR/LF mapping) is
// wanted. Not thread-safe: the owner serialises calls.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Parity kinds of the line settings (the same codes the comm API uses).
enum class SerialParity : uint8_t { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };

// Why an Open failed.
enum class SerialOpenError : uint8_t {
    None = 0,
    Missing,           // no such device (or no device behind a COM number)
    NotATerminal,      // the path is no terminal device
    Busy,              // another program holds the port
    PermissionDenied,  // the user may not open it
    SettingsRefused,   // the device refused the raw line settings
    Other,             // any other system error (see the errno kept with it)
};

// A short text for the reason, for logs and messages: permission denied asks whether
// the user is in the dialout group, which is what it nearly always means.
const char* SerialOpenErrorText(SerialOpenError error);

struct SerialSettings {
    uint32_t baud = 0;
    uint8_t dataBits = 8;        // 5..8
    SerialParity parity = SerialParity::None;
    bool parityCheck = false;    // check the parity of received bytes
    bool twoStopBits = false;
    bool hardwareFlow = false;   // RTS/CTS handshake (termios has one flag for both ways)
};

// Blocking time-outs in milliseconds. A read of n bytes ends when n bytes came, when
// readConstant + readMultiplier * n passed, or when readInterval passed between two
// bytes. A write of n bytes fails after writeConstant + writeMultiplier * n.
struct SerialTimeouts {
    uint32_t readInterval = 0;
    uint32_t readMultiplier = 0;
    uint32_t readConstant = 0;
    uint32_t writeMultiplier = 0;
    uint32_t writeConstant = 0;
};

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort() { Close(); }
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device for reading and writing, exclusively, in raw mode. False when
    // the device is missing, not a terminal, or held by another user of the port;
    // LastOpenError then says which (and LastOpenErrno the system's error number).
    bool Open(const std::string& path);
    SerialOpenError LastOpenError() const { return openError_; }
    int LastOpenErrno() const { return openErrno_; }
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    bool GetSettings(SerialSettings* out) const;
    // Writes the settings; false when the device refuses them. A rate with no termios
    // constant goes through the kernel's arbitrary-rate interface; when that is not
    // supported the rate stays as it was and the call fails.
    bool SetSettings(const SerialSettings& settings);

    void SetTimeouts(const SerialTimeouts& t) { timeouts_ = t; }

    // Reads up to n bytes within the read time-outs; got = bytes read. False only on
    // an I/O error.
    bool Read(void* buffer, uint32_t n, uint32_t* got);
    // Writes n bytes within the write time-out; written = bytes accepted. True only
    // when all were.
    bool Write(const void* data, uint32_t n, uint32_t* written);

    // Bytes in the input queue and not yet sent from the output queue.
    bool QueueCounts(uint32_t* in, uint32_t* out) const;
    // Discards both queues.
    bool Purge();
    bool SetBreak(bool on);

    // Sets or clears the RTS and DTR lines. False on devices without modem lines
    // (a pseudo-terminal has none).
    bool SetRts(bool on);
    bool SetDtr(bool on);
    // True when the device has modem control lines, i.e. is a real RS-232/422 line.
    bool HasModemLines() const;
    // True when the other end is gone: the device hung up (a pseudo-terminal whose
    // master closed, a USB adapter pulled out) or reports an error. Does not wait.
    bool HungUp() const;

private:
    bool FailOpen(int fd, SerialOpenError error, int err);

    int fd_ = -1;
    SerialTimeouts timeouts_;
    SerialOpenError openError_ = SerialOpenError::None;
    int openErrno_ = 0;
};

// True when termios has a speed constant for the rate.
bool IsStandardBaudRate(uint32_t baud);

}  // namespace platform
