// The serial-port stream: a COM port (or a serial device named by its path) behind
// ICommunicationStreamRS232, and the list of COM ports present.
//
// Every slot that touches the port holds the driver's lock, so the protocol's reader
// thread and writer thread may share one driver; the compound operations (DiscardInput,
// DrainOutput's wait, WaitForBytes, ReadAvailable) are not atomic as a whole. Open,
// OpenByPath and Close take no lock: the owner must not call them while another thread
// uses the driver. Failures answer false (or 0); a failed open also says why, through
// LastOpenError/LastOpenErrorText and an error line tagged "serial" on the log.
#pragma once

#include <cstdint>
#include <string>

#include "link/communication_stream.h"
#include "base/dyn_array.h"
#include "base/text.h"
#include "platform/kernel/sync.h"
#include "platform/serial/serial_port.h"

namespace tessaro {

// COM port numbers, as the enumeration writes them (growth step 20).
using PortList = DynArray<uint16_t>;

class ComPortDriver : public ICommunicationStreamRS232 {
public:
    static constexpr uint16_t kClosedPort = 0xFFFF;

    ComPortDriver() = default;
    ~ComPortDriver() override;
    ComPortDriver(const ComPortDriver&) = delete;
    ComPortDriver& operator=(const ComPortDriver&) = delete;

    // ICommunicationStream
    bool Write(const void* data, uint32_t n) override;
    bool Read(void* buffer, uint32_t n, uint32_t* got) override;
    uint32_t BytesAvailable() override;
    uint32_t BytesPendingOut() override;
    void DiscardInput() override;
    void DrainOutput() override;
    // The time-out is taken as a 16-bit value (0..65535 ms).
    bool WaitForBytes(uint32_t n, uint32_t timeoutMs) override;
    uint32_t ReadAvailable(void* buffer, uint32_t max) override;

    // ICommunicationStreamRS232
    void SetBreak(bool on) override;
    void SetBaudRate(uint32_t baud) override;
    uint32_t GetBaudRate() override;
    // Data bits 4..9 are passed to the port (which takes 5..8); others fail unwritten.
    bool SetLineFormat(uint8_t parity, uint8_t dataBits, uint8_t stopBits) override;

    // Opens COM <port> at baud, 8N1 without parity checking, trying up to attempts
    // times 20 ms apart. Flow control stays as the port had it.
    bool Open(uint16_t port, uint32_t baud, uint32_t attempts);
    // Opens a serial device by its path (5 attempts, 5 ms apart) with its line
    // settings kept; the port number becomes 0.
    bool OpenByPath(const char* path);
    void Close();
    bool IsOpen() const { return port_.IsOpen(); }
    // Why the last Open or OpenByPath failed; None after a success.
    platform::SerialOpenError LastOpenError() const { return openError_; }
    // The port and the reason, as logged ("COM7 (/dev/ttyUSB6): permission denied: is
    // the user in the dialout group?"); "" after a success.
    const std::string& LastOpenErrorText() const { return openErrorText_; }

    // CTS output flow control and RTS handshake; termios has one RTS/CTS flag, set
    // when either is asked. With the RTS handshake off the RTS line is lowered.
    bool SetFlowControl(bool ctsOut, bool rtsHandshake);
    // 0 no parity (checking off), 1 even, 2 odd (checking on); any other kind writes
    // the settings back unchanged.
    bool SetParityMode(int kind);
    // Parity by name ("NONE" or empty, "EVEN", "ODD", "MARK", "SPACE", any case; other
    // names keep the parity with checking on), data bits 4..8, stop bits 2 or one.
    // With the DSR handshake the DTR line is raised, else lowered (termios has no DSR
    // flow control; lines without modem control ignore this part).
    bool SetLineFormatText(const char* parity, uint8_t dataBits, uint8_t stopBits,
                           bool dsrHandshake);
    // True when the port is a real RS-232/422 line (has modem control lines).
    bool IsSerialLine();
    // True when the other end of the port is gone (it hung up or reports an error); takes
    // no lock and does not wait, so the user-interface thread may ask it at any time.
    bool HungUp();
    bool OtherEndGone() override { return HungUp(); }
    // Reads the line settings and writes them back unchanged.
    bool ReapplyState();

    uint16_t PortNumber() const { return portNumber_; }
    // Whether the line is held in the break state now, and how long (steady clock,
    // milliseconds) the last finished break lasted: a pseudo-terminal carries no break
    // condition, so tests read it here.
    bool BreakOn();
    uint32_t LastBreakMs();
    // The path given to OpenByPath; "" otherwise.
    const char* DevicePath() const { return path_.c_str(); }
    // Every port's next failure to open is logged again.
    static void ForgetLoggedOpenFailures();

private:
    // Keeps and logs why opening name failed; answers false. A port's failure is logged
    // once in the process, and again only when it fails otherwise or after it opened.
    bool OpenFailed(const std::string& name, platform::SerialOpenError error, int err);

    platform::SerialPort port_;
    platform::SerialOpenError openError_ = platform::SerialOpenError::None;
    std::string openErrorText_;
    std::string openKey_;  // the port being opened: its device path (else its name)
    uint16_t portNumber_ = kClosedPort;
    platform::CriticalSection lock_;
    std::string path_;  // empty unless opened by path
    bool breakOn_ = false;
    int64_t breakStartMs_ = 0;
    uint32_t lastBreakMs_ = 0;
};

// How a line-format request changes line settings, as SetLineFormat (data bits 4..9)
// and SetLineFormatText (4..8) apply it; false, with s untouched, for other bit counts.
bool LineFormatFromCode(platform::SerialSettings* s, uint8_t parity, uint8_t dataBits,
                        uint8_t stopBits);
bool LineFormatFromText(platform::SerialSettings* s, const char* parity, uint8_t dataBits,
                        uint8_t stopBits);

// Appends the number of every COM port present: the serial devices found, then, with
// includeDeviceMap, the registered ports not yet listed.
void EnumerateComPorts(PortList* list, bool includeDeviceMap);
// EnumerateComPorts with the registered ports included; true.
bool ListComPorts(PortList* list);
// The decimal number that begins at the first digit of a port name ("COM12" -> 12);
// -1 when the name has no digit.
int PortNumberFromName(const wchar_t* name);

}  // namespace tessaro
