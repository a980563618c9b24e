// The radio jobs started from the utilities program's main dialog, headless: the
// "Bridge" button against a simulated loader behind a simulated radio modem, and "Pair"
// with a simulated base behind one, with the file dialog and the questions answered by
// hooks and every "Close" pressed. With TESSARO_SHOT_DIR set it saves the progress window
// while the image is written and at the pairing's end (scripts/screenshots.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/ui/status_dlg.h"
#include "platform/kernel/stopwatch.h"
#include "platform/serial/com_port_table.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/grab.h"
#include "sim/sim_instrument.h"
#include "sim/sim_radio_loader.h"
#include "tests/support/temp_folder.h"
#include "tests/utilities/scripted_search.h"
#include "utilities/ui/main_dlg.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// A device the search hears behind the simulated radio modem at address 0x1A2B@7.
ScanTableEntry HeardBehindTheModem(uint16_t port, const std::string& model, uint64_t eventKey) {
    ScanTableEntry d;
    d.linkKind = kScanLinkRadioModem;
    d.port = port;
    d.baud = 460800;
    d.address = "0x1A2B@7";
    d.model = model;
    d.eventKey = eventKey;
    return d;
}

// Presses the progress window's "Close" whenever it waits for it, notes each final text
// and, once, photographs the window when it shows the given text (while the firmware is
// written unless told).
class Closer : public ui::Window {
public:
    Closer(CMainDlg& dlg, std::string shot, std::string shotText = "Writing firmware...")
        : dlg_(dlg), shot_(std::move(shot)), shotText_(std::move(shotText)) {
        Create(nullptr, {0, 0, 1, 1}, "", 0);
        SetTimer(1, 20);
    }
    std::vector<std::string> finals;
    bool photographed = false;
    bool cancelSearch = false;  // presses Cancel while a search runs

protected:
    void OnTimer(int) override {
        StatusDlg& progress = dlg_.Progress().Dialog();
        if (!progress.IsWindow() || !progress.IsVisible()) return;
        const std::string status = progress.GetItemText(StatusDlg::kStatusLine);
        if (!shot_.empty() && !photographed && status == shotText_) {
            photographed = ui::GrabToPng(progress, shot_);
        }
        if (progress.GetItemText(StatusDlg::kCancelButton) == "Close") {
            finals.push_back(status);
            progress.ClickItem(StatusDlg::kCancelButton);
        } else if (cancelSearch && status == "Searching" && !progress.IsCancelled()) {
            progress.ClickItem(StatusDlg::kCancelButton);
        }
    }

private:
    CMainDlg& dlg_;
    std::string shot_, shotText_;
};

TEST(RadioJobUi, TheBridgeButtonUpgradesTheBridgeBehindTheModem) {
    TempFolder home;
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    sim::SimConfig config;
    std::string reason;
    ASSERT_TRUE(config.ApplyScript("rate 460800\nradio-link 19\n", &reason)) << reason;
    // The program is connected to an instrument of its own meanwhile.
    sim::SimConfig instrumentConfig;
    ASSERT_TRUE(instrumentConfig.ApplyScript("rate 115200\ntext 1 TQ-K4\nversion 412\n", &reason))
        << reason;
    sim::SimInstrument instrument(instrumentConfig);
    ASSERT_TRUE(instrument.Start());
    const uint16_t instrumentPort = platform::RegisterComPortPath(instrument.DevicePath());
    ASSERT_NE(instrumentPort, 0);
    auto loader = std::make_shared<sim::SimRadioLoader>(sim::SimRadioLoaderFaults{}, "TQ");
    sim::SimInstrument modem(config);
    modem.AddService(loader);
    ASSERT_TRUE(modem.Start());
    const uint16_t comPort = platform::RegisterComPortPath(modem.DevicePath());
    ASSERT_NE(comPort, 0);

    std::vector<uint8_t> image(300000);
    uint32_t x = 5;
    for (auto& b : image) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    const std::string file = home.File("bridge.bin");
    TempFolder::WriteBytes(file, image);
    std::vector<std::string> questions;
    ui::SetFileDialogHook([&](const ui::FileDialogRequest&) { return file; });
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        questions.push_back(r.text);
        return ui::kIdYes;
    });

    ScriptedSearch search;
    search.devices = [&] {
        return std::vector<ScanTableEntry>{HeardBehindTheModem(comPort, loader->ReportedName(), 0x42)};
    };
    const char* dir = std::getenv("TESSARO_SHOT_DIR");
    const std::string shot = dir ? std::string(dir) + "/utilities_radio_upgrade.png" : "";
    int result = -1;
    std::vector<std::string> finals;
    {
        CMainDlg dlg;
        ScanTableEntry preset;
        preset.linkKind = kScanLinkSerialPort;
        preset.port = instrumentPort;
        preset.baud = 115200;
        dlg.SetPresetDevice(preset);
        dlg.SetRadioSearch(&search);
        ASSERT_TRUE(dlg.Open());
        Closer closer(dlg, shot);
        ui::Application::Instance()->PumpEvents(5000, nullptr,
                                                [&] { return dlg.Connector().Connected(); });
        ASSERT_TRUE(dlg.IsItemEnabled(CMainDlg::kBridge));
        result = dlg.RunRadioJob(RadioDeviceTool::kBridge);
        finals = closer.finals;
        if (!shot.empty()) {
            EXPECT_TRUE(closer.photographed);
        }
        search.Stop();
        dlg.CloseProgram(ui::kIdCancel);
        closer.Destroy();
    }
    ui::ClearTestHooks();
    modem.Stop();
    instrument.Stop();
    platform::UnregisterComPort(comPort);
    platform::UnregisterComPort(instrumentPort);
    unsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(result, RadioDeviceTool::kDone);
    EXPECT_TRUE(loader->Image() == std::string(image.begin(), image.end()));
    EXPECT_TRUE(loader->Started());
    ASSERT_EQ(finals.size(), 2u);
    EXPECT_EQ(finals[0], "Please power OFF, then ON the bridge");
    EXPECT_EQ(finals[1], "Upgrade successful");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Use the loader SBOOT found at COM" + std::to_string(comPort) +
                                " 0x1A2B@7 (identity 00000042 00000000)?");
}

// Ends a loop that would otherwise wait for ever.
class RadioQuitGuard : public ui::Window {
public:
    explicit RadioQuitGuard(uint32_t ms) {
        Create(nullptr, {0, 0, 1, 1}, "", 0);
        SetTimer(1, ms);
    }
    bool fired = false;

protected:
    void OnTimer(int) override {
        KillTimer(1);
        fired = true;
        ui::Application::Instance()->PostQuit(-1);
    }
};

// Closes the program as its window's close does when the power-cycle prompt is up.
class CloseAtPrompt : public ui::Window {
public:
    explicit CloseAtPrompt(CMainDlg& dlg) : dlg_(dlg) {
        Create(nullptr, {0, 0, 1, 1}, "", 0);
        SetTimer(1, 20);
    }
    bool closed = false;

protected:
    void OnTimer(int) override {
        StatusDlg& progress = dlg_.Progress().Dialog();
        if (closed || !dlg_.IsWindow() || !progress.IsWindow() || !progress.IsVisible()) return;
        if (progress.GetItemText(StatusDlg::kStatusLine) != "Please power OFF, then ON the base")
            return;
        closed = true;
        dlg_.CloseProgram(ui::kIdCancel);
    }

private:
    CMainDlg& dlg_;
};

TEST(RadioJobUi, ClosingTheProgramAtThePowerCyclePromptEndsTheJobAtOnce) {
    TempFolder home;
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    std::vector<uint8_t> image(5000);
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7 + 1);
    const std::string file = home.File("base.bin");
    TempFolder::WriteBytes(file, image);
    ui::SetFileDialogHook([&](const ui::FileDialogRequest&) { return file; });
    ScriptedSearch search;  // the base never comes back on the air
    int result = -1;
    uint64_t ms = 0;
    {
        CMainDlg dlg;
        dlg.SetRadioSearch(&search);
        ui::SetDialogHook([](ui::Dialog& d) { d.EndDialog(ui::kIdCancel); });  // Select a System
        ASSERT_TRUE(dlg.Open());
        ui::Application::Instance()->PumpEvents(200, nullptr, [] { return false; });
        CloseAtPrompt closer(dlg);
        const uint64_t start = platform::TickCountMs();
        result = dlg.RunRadioJob(RadioDeviceTool::kBase);
        ms = platform::TickCountMs() - start;
        EXPECT_TRUE(closer.closed);
        EXPECT_FALSE(dlg.IsWindow());
        // The quit the close posted reaches the program's loop, with Esc's code.
        RadioQuitGuard guard(5000);
        EXPECT_EQ(ui::Application::Instance()->Run(), ui::kIdCancel);
        EXPECT_FALSE(guard.fired) << "the program's loop never got its quit";
        closer.Destroy();
    }
    search.Stop();
    ui::ClearTestHooks();
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(result, RadioDeviceTool::kCancelled);
    // The search would last a minute.
    EXPECT_LT(ms, 10000u);
}

// What "Pair" pressed in the main dialog did: its final texts, the questions asked, the
// pairing commands the base received and whether a search was started.
struct PairRun {
    std::vector<std::string> finals, questions;
    std::vector<std::vector<uint8_t>> pairings;
    size_t searches = 0;
    uint64_t ms = 0;
};

// Presses "Pair" with the chosen instrument as the "Select a System" choice, the base
// heard behind a simulated radio modem (or nothing on the air), every question answered
// Yes, every "Close" pressed and, with cancelSearch, Cancel pressed once it searches. With
// TESSARO_SHOT_DIR set the progress window is saved as shotName when it shows shotText.
void PairThroughTheButton(const ScanTableEntry& chosen, bool baseOnTheAir, bool cancelSearch,
                          const std::string& shotName, const std::string& shotText,
                          PairRun& out) {
    const char* dir = std::getenv("TESSARO_SHOT_DIR");
    const std::string shot = dir && !shotName.empty() ? std::string(dir) + "/" + shotName : "";
    TempFolder home;
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    sim::SimConfig config;
    std::string reason;
    ASSERT_TRUE(config.ApplyScript("rate 460800\nradio-link 19\n", &reason)) << reason;
    sim::SimInstrument base(config);
    ASSERT_TRUE(base.Start());
    const uint16_t comPort = platform::RegisterComPortPath(base.DevicePath());
    ASSERT_NE(comPort, 0);
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        out.questions.push_back(r.text);
        return ui::kIdYes;
    });
    ScriptedSearch search;
    search.devices = [&] {
        return baseOnTheAir ? std::vector<ScanTableEntry>{HeardBehindTheModem(comPort, "RTK", 0x5555)}
                            : std::vector<ScanTableEntry>{};
    };
    {
        CMainDlg dlg;
        dlg.SetRadioSearch(&search);
        // Nothing is connected at the start: the choice is the one "Pair" asks for.
        bool declined = false;
        ui::SetDialogHook([&declined](ui::Dialog& d) {
            declined = true;
            d.EndDialog(ui::kIdCancel);
        });
        ASSERT_TRUE(dlg.Open());
        ui::Application::Instance()->PumpEvents(5000, nullptr, [&] { return declined; });
        ASSERT_TRUE(declined) << "waited 5 s for the start-up's \"Select a System\"";
        ui::SetDialogHook({});
        dlg.SetPresetDevice(chosen);
        Closer closer(dlg, shot, shotText);
        closer.cancelSearch = cancelSearch;
        const uint64_t start = platform::TickCountMs();
        dlg.ClickItem(CMainDlg::kPair);
        out.ms = platform::TickCountMs() - start;
        out.finals = closer.finals;
        out.searches = search.requests.size();
        EXPECT_EQ(dlg.GetItemText(CMainDlg::kConnectionText), "Not Connected");
        search.Stop();
        dlg.CloseProgram(ui::kIdCancel);
        closer.Destroy();
    }
    ui::ClearTestHooks();
    for (const auto& s : base.StatusCommands())
        if (s.subtype == 34) out.pairings.push_back(s.payload);
    base.Stop();
    platform::UnregisterComPort(comPort);
    unsetenv("XDG_CONFIG_HOME");
}

ScanTableEntry ChosenInstrument(uint64_t identity) {
    ScanTableEntry chosen;
    chosen.linkKind = identity ? kScanLinkRadioModem : kScanLinkSerialPort;
    chosen.port = 1;
    chosen.baud = identity ? 460800 : 115200;
    chosen.address = identity ? "0x0042@7" : "";
    chosen.model = "TQ";
    chosen.eventKey = identity;
    return chosen;
}

TEST(RadioJobUi, PairGivesTheBaseTheIdentityOfTheInstrumentHeardOverTheRadio) {
    PairRun run;
    ASSERT_NO_FATAL_FAILURE(PairThroughTheButton(ChosenInstrument(0x9ABCDEF012345678ull), true,
                                                 false, "utilities_pair.png", "Paired", run));
    EXPECT_EQ(run.finals, (std::vector<std::string>{"Please power OFF, then ON the base", "Paired"}));
    ASSERT_EQ(run.questions.size(), 1u);
    EXPECT_EQ(run.questions[0].rfind("Pair the instrument with the base COM", 0), 0u);
    ASSERT_EQ(run.pairings.size(), 1u);
    EXPECT_EQ(run.pairings[0], (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A}));
}

TEST(RadioJobUi, PairWithAnInstrumentOnACableSaysItHasNoRadioIdentityAndSendsNothing) {
    // A cable instrument carries no radio identity: a base given none is paired with
    // nothing, which must not be called "Paired".
    PairRun run;
    const std::string told = Localizer::LoadStringUtf8(utilities_text::kNoRadioIdentity);
    ASSERT_NO_FATAL_FAILURE(PairThroughTheButton(ChosenInstrument(0), true, false,
                                                 "utilities_pair_no_identity.png", told, run));
    EXPECT_EQ(run.finals, std::vector<std::string>{told});
    EXPECT_EQ(run.searches, 0u);
    EXPECT_TRUE(run.questions.empty());
    EXPECT_TRUE(run.pairings.empty());
}

TEST(RadioJobUi, CancelEndsThePairingSearchAtOnce) {
    PairRun run;
    ASSERT_NO_FATAL_FAILURE(
        PairThroughTheButton(ChosenInstrument(0x9ABCDEF012345678ull), false, true, "", "", run));
    EXPECT_EQ(run.finals, std::vector<std::string>{"Please power OFF, then ON the base"});
    EXPECT_EQ(run.searches, 1u);
    EXPECT_TRUE(run.pairings.empty());
    // The search would last a minute.
    EXPECT_LT(run.ms, 10000u);
}

}  // namespace
}  // namespace tessaro
