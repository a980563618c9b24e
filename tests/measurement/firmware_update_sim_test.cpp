// A session's firmware update against the simulated instrument's flash loader over a
// pseudo-terminal: a good image is confirmed and written under its name; damaged images
// and a No never reach the loader.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "measurement/firmware_update.h"
#include "sim/sim_flash.h"
#include "sim/sim_instrument.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_events.h"
#include "tests/support/sim_session_link.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

// Fixture that connects a real session to a simulated instrument, then runs the update over that
// session's serial port. Each test sets the request path, and may set the answer, before calling
// Run; the outcome is checked against the questions asked and what the flash service recorded.
class FirmwareUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        localizer.SetLanguage(0);
        std::string reason;
        ASSERT_TRUE(config.ApplyScript(
            "rate 115200\ntext 1 TQ-K4\ntext 2 Rio-0042\ntext 5 SN4242\nversion 151\n", &reason))
            << reason;
        // Shared with the instrument, so a test can still look into the loader's state after a
        // run.
        flash = std::make_shared<sim::SimFlashService>();
        instrument = std::make_unique<sim::SimInstrument>(config);
        instrument->AddService(flash);
        ASSERT_TRUE(instrument->Start());
        ASSERT_TRUE(
            ConnectSessionToDevice(instrument->DevicePath(), session, connection, collector));
        // The script counts its texts from 1 and this array from 0: "text 1" is texts[0] and "text
        // 5" is texts[4].
        request.model = session->SystemInfo().texts[0];
        request.serial = session->SystemInfo().texts[4];
        // Reads the answer when it is called, so a test can change it between runs without setting
        // up the request again.
        request.confirm = [this](const std::string& q) {
            questions.push_back(q);
            return answer;
        };
    }
    // Left to themselves the members would go in reverse order of declaration, collector first and
    // session last. The resets release the session first and the connection last, while the
    // instrument still runs. The instrument is null if SetUp failed before creating it.
    void TearDown() override {
        session.reset();
        collector.reset();
        connection.reset();
        if (instrument) instrument->Stop();
    }
    FirmwareUpdateOutcome Run() {
        return RunFirmwareUpdate(*connection, session->SerialPort(), request, &events, &error);
    }

    Localizer localizer;
    TempFolder folder;
    sim::SimConfig config;
    std::shared_ptr<sim::SimFlashService> flash;
    std::unique_ptr<sim::SimInstrument> instrument;
    std::unique_ptr<Session> session;
    std::unique_ptr<SystemConnection> connection;
    std::unique_ptr<RiverDataCollector> collector;
    FirmwareUpdateRequest request;
    RecordingEvents events;
    ErrorEntry error;
    std::vector<std::string> questions;
    bool answer = true;
};

TEST_F(FirmwareUpdateTest, AGoodImageIsConfirmedAndWritten) {
    request.path = folder.File("Instrument_v4.12.bin");
    const std::vector<uint8_t> image = FirmwareImageBytes(20000);
    TempFolder::WriteBytes(request.path, image);
    ASSERT_EQ(Run(), FirmwareUpdateOutcome::Done) << error.text;
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Write the firmware image " + request.path +
                                " (20000 bytes) into the system TQ-K4, serial number SN4242?");
    std::string stored;
    // The loader's name for the image is the file name without its folder and the ".bin" ending;
    // the dot inside "v4.12" stays.
    ASSERT_TRUE(flash->ImageBytes("Instrument_v4.12", &stored));
    EXPECT_TRUE(stored == std::string(image.begin(), image.end()));
}

TEST_F(FirmwareUpdateTest, DamagedImagesAndANoAreRefusedBeforeTheLoader) {
    struct Case {
        const char* what;
        const char* name;
        std::vector<uint8_t> bytes;
        bool exists, answer;
        FirmwareUpdateOutcome outcome;
        // Expected number of confirmations: 0 means the image was refused before the user was
        // asked, 1 that the question came and was answered.
        size_t questions;
    } cases[] = {
        {"empty", "image.bin", {}, true, true, FirmwareUpdateOutcome::Refused, 0},
        {"blank", "image.bin", std::vector<uint8_t>(4096, 0xFF), true, true,
         FirmwareUpdateOutcome::Refused, 0},
        {"another model", "TQ-K2_v4.12.bin", FirmwareImageBytes(3000), true, true,
         FirmwareUpdateOutcome::Refused, 0},
        {"missing", "gone.bin", {}, false, true, FirmwareUpdateOutcome::Refused, 0},
        {"the user says No", "image.bin", FirmwareImageBytes(3000), true, false,
         FirmwareUpdateOutcome::Declined, 1},
    };
    for (const Case& c : cases) {
        questions.clear();
        answer = c.answer;
        request.path = folder.File(c.name);
        // Several cases share "image.bin", so the file of the previous case must go; the "missing"
        // case relies on nothing being there.
        std::remove(request.path.c_str());
        if (c.exists) TempFolder::WriteBytes(request.path, c.bytes);
        EXPECT_EQ(Run(), c.outcome) << c.what;
        EXPECT_EQ(questions.size(), c.questions) << c.what;
        // The flash service is the same for the whole loop, so a wake-up in an earlier case would
        // show here as well.
        EXPECT_EQ(flash->WakeUps(), 0u) << c.what;
    }
}

}  // namespace
}  // namespace tessaro
