// The main dialog's "Firmware Upgrade" in the running dialog against the simulated
// instrument over a pseudo-terminal: what the progress window lists when the upgrade
// is refused (the image cannot be used, or the instrument has no flash loader).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "base/ui/status_dlg.h"
#include "platform/serial/com_port_table.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/window.h"
#include "sim/sim_flash.h"
#include "sim/sim_instrument.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/utilities/ui/open_connected.h"
#include "utilities/ui/main_dlg.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// Notes the list of the progress window under its final message, then presses "Close".
class FirmwareListWatcher : public ui::Window {
public:
    // A one pixel window that exists only to own a timer. The click on "Firmware Upgrade" does not
    // return until the progress window is closed, so the test cannot look at it directly; the
    // timer fires meanwhile, every 20 ms.
    explicit FirmwareListWatcher(CMainDlg& main) : main_(main) {
        Create(nullptr, {0, 0, 1, 1}, "", 0);
        SetTimer(1, 20);
    }
    // What was seen at the end of the upgrade. If the final message never appears these keep their
    // start values, with -1 for a bar that was not read.
    std::string final;
    std::vector<StatusMessage> listed;
    bool barShown = false;
    int barPos = -1, barHigh = -1;

protected:
    void OnTimer(int) override {
        StatusDlg& dlg = main_.Progress().Dialog();
        if (!dlg.IsWindow() || !dlg.IsVisible()) return;
        // The cancel button reads "Close" once the work is over, which marks the message on
        // display as the final one. Until then the tick leaves the window alone.
        if (dlg.GetItemText(StatusDlg::kCancelButton) != "Close") return;
        final = dlg.GetItemText(StatusDlg::kStatusLine);
        listed = dlg.Messages();
        barShown = dlg.IsItemVisible(StatusDlg::kProgressBar);
        int low = 0;
        dlg.GetProgressRange(&low, &barHigh);
        barPos = dlg.GetProgressPos();
        // The click comes last because it closes the window, and all the values must have been
        // read by then. Later ticks stop at the visibility check.
        dlg.ClickItem(StatusDlg::kCancelButton);
    }

private:
    // Only a reference, so the watcher must not outlive the main dialog; the tests declare it
    // after main.
    CMainDlg& main_;
};

TEST(FirmwareListTest, RefusalsAreListedAsFailuresWithoutEmptyLines) {
    TempFolder home;
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    sim::SimConfig config;
    std::string reason;
    ASSERT_TRUE(config.ApplyScript(
        "rate 115200\ntext 1 TQ-K4\ntext 3 4.12\ntext 5 SN4242\nversion 412\n", &reason))
        << reason;
    sim::SimInstrument instrument(config);  // no flash loader
    ASSERT_TRUE(instrument.Start());
    const uint16_t comPort = platform::RegisterComPortPath(instrument.DevicePath());
    ASSERT_NE(comPort, 0);
    // Each file is built to fail for one reason: bytes of 0xFF only count as blank, and "TQ-K2" in
    // the name is not the instrument's model "TQ-K4". The third has a matching name and other
    // content, so it gets past both checks and fails for lack of a flash loader. The temporary
    // streams close at the end of their statements.
    std::ofstream(home.File("blank.a79"), std::ios::binary) << std::string(4096, '\xFF');
    std::ofstream(home.File("TQ-K2 4.20.a79"), std::ios::binary) << std::string(4096, 'k');
    std::ofstream(home.File("TQ-K4 4.20.a79"), std::ios::binary) << std::string(4096, 'k');
    const struct {
        const char* file;
        const char* refusal;
    } cases[] = {
        {"blank.a79", "The firmware image cannot be read or is blank"},
        {"TQ-K2 4.20.a79", "The firmware image is for another system model"},
        {"TQ-K4 4.20.a79", "Target not found."},
    };
    {
        CMainDlg main;
        ASSERT_TRUE(OpenConnected(main, comPort));
        ASSERT_TRUE(main.IsItemEnabled(CMainDlg::kFirmware));
        for (const auto& c : cases) {
            const std::string path = home.File(c.file);
            // The hooks answer the file dialog with the case's image and the questions with Yes,
            // so that nothing waits for a user. They are set for each case, since the hooks are
            // cleared at its end.
            ui::SetFileDialogHook([path](const ui::FileDialogRequest&) { return path; });
            ui::SetMessageBoxHook([](const ui::MessageBoxRequest&) { return ui::kIdYes; });
            // The watcher must exist before the click, which returns only after the watcher has
            // closed the progress window.
            FirmwareListWatcher watcher(main);
            main.ClickItem(CMainDlg::kFirmware);
            EXPECT_EQ(watcher.final, "Firmware update failed") << c.file;
            bool named = false;
            for (const StatusMessage& m : watcher.listed) {
                const std::string text = Utf16ToUtf8(m.text);
                // Each listed line must have a character other than white space, whether or not it
                // is the refusal.
                EXPECT_NE(text.find_first_not_of(" \t\r\n"), std::string::npos)
                    << c.file << ": an empty line of kind " << m.kind;
                if (text.find(c.refusal) == std::string::npos) continue;
                named = true;
                // A refusal is listed as a failure, never with the success check.
                EXPECT_EQ(m.kind, 4) << c.file << ": " << text;
            }
            // Without this check a list that lacks the refusal would pass, because the kind is
            // tested only on lines that contain it.
            EXPECT_TRUE(named) << c.file << ": " << c.refusal << " not listed";
            watcher.Destroy();
            ui::ClearTestHooks();
            if (!main.Connector().Connected()) break;
        }
        main.CloseProgram(ui::kIdCancel);
    }
    platform::UnregisterComPort(comPort);
    instrument.Stop();
    unsetenv("XDG_CONFIG_HOME");
}

TEST(FirmwareListTest, UpgradeSuccessfulStandsOverItsStepsAndTheFullBar) {
    TempFolder home;
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    sim::SimConfig config;
    std::string reason;
    ASSERT_TRUE(config.ApplyScript("rate 115200\ntext 1 TQ-K4\ntext 2 Rio-0042\ntext 3 K4\n"
                                   "text 5 SN4242\nversion 412\n",
                                   &reason))
        << reason;
    sim::SimInstrument instrument(config);
    // The flash service is what the instrument of the test above lacks; with it the upgrade can
    // run to its end.
    instrument.AddService(std::make_shared<sim::SimFlashService>());
    ASSERT_TRUE(instrument.Start());
    const uint16_t comPort = platform::RegisterComPortPath(instrument.DevicePath());
    ASSERT_NE(comPort, 0);
    const std::string path = home.File("Instrument_v4.12.bin");
    TempFolder::WriteBytes(path, FirmwareImageBytes(20000));
    // Copies that outlive the watcher and the main dialog. The checks stand after the cleanup, so
    // a failed one does not leave the port or the environment variable behind.
    std::string final;
    std::vector<StatusMessage> listed;
    bool barShown = false;
    int barPos = -1, barHigh = -1;
    {
        CMainDlg main;
        ASSERT_TRUE(OpenConnected(main, comPort));
        ASSERT_TRUE(main.IsItemEnabled(CMainDlg::kFirmware));
        ui::SetFileDialogHook([path](const ui::FileDialogRequest&) { return path; });
        ui::SetMessageBoxHook([](const ui::MessageBoxRequest&) { return ui::kIdYes; });
        // Any dialog that reaches this hook is cancelled at once, as nobody is there to answer it
        // and it would hold up the click on the button.
        ui::SetDialogHook([](ui::Dialog& d) { d.EndDialog(ui::kIdCancel); });
        FirmwareListWatcher watcher(main);
        main.ClickItem(CMainDlg::kFirmware);
        final = watcher.final;
        listed = watcher.listed;
        barShown = watcher.barShown;
        barPos = watcher.barPos;
        barHigh = watcher.barHigh;
        watcher.Destroy();
        ui::ClearTestHooks();
        main.CloseProgram(ui::kIdCancel);
    }
    platform::UnregisterComPort(comPort);
    instrument.Stop();
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(final, "Upgrade successful");
    EXPECT_FALSE(listed.empty()) << "the steps of the upgrade are gone";
    EXPECT_TRUE(barShown);
    // Needed for the next check to mean something: with the start values, -1 would equal -1 and a
    // bar that was never read would pass as full.
    EXPECT_GT(barHigh, 0);
    EXPECT_EQ(barPos, barHigh) << "the bar is not full";
}

}  // namespace
}  // namespace tessaro
