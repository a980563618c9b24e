// The utilities program's instrument firmware upgrade against the simulated instrument's
// flash loader over a pseudo-terminal: the image checked and confirmed before the loader,
// the announced name, a loader found only at 9600 baud, and a lossy line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/wait_clock.h"
#include "measurement/system_connection.h"
#include "platform/serial/com_port_table.h"
#include "sim/sim_flash.h"
#include "sim/sim_instrument.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_events.h"
#include "tests/support/stepping_wait_clock.h"
#include "tests/support/temp_folder.h"
#include "tests/utilities/fake_front_end.h"
#include "utilities/firmware_upgrade.h"
#include "utilities/radio_device_tool.h"

namespace tessaro {
namespace {

const char kFirmwareInstrument[] =
    "text 1 TQ-K4\n"
    "text 2 Rio-0042\n"
    "text 3 K4\n"
    "text 5 SN4242\n"
    "version 412\n";

class FirmwareUpgradeTest : public ::testing::Test {
protected:
    void Start(uint32_t rate) {
        std::string reason;
        ASSERT_TRUE(config.ApplyScript("rate " + std::to_string(rate) + "\n" + kFirmwareInstrument,
                                       &reason))
            << reason;
        flash = std::make_shared<sim::SimFlashService>();
        instrument = std::make_unique<sim::SimInstrument>(config);
        instrument->AddService(flash);
        ASSERT_TRUE(instrument->Start());
        comPort = platform::RegisterComPortPath(instrument->DevicePath());
        ASSERT_NE(comPort, 0);
        auto entry = std::make_unique<ScanTableEntry>();
        entry->linkKind = kScanLinkSerialPort;
        entry->port = comPort;
        entry->baud = rate;
        ui.device = std::move(entry);
        session.Sampling().SetStatusWaits(100, 100);
        ASSERT_TRUE(connector.Connect(false));
        ASSERT_TRUE(connector.ProbeSystem());
    }
    std::string Errors() const {
        std::string all;
        for (size_t i = 0; i < errors.codes.size(); ++i)
            all += std::to_string(errors.codes[i]) + " " + errors.texts[i] + "; ";
        for (const std::string& d : errors.details) all += d + "; ";
        return all;
    }
    void TearDown() override {
        connector.Disconnect();
        if (instrument) instrument->Stop();
        if (comPort) platform::UnregisterComPort(comPort);
    }

    TempFolder folder;
    sim::SimConfig config;
    std::shared_ptr<sim::SimFlashService> flash;
    std::unique_ptr<sim::SimInstrument> instrument;
    uint16_t comPort = 0;
    RecordingEvents errors;
    FakeFrontEnd ui;
    UtilitiesSettings settings;
    InstrumentSession session{&errors};
    InstrumentConnector connector{session, settings, ui, &errors};
    InstrumentFirmwareUpgrade upgrade{connector, session, ui, ui, &errors};
};

TEST_F(FirmwareUpgradeTest, TheImageIsConfirmedWrittenUnderItsNameVerifiedAndTheSystemProbed) {
    ASSERT_NO_FATAL_FAILURE(Start(115200));
    ui.file = folder.File("Instrument_v4.12.bin");
    const std::vector<uint8_t> image = FirmwareImageBytes(70000);
    TempFolder::WriteBytes(ui.file, image);
    ASSERT_TRUE(upgrade.Run(false)) << Errors();
    ASSERT_EQ(ui.confirmed.size(), 1u);
    EXPECT_EQ(ui.confirmed[0], "Write the firmware image " + ui.file +
                                   " (70000 bytes) into the system TQ-K4, serial number SN4242?");
    std::string stored;
    ASSERT_TRUE(flash->ImageBytes("Instrument_v4.12", &stored));
    EXPECT_TRUE(stored == std::string(image.begin(), image.end()));
    EXPECT_EQ(flash->RunImages(), std::vector<std::string>{"Instrument_v4.12"});
    // Found twice in a row before anything was written.
    EXPECT_GE(flash->WakeUps(), 2u);
    EXPECT_TRUE(connector.Connected());
    // The success is said before the instrument is looked for again.
    EXPECT_EQ(ui.finals, std::vector<uint32_t>{utilities_text::kUpgradeSuccessful});
}

TEST_F(FirmwareUpgradeTest, DamagedImagesAndRefusalsNeverReachTheLoader) {
    ASSERT_NO_FATAL_FAILURE(Start(115200));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool exists;
        bool answer;
        size_t finals;
    } cases[] = {
        {"an empty image", {}, true, true, 1},
        {"a blank image", std::vector<uint8_t>(4096, 0xFF), true, true, 1},
        {"an image for another model", FirmwareImageBytes(3000), true, true, 1},
        {"a missing file", {}, false, true, 1},
        {"the user says No", FirmwareImageBytes(3000), true, false, 0},
    };
    for (const Case& c : cases) {
        ui.finals.clear();
        ui.answerYes = c.answer;
        const std::string name = std::string(c.what).find("model") != std::string::npos
                                     ? "TQ-K2_v4.12.bin"
                                     : "image.bin";
        ui.file = folder.File(name);
        std::remove(ui.file.c_str());
        if (c.exists) TempFolder::WriteBytes(ui.file, c.bytes);
        EXPECT_FALSE(upgrade.Run(false)) << c.what;
        EXPECT_EQ(ui.finals.size(), c.finals) << c.what;
        if (c.finals) {
            EXPECT_EQ(ui.finals.back(), utilities_text::kFirmwareUpdateFailed) << c.what;
        }
        EXPECT_EQ(flash->WakeUps(), 0u) << c.what;
    }
    ui.file.clear();  // a cancelled file dialog
    EXPECT_FALSE(upgrade.Run(false));
    EXPECT_EQ(flash->WakeUps(), 0u);
}

// Notes each detail text with the time of the client's clock when it was shown.
class ClockedDetails final : public IStatusHandler {
public:
    explicit ClockedDetails(IWaitClock& clock) : clock_(clock) {}
    bool IsAborted(uint32_t) override { return false; }
    void SetStatusText(const char*) override {}
    void SetProgress(uint32_t, uint32_t) override {}
    void ReportNumber(int32_t) override {}
    void SetDetailText(const char* text) override { details.push_back({text, clock_.NowMs()}); }
    IErrorHandler* GetErrorHandler() override { return nullptr; }
    void ShowMessageById(uint32_t, const char*, const char*, const char*, const char*,
                         const char*) override {}
    std::vector<std::pair<std::string, uint64_t>> details;

private:
    IWaitClock& clock_;
};

TEST_F(FirmwareUpgradeTest, ALoaderAnsweringOnlyAt9600IsFoundOnTheSecondRate) {
    ASSERT_NO_FATAL_FAILURE(Start(9600));
    // The instrument is back at 9600 while the program talks at a faster rate.
    instrument->RestartAtScriptRate();
    session.Port()->SetBaudRate(115200);
    ui.file = folder.File("Instrument_v4.12.bin");
    TempFolder::WriteBytes(ui.file, FirmwareImageBytes(5000));
    // Each reading of this clock is one millisecond: the waits count in readings.
    SteppingWaitClock clock(1);
    session.Client().SetClock(&clock);
    ClockedDetails status(clock);
    InstrumentFirmwareUpgrade clocked{connector, session, ui, ui, &status};
    ASSERT_TRUE(clocked.Run(true));  // do not force: the transfer stays at 9600
    session.Client().SetClock(nullptr);
    std::vector<std::pair<std::string, uint64_t>> attempts;
    for (const auto& d : status.details)
        if (d.first.rfind("Attempting at", 0) == 0) attempts.push_back(d);
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[0].first, "Attempting at 57600");
    EXPECT_EQ(attempts[1].first, "Attempting at 9600");
    // At 57600 the loader had 406 ms, then 812 ms after a second wake-up.
    const uint64_t waited = attempts[1].second - attempts[0].second;
    EXPECT_GE(waited, 406u + 812u);
    EXPECT_LE(waited, 406u + 812u + 20u);
    EXPECT_EQ(flash->RunImages(), std::vector<std::string>{"Instrument_v4.12"});
}

// Spoils every 40th byte the instrument sends while the image is written and verified:
// the loader is woken and the firmware started over a sound line (a wake-up answer that
// always loses a byte would only ever show the loader search failing), so the loss meets
// the transfer itself. While the line is spoiled the transfer's clock runs ten times as
// fast, so that its waits for the lost answers (seconds each) pass in a tenth of the time;
// an answer that comes at all comes within milliseconds. Used on the test's thread only.
class LossyWhileTransferring final : public IStatusHandler, public ITransferClock {
public:
    LossyWhileTransferring(sim::SimInstrument& instrument, bool corrupt)
        : instrument_(instrument), corrupt_(corrupt) {}
    ~LossyWhileTransferring() { Spoil(0); }
    bool IsAborted(uint32_t) override { return false; }
    void SetStatusText(const char*) override {}
    void SetProgress(uint32_t, uint32_t) override {}
    void ReportNumber(int32_t) override {}
    void SetDetailText(const char*) override {}
    IErrorHandler* GetErrorHandler() override { return &errors; }
    void ShowMessageById(uint32_t id, const char*, const char*, const char*, const char*,
                         const char*) override {
        if (id == kEventWritingFirmware) {
            Spoil(40);
            reachedTheWrite = true;
        }
        if (id == kEventStartingFirmware) Spoil(0);
    }
    uint64_t NowMs() override {
        const uint64_t real = SystemWaitClock().NowMs();
        if (lastReal_ == 0) lastReal_ = real;
        now_ += (real - lastReal_) * (lossy_ ? kFaster : 1);
        lastReal_ = real;
        return now_;
    }

    static constexpr uint64_t kFaster = 10;
    RecordingEvents errors;
    bool reachedTheWrite = false;

private:
    void Spoil(uint32_t every) {
        lossy_ = every != 0;
        if (corrupt_) instrument_.SetCorruptEvery(every);
        else instrument_.SetDropEvery(every);
    }
    sim::SimInstrument& instrument_;
    bool corrupt_;
    bool lossy_ = false;
    uint64_t lastReal_ = 0;
    uint64_t now_ = 1000;
};

TEST_F(FirmwareUpgradeTest, OnALossyLineTheImageVerifiesOrTheUpgradeFails) {
    ASSERT_NO_FATAL_FAILURE(Start(115200));
    ui.file = folder.File("Instrument_v4.12.bin");
    const std::vector<uint8_t> image = FirmwareImageBytes(40000);
    TempFolder::WriteBytes(ui.file, image);
    for (int fault = 0; fault < 2; ++fault) {
        SCOPED_TRACE(fault == 0 ? "bytes dropped" : "bytes corrupted");
        ui.finals.clear();
        bool ok = false;
        {
            LossyWhileTransferring status(*instrument, fault == 1);
            InstrumentFirmwareUpgrade lossy{connector, session, ui, ui, &status};
            lossy.SetTransferClock(&status);
            ok = lossy.Run(false);
            EXPECT_TRUE(status.reachedTheWrite);
        }
        std::string stored;
        if (ok) {
            ASSERT_TRUE(flash->ImageBytes("Instrument_v4.12", &stored));
            EXPECT_TRUE(stored == std::string(image.begin(), image.end())) << fault;
        } else {
            EXPECT_EQ(ui.finals, std::vector<uint32_t>{utilities_text::kFirmwareUpdateFailed})
                << fault;
            // The instrument is reset for the next attempt.
            instrument->RestartAtScriptRate();
            connector.Disconnect();
            ASSERT_TRUE(connector.Connect(false));
            ASSERT_TRUE(connector.ProbeSystem());
        }
    }
}

}  // namespace
}  // namespace tessaro
