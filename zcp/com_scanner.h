// What is connected through serial ports. ComInstrumentScanner probes every COM port in a
// worker thread of its own and tells, for each, whether a radio modem, a Bluetooth serial
// modem or an instrument answers, at which rate, and the instrument's identity.
// RadioModemScanner opens a ZCP link to a radio modem (on a COM port) or to a Bluetooth
// bridge (over a given stream) and lists the instruments the modem reports on its status
// channel.
//
// Threads: ComInstrumentScanner's workers touch shared data only in UpdateDevice, under
// the scanner's lock; Start, Stop and GetResults may be called from one controlling
// thread. Stop asks the workers to end (their waits look at the stop event every
// millisecond) and joins them, bounded; the destructor waits for every worker. A
// RadioModemScanner is used by one thread at a time. Failures show only as records
// (state 16 "Failed to open port.", state 3 nothing found) and false answers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/handlers.h"
#include "link/com_port_driver.h"
#include "link/scan_device.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"
#include "zcp/zcp_status.h"

namespace tessaro {

struct ScanOptions {
    bool listPorts = true;
    bool probeInstrument = true;
    bool probeAt57600 = true;
    bool searchRates = true;
    bool probeRadioModem = true;
    bool probeBtModem = false;
    bool noFurtherModemRates = false;
    bool askSystemInfo = true;
    bool reserved = false;
    std::string nameFilter1;  // carried for the device scanner; not read here
    std::string nameFilter2;
};

inline constexpr const char* kFailedToOpenPort = "Failed to open port.";

class ComInstrumentScanner {
public:
    // Lists the COM ports to probe (by default every port of the computer).
    using PortLister = std::function<void(std::vector<uint16_t>&)>;

    ComInstrumentScanner();
    ~ComInstrumentScanner();
    ComInstrumentScanner(const ComInstrumentScanner&) = delete;
    ComInstrumentScanner& operator=(const ComInstrumentScanner&) = delete;

    void SetPortLister(PortLister lister) { lister_ = std::move(lister); }
    // False while any worker runs.
    bool Start(const ScanOptions& options);
    // Asks the workers to end and waits up to ms for them.
    void Stop(uint32_t ms = 50);
    bool IsRunning() const { return active_.load() > 0; }
    bool GetResults(ScanResults& results);
    // Set after each worker result when given (not owned).
    void SetChangeEvent(platform::Event* event) { changeEvent_ = event; }

    // Probes on an open port with a client over it (also used by other scanners).
    bool ProbeInstrumentRates(ComPortDriver& driver, ZcpClient& client, uint32_t extraMs, ZcpSystemInfo& info);
    bool ProbeInstrument(ComPortDriver& driver, ZcpClient& client, uint8_t subtype, uint32_t rate, uint32_t waitMs,
                         ZcpSystemInfo& info);
    static void SendWakeBytes(ICommunicationStream& stream);

private:
    void ListPorts();
    void UpdateDevice(int32_t index, ScanDevice& record);
    void ProbePort(int32_t index);
    void JoinEnded(uint32_t ms);

    ScanOptions options_;
    PortLister lister_;
    uint64_t timeStamp_ = 0;
    ScanDeviceArray devices_;
    platform::CriticalSection lock_;
    std::atomic<int32_t> active_{0};
    platform::Event stopEvent_{platform::Event::Mode::Manual};
    platform::Event* changeEvent_ = nullptr;
    std::vector<std::unique_ptr<platform::Thread>> workers_;  // the controlling thread's
};

class RadioModemScanner {
public:
    static constexpr uint32_t kModemRate = 460800;

    RadioModemScanner();
    ~RadioModemScanner();
    RadioModemScanner(const RadioModemScanner&) = delete;
    RadioModemScanner& operator=(const RadioModemScanner&) = delete;

    bool OpenPort(uint16_t port);
    void ClosePort();
    // Binds the link to a given stream (a Bluetooth bridge's socket) and asks for events.
    bool AttachStream(ICommunicationStream* stream);
    bool OpenAndRequest(uint16_t port);
    // A stream is attached and the status channel is collecting event entries.
    bool IsActive() const;
    void GetDevices(ScanResults& results);
    uint16_t Port() const { return port_; }

private:
    void ForgetList();

    ScanOptions options_;
    uint64_t timeStamp_ = 0;
    ZcpStatusChannel status_;
    ZcpClient client_;
    ZcpReader reader_;
    ZcpWriter writer_;
    ComPortDriver driver_;
    uint16_t port_ = 0;
    ICommunicationStream* stream_ = nullptr;
    ZcpStatusEventList events_{20};
};

}  // namespace tessaro
