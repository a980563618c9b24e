// Discovery of Bluetooth devices through the computer's own Bluetooth stack, in a thread
// of its own, kept as ScanDevice records that the client copies out when they change.
//
// The stack is reached through an IBtDiscovery backend: BlueZ (MakeBlueZDiscovery) on a
// machine with an adapter, a scripted one for tests. Without an adapter the BlueZ backend
// says so once on the log ("bluetooth": "no Bluetooth adapter ...") and Start answers
// false at once; nothing waits for hardware that is not there.
//
// Threads: Start, Stop and IsRunning are called by one controlling thread; the scan
// thread writes the results under the scanner's lock, GetResults and FindByAddress read
// under it. Stop signals and joins (bounded): the thread looks at the stop event between
// devices and between passes.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/scan_device.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"

namespace tessaro {

struct BtScanRequest {
    std::string namePrefix;  // empty: any name
    std::string extra1;      // carried, not used by the scan
    std::string extra2;
    bool channelLookup = false;      // ask each device for its serial-port channel
    bool knownDevicesPass = false;   // run over devices the stack already knows
    bool skipInquiry = false;        // leave out the search for devices in range
};

class IBtScanner {
public:
    virtual bool Start(const BtScanRequest& request) = 0;
    virtual bool IsRunning() = 0;
    virtual void Stop() = 0;
    virtual bool GetResults(ScanResults& results) = 0;
    // Owners hold the scanner through this interface.
    virtual ~IBtScanner() = default;
};

// One device as a lookup reports it.
struct BtRawDevice {
    std::string name;     // up to 199 characters
    std::string address;  // "00:11:22:AA:BB:CC"; empty when it could not be turned into text
};

// The computer's Bluetooth stack. Lookups may block for as long as an inquiry lasts;
// they are called from the scan thread only.
class IBtDiscovery {
public:
    virtual ~IBtDiscovery() = default;
    // False when the stack cannot be used (no adapter); reason says why.
    virtual bool Ready(std::string* reason) = 0;
    // Devices whose names begin with the prefix (ASCII case ignored; empty: all), at most
    // kMaxDevices. flushCache runs an inquiry of the devices in range; without it, the
    // devices the stack knows. False only when the stack is not ready.
    virtual bool LookupDevices(const std::string& prefix, bool flushCache, std::vector<BtRawDevice>& out) = 0;
    // The RFCOMM channel of the device's serial-port service.
    virtual bool LookupSerialChannel(const std::string& address, uint16_t* channel) = 0;

    static constexpr size_t kMaxDevices = 200;
};

// The BlueZ backend (HCI inquiry, remote names, SDP for the serial-port channel; the
// devices the stack knows are the daemon's paired ones).
std::unique_ptr<IBtDiscovery> MakeBlueZDiscovery();
// The paired devices of the BlueZ daemon (its object manager on the system bus) whose
// names begin with the prefix (ASCII case ignored; empty: all), at most kMaxDevices; a
// device without a name goes by its alias. False, nothing listed and reason set, when
// the bus or the daemon cannot be reached or the answer cannot be read. Blocks up to a
// few seconds for the daemon's answer.
bool ListBlueZPairedDevices(const std::string& prefix, std::vector<BtRawDevice>& out, std::string* reason);

// A backend that answers from a script, for tests. Each pass may block until released.
class ScriptedBtDiscovery final : public IBtDiscovery {
public:
    bool Ready(std::string* reason) override;
    bool LookupDevices(const std::string& prefix, bool flushCache, std::vector<BtRawDevice>& out) override;
    bool LookupSerialChannel(const std::string& address, uint16_t* channel) override;

    // Set before the scanner runs, or under the script's own lock through these.
    void SetReady(bool ready);
    void SetKnown(std::vector<BtRawDevice> devices);
    void SetInRange(std::vector<BtRawDevice> devices);
    void SetChannel(const std::string& address, uint16_t channel);
    // Passes made so far (known + inquiry).
    uint32_t Lookups();

private:
    platform::CriticalSection lock_;
    bool ready_ = true;
    std::vector<BtRawDevice> known_;
    std::vector<BtRawDevice> inRange_;
    std::vector<std::pair<std::string, uint16_t>> channels_;
    uint32_t lookups_ = 0;
};

class BtScanner final : public IBtScanner {
public:
    // Takes the backend; null means BlueZ.
    explicit BtScanner(std::unique_ptr<IBtDiscovery> discovery = nullptr);
    ~BtScanner() override;
    BtScanner(const BtScanner&) = delete;
    BtScanner& operator=(const BtScanner&) = delete;

    bool Start(const BtScanRequest& request) override;
    bool IsRunning() override;
    void Stop() override;
    bool GetResults(ScanResults& results) override;

    int32_t FindByAddress(const std::string& address);
    IBtDiscovery& Discovery() { return *discovery_; }

private:
    void Run();
    bool MakeRecord(const BtRawDevice& raw, ScanDevice& record);

    std::unique_ptr<IBtDiscovery> discovery_;
    BtScanRequest request_;
    uint64_t timeStamp_ = 0;
    ScanDeviceArray results_;
    platform::CriticalSection lock_;
    platform::Thread thread_;
    std::atomic<bool> running_{false};
    platform::Event stopEvent_{platform::Event::Mode::Manual};
    bool reportedNotReady_ = false;
};

}  // namespace tessaro
