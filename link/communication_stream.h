// Byte streams to an instrument. The protocol code reads and writes through these
// interfaces only, so the same code runs over a serial port, a socket or a gate port.
#pragma once

#include <cstdint>

#include "base/streams.h"

namespace tessaro {

class ICommunicationStream : public IBaseStream {
public:
    // Write: true only when every byte was accepted.
    // Read: true when the read itself succeeded (the count may be smaller than asked).
    virtual uint32_t BytesAvailable() = 0;   // bytes waiting to be read
    virtual uint32_t BytesPendingOut() = 0;  // bytes not yet sent
    virtual void DiscardInput() = 0;
    virtual void DrainOutput() = 0;
    // True when n bytes are waiting, false on time-out.
    virtual bool WaitForBytes(uint32_t n, uint32_t timeoutMs) = 0;
    // Reads what is waiting, up to max bytes; answers the count (0 on failure).
    virtual uint32_t ReadAvailable(void* buffer, uint32_t max) = 0;
    // True when the other end is gone for good (a port that hung up); does not wait and
    // takes no lock. Streams that cannot tell answer false.
    virtual bool OtherEndGone() { return false; }

protected:
    ~ICommunicationStream() override = default;
};

// Parity codes of the serial line settings.
enum ParityCode : uint8_t { kParityNone = 0, kParityOdd = 1, kParityEven = 2, kParityMark = 3, kParitySpace = 4 };

// A stream that is a real serial line.
class ICommunicationStreamRS232 : public ICommunicationStream {
public:
    virtual void SetBreak(bool on) = 0;
    // Callers read the rate back with GetBaudRate to learn whether it was taken.
    virtual void SetBaudRate(uint32_t baud) = 0;
    virtual uint32_t GetBaudRate() = 0;  // 0 when it cannot be read
    // Parity code, data bits, stop bits (2 means two, any other value one).
    virtual bool SetLineFormat(uint8_t parity, uint8_t dataBits, uint8_t stopBits) = 0;

protected:
    ~ICommunicationStreamRS232() override = default;
};

}  // namespace tessaro
