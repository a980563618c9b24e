// The device scanner over three pseudo-terminals (an instrument, a radio modem that hears
// two instruments, a Bluetooth serial modem that sees two) and a scripted Bluetooth stack
// that sees one instrument directly.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/stopwatch.h"
#include "platform/serial/com_port_table.h"
#include "sim/sim_bt_modem.h"
#include "sim/sim_instrument.h"
#include "sim/sim_radio_modem.h"
#include "zcp/device_scanner.h"

namespace tessaro {

namespace {

const char kDeviceScannerInstrument[] =
    "rate 115200\n"
    "text 1 TQ-K4\n"
    "text 2 TQ\n"
    "text 3 Rio\n"
    "text 5 K4X\n";

struct Seen {
    uint32_t linkKind;
    std::string key;
    std::string model;
    bool removed;
    uint32_t context;
    std::string via;
};

class DeviceScannerSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        ASSERT_TRUE(config.ApplyScript(kDeviceScannerInstrument, &reason)) << reason;
        instrument = std::make_unique<sim::SimInstrument>(config);
        ASSERT_TRUE(instrument->Start());
        radio = std::make_unique<sim::SimRadioModem>(
            std::vector<sim::SimRadioInstrument>{{11, "TQ-Alpha 1001"}, {12, "XY-Beta 1002"}});
        ASSERT_TRUE(radio->Start());
        btModem = std::make_unique<sim::SimBtModem>(std::vector<sim::SimBtDevice>{
            {"0001950A1B2C", "VexBT:TQ-Rio 0042", "0042"}, {"0001950A1B2D", "VexBT:XY-Other 0043", "0043"}});
        ASSERT_TRUE(btModem->Start());
        for (const std::string* path : {&instrument->DevicePath(), &radio->DevicePath(), &btModem->DevicePath()}) {
            const uint16_t n = platform::RegisterComPortPath(*path);
            ASSERT_NE(n, 0);
            ports.push_back(n);
        }
        auto script = std::make_unique<ScriptedBtDiscovery>();
        script->SetInRange({{"VexBT:TQ-Direct 0077", "00:01:95:0A:1B:40"}, {"VexBT:XY-Direct 0078", "00:01:95:0A:1B:41"}});
        scanner = std::make_unique<DeviceScanner>(std::make_unique<BtScanner>(std::move(script)));
        scanner->SetPortLister([this](std::vector<uint16_t>& out) { out = ports; });
    }
    void TearDown() override {
        scanner.reset();
        for (uint16_t n : ports) platform::UnregisterComPort(n);
        btModem->Stop();
        radio->Stop();
        instrument->Stop();
    }
    std::vector<Seen> Entries() {
        std::lock_guard<std::mutex> hold(lock);
        return seen;
    }
    bool Has(uint32_t kind, const std::string& key) {
        for (const Seen& s : Entries())
            if (s.linkKind == kind && s.key == key && !s.removed) return true;
        return false;
    }

    sim::SimConfig config;
    std::unique_ptr<sim::SimInstrument> instrument;
    std::unique_ptr<sim::SimRadioModem> radio;
    std::unique_ptr<sim::SimBtModem> btModem;
    std::vector<uint16_t> ports;
    std::unique_ptr<DeviceScanner> scanner;
    std::mutex lock;
    std::vector<Seen> seen;
};

TEST_F(DeviceScannerSimTest, FindsEveryKindAppliesTheFilterAndStopsClean) {
    ScanRequest request;
    request.context = 77;
    request.nameFilter1 = "TQ";
    request.flags = 0x07;
    request.callback = [this](const ScanTableEntry& e) {
        std::lock_guard<std::mutex> hold(lock);
        seen.push_back({e.linkKind, e.key, e.model, e.removed, e.context, e.viaAddress});
    };
    ASSERT_TRUE(scanner->Start(request, false));
    EXPECT_EQ(scanner->ThreadsRunning(), 4);

    platform::Stopwatch watch;
    while (!(Has(kScanLinkSerialPort, "K4X") && Has(kScanLinkRadioModem, "1001") && Has(kScanLinkBluetooth, "0042") &&
             Has(kScanLinkBluetoothDirect, "0077"))) {
        ASSERT_LT(watch.ElapsedMs(), 20000u) << "entries so far: " << Entries().size();
        platform::SleepMs(20);
    }
    // A second start without restart only swaps the callback and context.
    EXPECT_FALSE(scanner->Start(request, false));

    for (const Seen& s : Entries()) {
        EXPECT_EQ(s.model, "TQ") << s.key;  // nothing that the filter refuses came through
        EXPECT_EQ(s.context, 77u);
        EXPECT_FALSE(s.removed);
        if (s.linkKind == kScanLinkBluetoothDirect) {
            EXPECT_EQ(s.via, "00:01:95:0A:1B:40");
        }
    }
    ScanTableArray table;
    scanner->CopyTable(table);
    EXPECT_EQ(table.GetCount(), int32_t(Entries().size()));
    std::vector<uint32_t> openable;
    scanner->CopyPortList(openable);
    EXPECT_FALSE(openable.empty());

    const size_t before = Entries().size();
    scanner->Stop();
    EXPECT_EQ(scanner->ThreadsRunning(), 0);
    EXPECT_FALSE(scanner->Running());
    scanner->CopyTable(table);
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(Entries().size(), before);  // emptied without removal callbacks

    // A restart finds the instruments again from an empty table.
    {
        std::lock_guard<std::mutex> hold(lock);
        seen.clear();
    }
    ASSERT_TRUE(scanner->Start(request, true));
    watch.Restart();
    while (!Has(kScanLinkSerialPort, "K4X")) {
        ASSERT_LT(watch.ElapsedMs(), 20000u);
        platform::SleepMs(20);
    }
    scanner->Stop();
    EXPECT_EQ(scanner->ThreadsRunning(), 0);
}

// A scanner over the single port, with the scripted Bluetooth stack.
std::unique_ptr<DeviceScanner> SinglePortScanner(uint16_t port) {
    auto scanner = std::make_unique<DeviceScanner>(
        std::make_unique<BtScanner>(std::make_unique<ScriptedBtDiscovery>()));
    scanner->SetPortLister([port](std::vector<uint16_t>& out) { out = {port}; });
    return scanner;
}

// What a scanner's callback told: link kind, key, removed.
class ScanEventLog {
public:
    ScanRequest Request(uint8_t flags) {
        ScanRequest request;
        request.nameFilter1 = "TQ";
        request.flags = flags;
        request.callback = [this](const ScanTableEntry& e) {
            std::lock_guard<std::mutex> hold(lock_);
            events_.push_back({e.linkKind, e.key, e.removed});
        };
        return request;
    }
    bool Seen(uint32_t kind, const std::string& key, bool removed) {
        std::lock_guard<std::mutex> hold(lock_);
        for (const Event& e : events_)
            if (e.kind == kind && e.key == key && e.removed == removed) return true;
        return false;
    }
    // Waits (up to ms) for the event.
    bool WaitFor(uint32_t kind, const std::string& key, bool removed, uint32_t ms) {
        for (platform::Stopwatch watch; watch.ElapsedMs() < ms; platform::SleepMs(20))
            if (Seen(kind, key, removed)) return true;
        return Seen(kind, key, removed);
    }

private:
    struct Event {
        uint32_t kind;
        std::string key;
        bool removed;
    };
    std::mutex lock_;
    std::vector<Event> events_;
};

// One instrument on the only port listed: the pass ends with that port's result, which
// must still reach the table before the next pass starts.
TEST(DeviceScannerSinglePort, TheOnlyPortOfTheListIsReported) {
    sim::SimConfig config;
    std::string reason;
    ASSERT_TRUE(config.ApplyScript(kDeviceScannerInstrument, &reason)) << reason;
    sim::SimInstrument instrument(config);
    ASSERT_TRUE(instrument.Start());
    const uint16_t port = platform::RegisterComPortPath(instrument.DevicePath());
    ASSERT_NE(port, 0);
    {
        std::unique_ptr<DeviceScanner> scanner = SinglePortScanner(port);
        ScanEventLog log;
        ASSERT_TRUE(scanner->Start(log.Request(0), false));
        EXPECT_TRUE(log.WaitFor(kScanLinkSerialPort, "K4X", false, 15000))
            << "waited 15 s for the instrument on the single port";
        scanner->Stop();
    }
    platform::UnregisterComPort(port);
    instrument.Stop();
}

// A radio modem hears two instruments once: one whose entry lasts a minute, one whose
// entry lasts 200 ms; a third it hears every time. The list's cleanup (after ten rounds
// and 7 s) removes the expired one and keeps the one whose entry is still valid.
TEST(DeviceScannerRadioEntries, AnInstrumentTheModemNoLongerListsStaysUntilItsEntryExpires) {
    sim::SimRadioModem radio(
        {{21, "TQ-Keep 2001", 60000, 1}, {22, "TQ-Gone 2002", 200, 1}, {23, "TQ-Stay 2003"}});
    ASSERT_TRUE(radio.Start());
    const uint16_t port = platform::RegisterComPortPath(radio.DevicePath());
    ASSERT_NE(port, 0);
    {
        std::unique_ptr<DeviceScanner> scanner = SinglePortScanner(port);
        ScanEventLog log;
        ASSERT_TRUE(scanner->Start(log.Request(kScanRadioModemThread), false));
        EXPECT_TRUE(log.WaitFor(kScanLinkRadioModem, "2002", true, 25000))
            << "waited 25 s for the expired entry's removal";
        EXPECT_TRUE(log.Seen(kScanLinkRadioModem, "2001", false));
        EXPECT_FALSE(log.Seen(kScanLinkRadioModem, "2001", true))
            << "removed before its entry expired";
        EXPECT_TRUE(log.Seen(kScanLinkRadioModem, "2003", false));
        EXPECT_FALSE(log.Seen(kScanLinkRadioModem, "2003", true));
        scanner->Stop();
    }
    platform::UnregisterComPort(port);
    radio.Stop();
}

// After a bridge's whole list, only the entries behind that bridge that it no longer
// lists go; other bridges' entries and radio-modem entries stay.
TEST(DeviceScannerBridgeEntries, AWholeListRemovesOnlyThatBridgesMissingEntries) {
    DeviceScanner scanner(std::make_unique<BtScanner>(std::make_unique<ScriptedBtDiscovery>()));
    std::vector<std::string> removed;
    ScanRequest request;
    request.callback = [&](const ScanTableEntry& e) {
        if (e.removed) removed.push_back(e.key);
    };
    scanner.SetPortLister([](std::vector<uint16_t>& out) { out.clear(); });
    ASSERT_TRUE(scanner.Start(request, true));  // only to hand the callback over
    scanner.Stop();
    auto entry = [](uint32_t kind, const char* key, const char* via) {
        ScanTableEntry e;
        e.linkKind = kind;
        e.key = key;
        e.viaAddress = via;
        return e;
    };
    ASSERT_TRUE(scanner.Add(entry(kScanLinkBluetoothBridge, "1", "00:01:95:0A:1B:50")));
    ASSERT_TRUE(scanner.Add(entry(kScanLinkBluetoothBridge, "2", "00:01:95:0A:1B:50")));
    ASSERT_TRUE(scanner.Add(entry(kScanLinkBluetoothBridge, "3", "00:01:95:0A:1B:51")));
    ASSERT_TRUE(scanner.Add(entry(kScanLinkRadioModem, "4", "")));
    ScanDeviceArray listed;
    ScanDevice one;
    one.key = "1";
    listed.Append(one);
    scanner.RemoveUnlistedBridgeEntries("00:01:95:0a:1b:50", listed);
    EXPECT_EQ(removed, std::vector<std::string>{"2"});
    ScanTableArray table;
    scanner.CopyTable(table);
    std::vector<std::string> keys;
    for (const ScanTableEntry& e : table) keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"1", "3", "4"}));
}

}  // namespace

}  // namespace tessaro
