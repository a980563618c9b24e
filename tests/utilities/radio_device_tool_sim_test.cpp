// The radio device jobs against simulated radio boot loaders over pseudo-terminals: a
// loader on its own port (the USB radio modem) and loaders behind a simulated radio modem
// (PCM, base, bridge), the base's pairing, and the search's callback on a thread of its
// own (these tests also run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/wait_clock.h"
#include "platform/kernel/sync.h"
#include "platform/serial/com_port_table.h"
#include "sim/sim_instrument.h"
#include "sim/sim_radio_loader.h"
#include "tests/support/recording_events.h"
#include "tests/support/temp_folder.h"
#include "tests/utilities/fake_front_end.h"
#include "tests/utilities/scripted_search.h"
#include "utilities/radio_device_tool.h"

namespace tessaro {
namespace {

std::vector<uint8_t> RadioToolImage(size_t n) {
    std::vector<uint8_t> bytes(n);
    uint32_t x = 11;
    for (auto& b : bytes) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    return bytes;
}

constexpr uint64_t kLoaderIdentity = 0x0000BEEF00001234ull;

// The system's time, but while `skipWhile` answers true each reading passes skipMs more:
// waits that are sure to run out (the loader was sent a request it will not answer) end
// in a few passes, and every other wait keeps real time.
class RadioToolSkippingClock final : public IWaitClock {
public:
    uint64_t NowMs() override {
        if (skipWhile && skipWhile()) skipped_ += kSkipMs;
        return SystemWaitClock().NowMs() + skipped_;
    }
    void SleepMs(uint32_t ms) override { SystemWaitClock().SleepMs(ms); }
    static constexpr uint64_t kSkipMs = 100;
    std::function<bool()> skipWhile;

private:
    uint64_t skipped_ = 0;
};

class RadioDeviceToolTest : public ::testing::Test {
protected:
    // A device on its own port (behindModem false) or a radio modem with the device
    // behind it; either way the simulated line carries the loader.
    void Start(bool behindModem, const std::string& firmwareName, const std::string& extra = {}) {
        std::string reason;
        const std::string script = behindModem ? "rate 460800\nradio-link 19\n" + extra
                                               : "rate 115200\ntext 1 SBOOT\n" + extra;
        ASSERT_TRUE(config.ApplyScript(script, &reason)) << reason;
        loader = std::make_shared<sim::SimRadioLoader>(sim::SimRadioLoaderFaults{}, firmwareName);
        instrument = std::make_unique<sim::SimInstrument>(config);
        instrument->AddService(loader);
        ASSERT_TRUE(instrument->Start());
        comPort = platform::RegisterComPortPath(instrument->DevicePath());
        ASSERT_NE(comPort, 0);
        modem = behindModem;
        search.devices = [this] { return Air(); };
        ui.file = folder.File("radio.bin");
        TempFolder::WriteBytes(ui.file, image);
    }
    void TearDown() override {
        search.Stop();
        connector.Disconnect();
        if (instrument) instrument->Stop();
        if (comPort) platform::UnregisterComPort(comPort);
    }
    ScanTableEntry Device(const std::string& name, uint64_t identity) const {
        ScanTableEntry d;
        d.linkKind = modem ? kScanLinkRadioModem : kScanLinkSerialPort;
        d.port = comPort;
        d.baud = modem ? 460800 : 115200;
        d.address = modem ? "0x1A2B@7" : "";
        d.model = name;
        d.eventKey = identity;
        return d;
    }
    // What the scanner hears: the loader under the name it reports now, and the extras.
    std::vector<ScanTableEntry> Air() {
        std::vector<ScanTableEntry> list = before;
        list.push_back(Device(loader->ReportedName(), kLoaderIdentity));
        return list;
    }
    int RunJob(int job, IWaitClock* clock = nullptr) {
        RadioDeviceTool tool(job, connector, session, ui, ui, search, &events);
        tool.SetClock(clock);
        return tool.Run();
    }

    TempFolder folder;
    std::vector<uint8_t> image = RadioToolImage(9000);
    sim::SimConfig config;
    std::shared_ptr<sim::SimRadioLoader> loader;
    std::unique_ptr<sim::SimInstrument> instrument;
    uint16_t comPort = 0;
    bool modem = false;
    std::vector<ScanTableEntry> before;  // heard before the loader
    ScriptedSearch search;
    RecordingEvents events;
    FakeFrontEnd ui;
    UtilitiesSettings settings;
    InstrumentSession session{&events};
    InstrumentConnector connector{session, settings, ui, &events};
};

TEST_F(RadioDeviceToolTest, TheUsbRadioIsUpgradedAndComesBackAsTheModem) {
    ASSERT_NO_FATAL_FAILURE(Start(false, "BV24-MODEM"));
    // Power-cycled after its image was checked, the modem comes up with its firmware.
    search.devices = [this] {
        const bool checked = !loader->Checks().empty();
        return std::vector<ScanTableEntry>{
            Device(checked ? "BV24-MODEM" : "SBOOT", kLoaderIdentity)};
    };
    EXPECT_EQ(RunJob(RadioDeviceTool::kUsbRadio), RadioDeviceTool::kDone);
    EXPECT_TRUE(loader->Image() == std::string(image.begin(), image.end()));
    // The modem restarts by being power-cycled, not by a start command.
    EXPECT_FALSE(loader->Started());
    EXPECT_EQ(ui.finals, (std::vector<uint32_t>{utilities_text::kPowerCycleModem,
                                                utilities_text::kPowerCycleModem,
                                                utilities_text::kUpgradeSuccessful}));
    ASSERT_EQ(search.requests.size(), 2u);
    EXPECT_EQ(search.requests[0].nameFilter1, "SBOOT");
    EXPECT_EQ(search.requests[0].flags, kScanAllPorts);
    EXPECT_EQ(search.requests[1].nameFilter1, "BV24-MODEM");
    ASSERT_EQ(ui.confirmed.size(), 1u);
    EXPECT_EQ(ui.confirmed[0], "Use the loader SBOOT found at COM" + std::to_string(comPort) +
                                   " (identity 00001234 0000BEEF)?");
}

TEST_F(RadioDeviceToolTest, TheBaseIsUpgradedAndOnlyItsOwnIdentityCountsAfterwards) {
    ASSERT_NO_FATAL_FAILURE(Start(true, "RTK"));
    // Another base is on the air all along.
    before.push_back(Device("RTK", 0x77));
    EXPECT_EQ(RunJob(RadioDeviceTool::kBase), RadioDeviceTool::kDone);
    EXPECT_TRUE(loader->Image() == std::string(image.begin(), image.end()));
    EXPECT_TRUE(loader->Started());
    EXPECT_EQ(ui.finals, (std::vector<uint32_t>{utilities_text::kPowerCycleBase,
                                                utilities_text::kUpgradeSuccessful}));
    ASSERT_EQ(search.requests.size(), 2u);
    EXPECT_EQ(search.requests[1].nameFilter1, "RTK");
    EXPECT_EQ(search.requests[1].flags, kScanRadioModemThread);
    // The radio link to the loader was opened with command 22 to its address.
    bool linked = false;
    for (const auto& s : instrument->StatusCommands()) linked = linked || s.subtype == 22;
    EXPECT_TRUE(linked);
}

TEST_F(RadioDeviceToolTest, AForeignBaseAloneIsIgnoredUntilTheSearchTimesOut) {
    ASSERT_NO_FATAL_FAILURE(Start(true, "RTK"));
    // Real time until the image was started, then each poll is a second: the minute of
    // the last search passes at once.
    class FastAfterStart final : public IWaitClock {
    public:
        explicit FastAfterStart(sim::SimRadioLoader& loader) : loader_(loader) {}
        uint64_t NowMs() override { return SystemWaitClock().NowMs() + skipped_; }
        void SleepMs(uint32_t ms) override {
            if (loader_.Started()) skipped_ += 1000;
            SystemWaitClock().SleepMs(ms);
        }

    private:
        sim::SimRadioLoader& loader_;
        uint64_t skipped_ = 0;
    } clock(*loader);
    RadioDeviceTool tool(RadioDeviceTool::kBase, connector, session, ui, ui, search, &events);
    // After the start only a base of another identity is heard.
    search.devices = [this] {
        if (loader->Started()) return std::vector<ScanTableEntry>{Device("RTK", 0x77)};
        return Air();
    };
    tool.SetClock(&clock);
    EXPECT_EQ(tool.Run(), RadioDeviceTool::kTimedOut);
    EXPECT_TRUE(loader->Started());
    EXPECT_EQ(ui.finals.back(), utilities_text::kSearchTimeout);
}

TEST_F(RadioDeviceToolTest, TheJobsEndWithTheirMessagesAndResults) {
    ASSERT_NO_FATAL_FAILURE(Start(true, "TQ"));
    struct Case {
        const char* what;
        int job;
        sim::SimRadioLoaderFaults faults;
        int result;
        uint32_t last;
        bool started;
    };
    sim::SimRadioLoaderFaults refused, wrongSum, noEnter;
    refused.failBlock = 2;
    wrongSum.wrongSum = true;
    noEnter.refuseEnter = true;
    const Case cases[] = {
        {"a bridge",
         RadioDeviceTool::kBridge,
         {},
         RadioDeviceTool::kDone,
         utilities_text::kUpgradeSuccessful,
         true},
        {"a refused block", RadioDeviceTool::kBridge, refused, RadioDeviceTool::kStepFailed,
         utilities_text::kNoLoaderMode, false},
        {"a wrong checksum", RadioDeviceTool::kBridge, wrongSum, RadioDeviceTool::kStepFailed,
         utilities_text::kVerifyFailed, false},
        {"a loader that never enters", RadioDeviceTool::kBridge, noEnter,
         RadioDeviceTool::kStepFailed, utilities_text::kNoLoaderMode, false},
        {"a PCM",
         RadioDeviceTool::kPcm,
         {},
         RadioDeviceTool::kDone,
         utilities_text::kUpgradeSuccessful,
         true},
    };
    for (const Case& c : cases) {
        // A fresh loader for each case.
        loader->SetFaults(c.faults);
        const bool wasStarted = loader->Started();
        ui.finals.clear();
        if (wasStarted) {
            instrument->Stop();
            loader = std::make_shared<sim::SimRadioLoader>(c.faults, "TQ");
            instrument = std::make_unique<sim::SimInstrument>(config);
            instrument->AddService(loader);
            ASSERT_TRUE(instrument->Start());
            platform::UnregisterComPort(comPort);
            comPort = platform::RegisterComPortPath(instrument->DevicePath());
        }
        // A loader that never enters leaves each of the tool's enter requests to time out:
        // those waits pass at once.
        const uint32_t entersBefore = loader->EnterRequests();
        RadioToolSkippingClock clock;
        if (c.faults.refuseEnter)
            clock.skipWhile = [&] { return loader->EnterRequests() > entersBefore; };
        EXPECT_EQ(RunJob(c.job, &clock), c.result) << c.what;
        if (c.faults.refuseEnter) {
            EXPECT_EQ(loader->EnterRequests() - entersBefore, RadioDeviceTool::kEnterAttempts)
                << c.what;
        }
        ASSERT_FALSE(ui.finals.empty()) << c.what;
        EXPECT_EQ(ui.finals.back(), c.last) << c.what;
        // A failed image is never started.
        EXPECT_EQ(loader->Started(), c.started) << c.what;
    }
}

TEST_F(RadioDeviceToolTest, ASecondLoaderStopsTheJobWithAQuestion) {
    ASSERT_NO_FATAL_FAILURE(Start(true, "TQ"));
    search.devices = [this] {
        ScanTableEntry other = Device("sboot", 0x99);  // its alternative name, in lower case
        other.name = "Loader";
        return std::vector<ScanTableEntry>{Device("SBOOT", kLoaderIdentity), other};
    };
    search.reportAtStart = true;  // both loaders are heard before the tool looks
    ui.answerYes = false;
    EXPECT_EQ(RunJob(RadioDeviceTool::kBridge), RadioDeviceTool::kDone);
    ASSERT_EQ(ui.confirmed.size(), 1u);
    EXPECT_EQ(ui.confirmed[0].rfind("A second loader", 0), 0u) << ui.confirmed[0];
    EXPECT_FALSE(loader->Entered());
}

TEST_F(RadioDeviceToolTest, CancelsAndUnusableImagesEndBeforeAnySearch) {
    ASSERT_NO_FATAL_FAILURE(Start(true, "TQ"));
    ui.file.clear();
    EXPECT_EQ(RunJob(RadioDeviceTool::kBase), RadioDeviceTool::kDone);
    ui.file = folder.File("empty.bin");
    TempFolder::WriteBytes(ui.file, {});
    EXPECT_EQ(RunJob(RadioDeviceTool::kBase), RadioDeviceTool::kFileFailed);
    ASSERT_FALSE(events.codes.empty());
    EXPECT_EQ(events.codes[0], 564u);
    EXPECT_TRUE(search.requests.empty());
    EXPECT_EQ(RunJob(9), RadioDeviceTool::kUnknownJob);
}

TEST_F(RadioDeviceToolTest, ABaseIsPairedOnlyWhenItAcknowledges) {
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "refusing base" : "acknowledging base");
        TearDown();
        config = sim::SimConfig();
        ui.finals.clear();
        ui.confirmed.clear();
        ASSERT_NO_FATAL_FAILURE(Start(true, "RTK", refuse ? "fault refuse-pairing\n" : ""));
        // The base is heard at once; the instrument chosen to pair has this identity.
        search.devices = [this] { return std::vector<ScanTableEntry>{Device("RTK", 0x5555)}; };
        auto chosen = std::make_unique<ScanTableEntry>();
        chosen->linkKind = kScanLinkRadioModem;
        chosen->eventKey = 0x9ABCDEF012345678ull;
        ui.device = std::move(chosen);
        EXPECT_EQ(RunJob(RadioDeviceTool::kPairBase), RadioDeviceTool::kDone);
        EXPECT_EQ(ui.finals.back(), refuse ? utilities_text::kPairFailed : utilities_text::kPaired);
        ASSERT_EQ(ui.confirmed.size(), 1u);
        EXPECT_EQ(ui.confirmed[0], "Pair the instrument with the base COM" +
                                       std::to_string(comPort) +
                                       " 0x1A2B@7 (identity 00005555 00000000)?");
        std::vector<std::vector<uint8_t>> sent;
        for (const auto& s : instrument->StatusCommands())
            if (s.subtype == 34) sent.push_back(s.payload);
        ASSERT_EQ(sent.size(), refuse ? 3u : 1u);
        EXPECT_EQ(sent[0], (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A}));
        EXPECT_EQ(search.requests.back().nameFilter2, "TQ");
        EXPECT_FALSE(connector.Connected());
    }
}

}  // namespace
}  // namespace tessaro
