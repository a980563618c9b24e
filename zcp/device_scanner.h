// The background search for everything the user could connect to: instruments and modems
// on the serial ports, Bluetooth serial modems and the devices they see, radio modems and
// the instruments they report, instruments reached directly over Bluetooth and those
// behind a Bluetooth bridge. Up to four threads feed one table of ScanTableEntry records;
// the client hears of each entry added or removed through its callback.
//
// Threads: the callback runs on the scanner's threads, under the table lock, and must
// return quickly (it must not call Start or Stop). CopyTable and CopyPortList may be
// called from any thread; Start and Stop from one controlling thread. Stop signals every
// thread, joins them (bounded: every wait inside them is cancellable) and empties the
// table without telling the client; each thread closes the port it opened itself. When a
// thread does not end within the bound, Start refuses to run new threads on the same
// scanners until it has.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/bt_scanner.h"
#include "link/scan_device.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "zcp/com_scanner.h"

namespace tessaro {

// Request flags.
inline constexpr uint8_t kScanBtModemThread = 0x02;
inline constexpr uint8_t kScanRadioModemThread = 0x04;
inline constexpr uint8_t kScanRequireBtThread = 0x08;
inline constexpr uint8_t kScanAllPorts = 0x10;

using ScanCallback = std::function<void(const ScanTableEntry& entry)>;

struct ScanRequest {
    ScanCallback callback;
    uint32_t context = 0;
    std::string nameFilter1;  // the connection command passes "TQ"
    std::string nameFilter2;
    uint8_t flags = 0;
    uint16_t presetRadioPort = 0;
};

class DeviceScanner {
public:
    static constexpr uint32_t kJoinMs = 10000;

    // The process-wide scanner (stopped at process exit).
    static DeviceScanner& Instance();

    // A scanner of its own (tests); the Bluetooth scanner defaults to BlueZ.
    explicit DeviceScanner(std::unique_ptr<IBtScanner> bluetooth = nullptr);
    ~DeviceScanner();
    DeviceScanner(const DeviceScanner&) = delete;
    DeviceScanner& operator=(const DeviceScanner&) = delete;

    // Which COM ports the serial-port scanner probes (default: every port present).
    void SetPortLister(ComInstrumentScanner::PortLister lister);

    // With the serial-port thread running and restart false, only callback and context
    // are replaced (false). Otherwise stops, then starts the threads the flags name.
    bool Start(const ScanRequest& request, bool restart);
    void Stop();
    bool Running() const;

    // Adds the entry unless its key is listed or the name filters refuse it; the
    // callback hears of an added entry.
    bool Add(ScanTableEntry entry);
    // Removes the entry at index (a radio-modem entry only once expired) and tells it.
    bool Remove(int32_t index);
    // After a bridge's whole list: removes (and tells) the entries behind that bridge
    // (link kind 9, via address bridge, case ignored) whose key the list does not hold.
    void RemoveUnlistedBridgeEntries(const std::string& bridge, const ScanDeviceArray& listed);
    void CopyTable(ScanTableArray& out);
    void CopyPortList(std::vector<uint32_t>& out);
    // How many serial ports the last pass of the serial-port scanner listed (whether
    // they open or not); -1 until a pass has listed or ended.
    int PortsListed() const { return portsListed_.load(); }
    // How many passes of the serial-port scanner have ended since the search started.
    int SerialPassesEnded() const { return serialPassesEnded_.load(); }
    // Counts of the threads that run now (for tests and diagnostics).
    int ThreadsRunning() const;

private:
    bool StartThreads(const ScanRequest& request);
    bool StopThreads();
    bool Stopping() const { return stopEvent_.IsSet(); }
    void SerialThread();
    void BluetoothThread();
    void BtModemThread();
    void RadioModemThread();
    void ScanBridge(const ScanTableEntry& device);
    void RemoveMissing(uint32_t linkKind, const ScanDeviceArray& present);

    ScanOptions options_;
    std::string nameFilter1_;
    std::string nameFilter2_;
    platform::CriticalSection tableLock_;
    ScanTableArray table_;
    platform::CriticalSection portLock_;
    std::vector<uint32_t> openablePorts_;
    ScanCallback callback_;  // under the table lock
    uint32_t context_ = 0;

    ComInstrumentScanner comScanner_;
    RadioModemScanner radioScanner_;  // the radio-modem thread's
    std::unique_ptr<IBtScanner> bluetooth_;
    BtScanRequest btRequest_;

    std::atomic<uint16_t> radioModemPort_{0};
    std::atomic<uint16_t> btModemPort_{0};
    std::atomic<bool> allPorts_{false};
    std::atomic<int> portsListed_{-1};
    std::atomic<int> serialPassesEnded_{0};
    platform::Event stopEvent_{platform::Event::Mode::Manual};
    platform::Event radioWake_{platform::Event::Mode::Manual};
    platform::Event btModemWake_{platform::Event::Mode::Manual};

    platform::Thread serialThread_;
    platform::Thread bluetoothThread_;
    platform::Thread btModemThread_;
    platform::Thread radioThread_;
    bool stuck_ = false;  // a thread outlived the join bound
};

}  // namespace tessaro
