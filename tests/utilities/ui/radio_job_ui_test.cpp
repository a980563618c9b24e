// A radio firmware job started from the utilities program's main dialog, headless: the
// "Bridge" button against a simulated loader behind a simulated radio modem, with the
// file dialog and the questions answered by hooks and every "Close" pressed. With
// TESSARO_SHOT_DIR set it saves the progress window while the image is written
// (scripts/screenshots.sh).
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

// Presses the progress window's "Close" whenever it waits for it, notes each final text
// and, once, photographs the window while the firmware is written.
class Closer : public ui::Window {
public:
    Closer(CMainDlg& dlg, std::string shot) : dlg_(dlg), shot_(std::move(shot)) {
        Create(nullptr, {0, 0, 1, 1}, "", 0);
        SetTimer(1, 20);
    }
    std::vector<std::string> finals;
    bool photographed = false;

protected:
    void OnTimer(int) override {
        StatusDlg& progress = dlg_.Progress().Dialog();
        if (!progress.IsWindow() || !progress.IsVisible()) return;
        const std::string status = progress.GetItemText(StatusDlg::kStatusLine);
        if (!shot_.empty() && !photographed && status == "Writing firmware...") {
            photographed = ui::GrabToPng(progress, shot_);
        }
        if (progress.GetItemText(StatusDlg::kCancelButton) == "Close") {
            finals.push_back(status);
            progress.ClickItem(StatusDlg::kCancelButton);
        }
    }

private:
    CMainDlg& dlg_;
    std::string shot_;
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
        ScanTableEntry d;
        d.linkKind = kScanLinkRadioModem;
        d.port = comPort;
        d.baud = 460800;
        d.address = "0x1A2B@7";
        d.model = loader->ReportedName();
        d.eventKey = 0x42;
        return std::vector<ScanTableEntry>{d};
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

}  // namespace
}  // namespace tessaro
