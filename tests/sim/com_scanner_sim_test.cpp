// The serial-port scanner, the radio-modem scanner and the Bluetooth-modem scanner
// against simulated devices on real pseudo-terminals.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/kernel/stopwatch.h"
#include "platform/serial/com_port_table.h"
#include "sim/sim_bt_modem.h"
#include "sim/sim_instrument.h"
#include "sim/sim_radio_modem.h"
#include "zcp/bt_modem.h"
#include "zcp/com_scanner.h"

namespace tessaro {

namespace {

// Checks the serial-port, radio-modem and Bluetooth-modem scanners against simulated devices.
// Where a scanner opens ports by number, the test registers the pseudo-terminal's path to get one
// and unregisters it afterwards. The serial-port scanner probes with its own workers, so RunPass
// starts a pass, polls until it ends or 20 s go by, and then fetches the results, which may be
// incomplete after a time-out. The Bluetooth-modem scanner instead advances through the test's own
// calls to Poll on a port that the test opened.
ScanResults RunPass(ComInstrumentScanner& scanner, const ScanOptions& options) {
    ScanResults r;
    EXPECT_TRUE(scanner.Start(options));
    platform::Stopwatch watch;
    while (scanner.IsRunning() && watch.ElapsedMs() < 20000) platform::SleepMs(5);
    scanner.GetResults(r);
    return r;
}

TEST(ComScanner, NoPortsFinishesAtOnce) {
    ComInstrumentScanner scanner;
    // The lister replaces the machine's own port list, so real ports cannot affect the result.
    scanner.SetPortLister([](std::vector<uint16_t>&) {});
    const ScanResults r = RunPass(scanner, ScanOptions());
    EXPECT_EQ(r.devices.GetCount(), 0);
    EXPECT_EQ(r.finished, 1u);
}

TEST(ComScanner, InstrumentIsFoundAtItsRateAndAPortThatCannotOpenIsSaid) {
    sim::SimConfig config;
    std::string reason;
    // Texts 2, 3 and 5 of the script come back below as model, name and key, and the rate is the
    // one the scanner has to find.
    ASSERT_TRUE(config.ApplyScript("rate 230400\ntext 2 TQ\ntext 3 Rio\ntext 5 K4X\n", &reason)) << reason;
    sim::SimInstrument instrument(config);
    ASSERT_TRUE(instrument.Start());
    const uint16_t port = platform::RegisterComPortPath(instrument.DevicePath());
    const uint16_t missing = 64999;  // a number without a device
    ComInstrumentScanner scanner;
    // The order given here is the order of the records checked below. The lambda refers to both
    // numbers, which outlive the scanner because they are declared before it.
    scanner.SetPortLister([&](std::vector<uint16_t>& out) { out = {port, missing}; });
    const ScanResults r = RunPass(scanner, ScanOptions());
    // A second start while workers run would answer false; after the pass it is free.
    ASSERT_EQ(r.devices.GetCount(), 2);
    const ScanDevice& d = r.devices[0];
    EXPECT_EQ(d.state, uint32_t(kScanFound));
    EXPECT_EQ(d.deviceClass, uint32_t(kScanClassInstrument));
    EXPECT_EQ(d.address, "COM" + std::to_string(port));
    EXPECT_EQ(d.baud, 230400u);
    EXPECT_EQ(d.model, "TQ");
    EXPECT_EQ(d.name, "Rio");
    EXPECT_EQ(d.key, "K4X");
    // A port that fails to open keeps its record and carries a message instead of dropping out of
    // the list.
    EXPECT_EQ(r.devices[1].state, uint32_t(kScanPortNotOpened));
    EXPECT_EQ(r.devices[1].message, kFailedToOpenPort);
    platform::UnregisterComPort(port);
    instrument.Stop();
}

TEST(ComScanner, StopDuringTheRateSearchLeavesTheRecordProbing) {
    sim::SimConfig config;
    std::string reason;
    // The instrument never answers, which keeps the worker in its rate search long enough to be
    // stopped there.
    ASSERT_TRUE(config.ApplyScript("fault silent\n", &reason)) << reason;
    sim::SimInstrument instrument(config);
    ASSERT_TRUE(instrument.Start());
    const uint16_t port = platform::RegisterComPortPath(instrument.DevicePath());
    ComInstrumentScanner scanner;
    scanner.SetPortLister([&](std::vector<uint16_t>& out) { out = {port}; });
    ASSERT_TRUE(scanner.Start(ScanOptions()));
    EXPECT_FALSE(scanner.Start(ScanOptions()));  // workers run
    // Stopped while its worker probes the silent instrument (waited for, at most 10 s).
    ScanResults probing;
    // Stopping before the worker has reached the probing state would test a different case, so the
    // test waits for that state first.
    for (platform::Stopwatch watch; watch.ElapsedMs() < 10000; platform::SleepMs(2)) {
        scanner.GetResults(probing);
        if (probing.devices.GetCount() == 1 && probing.devices[0].state == uint32_t(kScanProbing)) break;
    }
    ASSERT_EQ(probing.devices.GetCount(), 1) << "no port listed within 10 s";
    ASSERT_EQ(probing.devices[0].state, uint32_t(kScanProbing)) << "the port was not probed within 10 s";
    scanner.Stop(5000);
    EXPECT_FALSE(scanner.IsRunning());
    ScanResults r;
    scanner.GetResults(r);
    ASSERT_EQ(r.devices.GetCount(), 1);
    EXPECT_EQ(r.devices[0].state, uint32_t(kScanProbing));
    // The flag says only that the pass is over: this port is still marked as probing, neither
    // found nor failed.
    EXPECT_EQ(r.finished, 1u);
    platform::UnregisterComPort(port);
    instrument.Stop();
}

TEST(ComScanner, RadioModemListsWhatItHears) {
    sim::SimRadioModem modem({{11, "TQ-Alpha 1001"}, {12, "XY-Beta 1002"}});
    ASSERT_TRUE(modem.Start());
    const uint16_t port = platform::RegisterComPortPath(modem.DevicePath());
    RadioModemScanner scanner;
    EXPECT_FALSE(scanner.OpenPort(0));
    ASSERT_TRUE(scanner.OpenAndRequest(port));
    ScanResults r;
    platform::Stopwatch watch;
    // The results are fetched once before the flag is tested, and the 3 s limit keeps an
    // incomplete list from hanging the test.
    do {
        platform::SleepMs(5);
        scanner.GetDevices(r);
    } while (!r.finished && watch.ElapsedMs() < 3000);
    ASSERT_EQ(r.devices.GetCount(), 2);
    EXPECT_EQ(r.devices[0].linkKind, uint32_t(kScanLinkRadioModem));
    EXPECT_EQ(r.devices[0].address, "0x0007@1");
    EXPECT_EQ(r.devices[0].port, port);
    EXPECT_EQ(r.devices[0].baud, 460800u);
    // The heard name "TQ-Alpha 1001" is split: the part before the dash is the model and the part
    // after the space is the key.
    EXPECT_EQ(r.devices[0].model, "TQ");
    EXPECT_EQ(r.devices[0].key, "1001");
    // This is the number 11 that the simulated instrument was given above.
    EXPECT_EQ(r.devices[0].eventKey, 11u);
    EXPECT_EQ(r.devices[0].eventFlags, 2u);
    EXPECT_EQ(r.devices[1].model, "XY");
    EXPECT_FALSE(scanner.IsActive());  // the list is complete
    scanner.ClosePort();
    platform::UnregisterComPort(port);
    modem.Stop();
}

TEST(ComScanner, BluetoothModemScannerTurnsTheInquiryIntoRecords) {
    sim::SimBtModem modem({{"0001950A1B2C", "VexBT:TQ-Rio 0042", "0042"}, {"0001950A1B2D", "Phone 9", "9"}});
    ASSERT_TRUE(modem.Start());
    ComPortDriver port;
    ASSERT_TRUE(port.OpenByPath(modem.DevicePath().c_str()));
    port.SetBaudRate(57600);
    ZcpReader reader;
    ZcpWriter writer;
    ZcpClient client;
    reader.Attach(&port, 16384);
    writer.Attach(&port);
    client.Attach(&reader, &writer);
    BtModemScanner scanner;
    // No status handler is given, so the inquiry has to work without one.
    scanner.Modem().Attach(&port, &client, nullptr);
    ASSERT_TRUE(scanner.Start());
    ScanResults r;
    bool added = false;
    platform::Stopwatch watch;
    while (scanner.Running() && watch.ElapsedMs() < 3000) {
        // Poll must stand first. With the operands swapped, the first true result would
        // short-circuit the expression, Poll would not be called again and the inquiry would not
        // advance to its end.
        added = scanner.Poll(r) || added;
        platform::SleepMs(1);
    }
    EXPECT_TRUE(added);
    EXPECT_EQ(r.finished, 1u);
    // The phone is left out, so two devices seen give one record.
    ASSERT_EQ(r.devices.GetCount(), 1);
    EXPECT_EQ(r.devices[0].linkKind, uint32_t(kScanLinkBluetooth));
    EXPECT_EQ(r.devices[0].deviceClass, uint32_t(kScanClassInstrument));
    // "VexBT:TQ-Rio 0042" is split into model TQ, name Rio and key 0042.
    EXPECT_EQ(r.devices[0].model, "TQ");
    EXPECT_EQ(r.devices[0].name, "Rio");
    EXPECT_EQ(r.devices[0].key, "0042");
    client.Attach(nullptr, nullptr);
    port.Close();
    modem.Stop();
}

}  // namespace

}  // namespace tessaro
