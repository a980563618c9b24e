// The Bluetooth serial modem's AT dialogue: command mode with "+++", the modem's
// information, inquiry of nearby devices, dialling a device, hanging up and setting the
// modem's serial rate. Every command goes out as an ASCII packet (sent unframed) through
// the client's writer, and every reply line comes back as an ASCII packet from the
// client's reader. BtModemScanner turns a running inquiry into scan records.
//
// Threads: one thread at a time uses a BtModem (a scanner thread, or a connect command);
// the caller must not read the client elsewhere meanwhile. Every operation answers false
// on a missing or wrong reply; only FindBaudRate shows progress ("Connecting to modem
// @%lu...") through the status handler's status text. A failed rate search leaves the
// port at the rate it had. Only a Bluetooth address (or nothing: the modem's default
// device) is ever dialled.
#pragma once

#include <cstdint>
#include <string>

#include "base/handlers.h"
#include "link/bt_device.h"
#include "link/communication_stream.h"
#include "link/scan_device.h"
#include "zcp/zcp_client.h"

namespace tessaro {

class BtModem {
public:
    static constexpr uint32_t kReplyMs = 3000;
    static constexpr uint32_t kDialMs = 5000;

    BtModem() = default;

    void Attach(ICommunicationStreamRS232* stream, ZcpClient* client, IStatusHandler* status);

    // Line primitives.
    bool SendLine(const char* text, bool withCr);
    bool ReadLine(std::string& out, uint32_t ms);
    // True for a line beginning with prefix (empty: any line); false on time-out or a line
    // beginning with "ERROR".
    bool WaitForReply(const char* prefix, std::string* out, uint32_t ms);

    bool EnterCommandMode();
    bool EnterCommandModeQuick(uint32_t ms);
    bool QueryInfo();
    bool Reset();
    bool HangUp();
    // Dials the address; an empty address dials the modem's default device. Anything but
    // a Bluetooth address is refused without sending.
    bool Dial(const std::string& address);
    bool DialLast(BtDeviceEntry& entry);
    // "AT+BTMODE,0": the modem dials out itself (master mode).
    bool SetMasterMode();
    // Waits for the modem's report of a link it holds: "CONNECT" with the address, then
    // "SN:" with the serial number, up to ms each.
    bool WaitConnect(uint32_t ms);
    bool StartInquiry(BtDeviceList& list, bool firstDial);
    // Takes at most one reply line without waiting; false when the inquiry has ended.
    bool PollInquiry(BtDeviceList& list);
    bool Probe();
    bool FindBaudRate(bool hangUp, uint32_t forcedRate);
    bool TryBaud(uint32_t rate);
    bool SetModemBaud(uint32_t rate);
    bool Configure(uint32_t rate);
    bool SetInstrumentBaud(uint32_t rate);
    bool Redial();

    bool Connected() const { return connected_; }
    // The wait for each "+++" reply of EnterCommandMode (2000 ms; tests shorten it).
    void SetCommandModeWait(uint32_t ms) { commandModeMs_ = ms; }
    const std::string& LastAddress() const { return lastAddress_; }

private:
    bool Aborted();

    ICommunicationStreamRS232* stream_ = nullptr;
    ZcpClient* client_ = nullptr;
    IStatusHandler* status_ = nullptr;
    bool connected_ = false;
    uint32_t commandModeMs_ = 2000;
    std::string lastAddress_;
};

// One inquiry of a Bluetooth serial modem as a scanner.
class BtModemScanner {
public:
    BtModem& Modem() { return modem_; }
    bool Start();
    // Adds the devices the inquiry reported since the last call; true when one was added.
    bool Poll(ScanResults& results);
    void Stop();
    bool Running() const { return running_; }

private:
    BtModem modem_;
    uint64_t timeStamp_ = 0;
    ScanDeviceArray devices_;
    uint32_t finished_ = 0;
    bool running_ = false;
};

}  // namespace tessaro
