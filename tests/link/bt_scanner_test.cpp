// The Bluetooth scanner over the scripted stack, and the BlueZ backend on a machine
// without an adapter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "link/bt_scanner.h"
#include "platform/kernel/stopwatch.h"
#include "platform/kernel/sync.h"
#include "../support/log_capture.h"

namespace tessaro {

namespace {

class BtScannerTest : public ::testing::Test {
protected:
    BtScannerTest() {
        auto s = std::make_unique<ScriptedBtDiscovery>();
        script = s.get();
        scanner = std::make_unique<BtScanner>(std::move(s));
    }
    // Runs one pass to its end and answers the final snapshot.
    ScanResults Pass(const BtScanRequest& request) {
        ScanResults r;
        EXPECT_TRUE(scanner->Start(request));
        platform::Stopwatch watch;
        while (scanner->IsRunning() && watch.ElapsedMs() < 5000) platform::SleepMs(1);
        scanner->GetResults(r);
        return r;
    }
    ScriptedBtDiscovery* script;
    std::unique_ptr<BtScanner> scanner;
};

TEST_F(BtScannerTest, NothingAskedEndsAtOnceFinished) {
    BtScanRequest request;
    request.skipInquiry = true;
    const ScanResults r = Pass(request);
    EXPECT_EQ(r.devices.GetCount(), 0);
    EXPECT_EQ(r.finished, 1u);
    EXPECT_EQ(script->Lookups(), 0u);
    // An up-to-date snapshot answers false but still tells that the scan has ended.
    ScanResults again;
    again.timeStamp = r.timeStamp;
    EXPECT_FALSE(scanner->GetResults(again));
    EXPECT_EQ(again.finished, 1u);
}

TEST_F(BtScannerTest, KnownAndInRangeMergeAndOutOfRangeAreRemoved) {
    script->SetKnown({{"VexBT:TQ-Rio 0042", "00:01:95:0A:1B:2C"}, {"VexBT:TQ-Gone 0099", "00:01:95:0A:1B:99"}});
    script->SetInRange({{"VexBT:TQ-Rio 0042", "00:01:95:0a:1b:2c"},
                        {"BV24-MODEM", "00:01:95:0A:1B:30"},
                        {"Headset", "00:01:95:0A:1B:31"}});
    BtScanRequest request;
    request.knownDevicesPass = true;
    const ScanResults r = Pass(request);
    ASSERT_EQ(r.devices.GetCount(), 3);
    EXPECT_EQ(r.devices[0].address, "00:01:95:0a:1b:2c");  // replaced by the inquiry's record
    EXPECT_EQ(r.devices[0].deviceClass, uint32_t(kScanClassInstrument));
    EXPECT_EQ(r.devices[0].model, "TQ");
    EXPECT_EQ(r.devices[0].key, "0042");
    EXPECT_EQ(r.devices[1].model, "BV24-MODEM");  // the bridge keeps its model name
    EXPECT_EQ(r.devices[2].linkKind, uint32_t(kScanLinkBluetooth));
    EXPECT_EQ(scanner->FindByAddress("00:01:95:0A:1B:99"), -1);
}

TEST_F(BtScannerTest, PrefixChannelLookupAndTheDeviceLimit) {
    std::vector<BtRawDevice> many;
    for (int i = 0; i < 230; ++i) many.push_back({"VexBT:TQ-N " + std::to_string(i), "00:00:00:00:00:" + std::to_string(i)});
    many.insert(many.begin(), {"Other 1", "00:00:00:00:01:00"});
    script->SetInRange(many);
    BtScanRequest request;
    request.namePrefix = "vexbt:";
    ScanResults r = Pass(request);
    ASSERT_EQ(r.devices.GetCount(), 200);
    EXPECT_EQ(r.devices[0].key, "0");
    EXPECT_EQ(r.devices[199].key, "199");

    script->SetInRange({{"VexBT:TQ-A 1", "00:00:00:00:00:01"}, {"VexBT:TQ-B 2", "00:00:00:00:00:02"}});
    script->SetChannel("00:00:00:00:00:02", 4);
    request.channelLookup = true;
    r = Pass(request);
    ASSERT_EQ(r.devices.GetCount(), 1);
    EXPECT_EQ(r.devices[0].port, 4);
}

TEST_F(BtScannerTest, StopWithoutAThreadReturnsAndAStackThatIsOffRefusesStart) {
    scanner->Stop();
    EXPECT_FALSE(scanner->IsRunning());
    script->SetReady(false);
    EXPECT_FALSE(scanner->Start(BtScanRequest()));
}

TEST(BtScannerBlueZ, WithoutAnAdapterStartAnswersFalseAndSaysWhy) {
    auto bluez = MakeBlueZDiscovery();
    std::string reason;
    if (bluez->Ready(&reason)) GTEST_SKIP() << "this machine has a Bluetooth adapter";
    EXPECT_FALSE(reason.empty());
    LogCapture log;
    BtScanner scanner;
    EXPECT_FALSE(scanner.Start(BtScanRequest()));
    EXPECT_FALSE(scanner.Start(BtScanRequest()));
    EXPECT_FALSE(scanner.IsRunning());
    EXPECT_TRUE(log.Has("bluetooth", "no Bluetooth adapter"));
    EXPECT_EQ(log.Lines().size(), 1u);  // said once, not on every retry
}

// The paired devices come from the daemon over the system bus: with no bus (the address
// points nowhere) the list is empty, the answer false with its reason, and nothing waits.
TEST(BlueZPairedDevices, WithoutTheSystemBusNothingIsListedAndTheReasonIsSaid) {
    const char* saved = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const std::string before = saved ? saved : "";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tessaro-test-bus", 1);
    std::vector<BtRawDevice> out{{"stale", "00:00:00:00:00:01"}};
    std::string reason;
    platform::Stopwatch watch;
    EXPECT_FALSE(ListBlueZPairedDevices("VexBT:", out, &reason));
    EXPECT_LT(watch.ElapsedMs(), 3000u);
    EXPECT_TRUE(out.empty());
    EXPECT_NE(reason.find("system bus"), std::string::npos) << reason;
    if (saved) {
        setenv("DBUS_SYSTEM_BUS_ADDRESS", before.c_str(), 1);
    } else {
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
}

}  // namespace

}  // namespace tessaro
