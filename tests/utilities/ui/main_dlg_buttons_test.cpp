// Every button of the utilities program's main dialog pressed, connected to the simulated
// instrument and then disconnected, with each window, question and file dialog answered
// by hooks and every final message closed: no press may crash, leave a modal window or
// the progress window open, or do nothing the user can see. On the way: "Set System
// Time" sets the instrument's clock through its dialog, the configuration upload asks
// for the access number once and keeps it.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/ui/status_dlg.h"
#include "dialogs/ui/dlg_set_time.h"
#include "platform/serial/com_port_table.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/ui_private.h"
#include "sim/sim_files.h"
#include "sim/sim_flash.h"
#include "sim/sim_instrument.h"
#include "tests/support/temp_folder.h"
#include "tests/utilities/scripted_search.h"
#include "tests/utilities/ui/open_connected.h"
#include "utilities/config_upload.h"
#include "utilities/ui/access_number_dlg.h"
#include "utilities/ui/main_dlg.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// What the user saw of one press.
struct Seen {
    std::vector<std::string> windows, boxes, files, finals;
    bool progress = false;
    size_t Count() const {
        return windows.size() + boxes.size() + files.size() + finals.size() + (progress ? 1 : 0);
    }
};

// Watches the progress window from the loop its waits pump: notes that it was up,
// presses "Close" under each final text and Cancel in a radio job's search.
class ProgressWatcher : public ui::Window {
public:
    explicit ProgressWatcher(CMainDlg& main) : main_(main) {
        Create(nullptr, {0, 0, 1, 1}, "", 0);
        SetTimer(1, 20);
    }
    Seen* seen = nullptr;
    int searchesCancelled = 0;

protected:
    void OnTimer(int) override {
        StatusDlg& dlg = main_.Progress().Dialog();
        if (!seen || !dlg.IsWindow() || !dlg.IsVisible()) return;
        seen->progress = true;
        const std::string status = dlg.GetItemText(StatusDlg::kStatusLine);
        const std::string button = dlg.GetItemText(StatusDlg::kCancelButton);
        if (button == "Close") {
            seen->finals.push_back(status);
            dlg.ClickItem(StatusDlg::kCancelButton);
        } else if (status.rfind("Searching", 0) == 0 && dlg.IsCancelButtonShown() &&
                   !dlg.IsCancelled()) {
            ++searchesCancelled;
            QTest::mouseClick(ui::NativeItem(dlg, StatusDlg::kCancelButton), Qt::LeftButton);
        }
    }

private:
    CMainDlg& main_;
};

class MainDlgButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", home.Path().c_str(), 1);
        path = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", home.Path().c_str(), 1);  // no desktop opener for the recorder
        std::string reason;
        ASSERT_TRUE(
            config.ApplyScript("rate 115200\ntext 1 TQ-K4\ntext 2 TQ\ntext 3 Rio-0042\n"
                               "text 5 SN4242\nversion 412\nascii on\n"
                               "var Time 13 00 80 C6 A4 7E 8D 03 00\n",
                               &reason))
            << reason;
        auto files = std::make_shared<sim::SimFileService>();
        files->PutFile({"DATA0001.zdf", 0, 0, std::string(3000, 'a')});
        instrument = std::make_unique<sim::SimInstrument>(config);
        instrument->AddService(files);
        ASSERT_TRUE(instrument->Start());
        comPort = platform::RegisterComPortPath(instrument->DevicePath());
        ASSERT_NE(comPort, 0);
        std::ofstream(home.File("c.ini")) << "[runtimeCfg]\nautoSavecfg = 0\n";
    }
    void TearDown() override {
        ui::ClearTestHooks();
        if (comPort) platform::UnregisterComPort(comPort);
        if (instrument) instrument->Stop();
        setenv("PATH", path.c_str(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        unsetenv("XDG_CONFIG_HOME");
    }

    // Answers every modal path of a press into seen.
    void InstallHooks(Seen*& seen) {
        ui::SetDialogHook([&seen](ui::Dialog& d) {
            if (seen) seen->windows.push_back(d.GetText());
            if (auto* time = dynamic_cast<DlgSetTime*>(&d)) {
                time->ClickItem(DlgSetTime::kSetTime);
            } else if (dynamic_cast<CDlgAccessNumber*>(&d)) {
                d.SetItemText(CDlgAccessNumber::kNumber, "738");
                d.ClickItem(CDlgAccessNumber::kOk);
            } else {
                const std::vector<int> ids = d.ItemIds();
                if (std::find(ids.begin(), ids.end(), CMainDlg::kClose) != ids.end())
                    d.ClickItem(CMainDlg::kClose);
                else QTest::keyClick(ui::NativeWidget(d), Qt::Key_Escape);
            }
            if (!d.Ended()) {
                ADD_FAILURE() << "\"" << d.GetText() << "\" stayed open after Close or Esc";
                d.EndDialog(ui::kIdCancel);
            }
        });
        ui::SetMessageBoxHook([&seen](const ui::MessageBoxRequest& r) {
            if (seen) seen->boxes.push_back(r.text);
            // Questions are answered No: nothing is reset.
            for (const auto& [id, text] : r.buttons)
                if (id == ui::kIdNo) return ui::kIdNo;
            return r.buttons.empty() ? ui::kIdOk : r.buttons.front().first;
        });
        ui::SetFileDialogHook([this, &seen](const ui::FileDialogRequest& r) -> std::string {
            if (seen) seen->files.push_back(r.filter);
            // Only the configuration upload gets a file.
            return r.filter.find("*.ini") != std::string::npos ? home.File("c.ini") : "";
        });
    }

    TempFolder home;
    std::string path;
    sim::SimConfig config;
    std::unique_ptr<sim::SimInstrument> instrument;
    uint16_t comPort = 0;
};

constexpr int kButtons[] = {
    CMainDlg::kCompass,   CMainDlg::kRecorder,    CMainDlg::kBeamCheck,    CMainDlg::kSetTime,
    CMainDlg::kFirmware,  CMainDlg::kTerminal,    CMainDlg::kCustomOutput, CMainDlg::kConfiguration,
    CMainDlg::kResetBaud, CMainDlg::kResetSystem, CMainDlg::kUsbRadio,     CMainDlg::kPcm,
    CMainDlg::kBase,      CMainDlg::kBridge,      CMainDlg::kPowerLow,     CMainDlg::kPowerMedium,
    CMainDlg::kPowerHigh, CMainDlg::kDoNotForce,  CMainDlg::kChange,       CMainDlg::kPair,
};

bool NeedsInstrument(int id) {
    constexpr int kNeeding[] = {CMainDlg::kCompass,       CMainDlg::kRecorder,
                                CMainDlg::kBeamCheck,     CMainDlg::kSetTime,
                                CMainDlg::kTerminal,      CMainDlg::kCustomOutput,
                                CMainDlg::kConfiguration, CMainDlg::kResetBaud};
    return std::find(std::begin(kNeeding), std::end(kNeeding), id) != std::end(kNeeding);
}

TEST_F(MainDlgButtonsTest, AConfigurationFileThatCannotBeSentIsRefusedBeforeTheAccessNumber) {
    // A binary file named ".ini".
    TempFolder::WriteBytes(home.File("c.ini"), std::vector<uint8_t>{0x7F, 'E', 'L', 'F', 0, 1, 2, 0xFF});
    Seen* seen = nullptr;
    InstallHooks(seen);
    {
        CMainDlg main;
        ProgressWatcher watcher(main);
        ASSERT_TRUE(OpenConnected(main, comPort));
        Seen press;
        seen = &press;
        watcher.seen = &press;
        main.ClickItem(CMainDlg::kConfiguration);
        seen = nullptr;
        watcher.seen = nullptr;
        EXPECT_TRUE(press.windows.empty()) << "asked for the access number first";
        EXPECT_EQ(press.finals, std::vector<std::string>{Localizer::LoadStringUtf8(
                                    upload_text::kConfigUnreadable)});
        EXPECT_TRUE(main.Settings().AccessNumber().empty());
        main.CloseProgram(ui::kIdCancel);
        watcher.Destroy();
    }
}

TEST_F(MainDlgButtonsTest, ResetSystemOnARaisedCableLinkRestartsTheInstrumentAt57600) {
    // This instrument has its loader, which takes the reset request.
    instrument->Stop();
    platform::UnregisterComPort(comPort);
    auto flash = std::make_shared<sim::SimFlashService>();
    instrument = std::make_unique<sim::SimInstrument>(config);
    instrument->AddService(flash);
    ASSERT_TRUE(instrument->Start());
    comPort = platform::RegisterComPortPath(instrument->DevicePath());
    ASSERT_NE(comPort, 0);
    std::vector<std::string> questions;
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        questions.push_back(r.text);
        return ui::kIdYes;
    });
    {
        CMainDlg main;
        ProgressWatcher watcher(main);
        ASSERT_TRUE(OpenConnected(main, comPort));
        ASSERT_EQ(instrument->ListenRate(), 460800u) << "the cable link was raised";
        // Every final message is closed, the probe's too when nothing answers it.
        Seen press;
        watcher.seen = &press;
        main.ClickItem(CMainDlg::kResetSystem);
        EXPECT_EQ(questions, std::vector<std::string>{"Are you sure you want to reset Bravik system?"});
        EXPECT_EQ(press.finals, std::vector<std::string>{"System has been reset"});
        EXPECT_EQ(flash->WakeUps(), 1u);
        EXPECT_EQ(instrument->ListenRate(), 57600u);
        EXPECT_EQ(main.GetItemText(CMainDlg::kConnectionText),
                  "Connected to COM" + std::to_string(comPort) + " at 57600 baud");
        // The instrument still answers over the link the header names.
        EXPECT_TRUE(main.Connector().ProbeSystem());
        watcher.seen = nullptr;
        main.CloseProgram(ui::kIdCancel);
        watcher.Destroy();
    }
}

TEST_F(MainDlgButtonsTest, EveryButtonAnswersConnectedAndDisconnected) {
    Seen* seen = nullptr;
    InstallHooks(seen);
    ScriptedSearch search;  // no radio device on the air
    {
        CMainDlg main;
        main.SetRadioSearch(&search);
        ProgressWatcher watcher(main);
        ASSERT_TRUE(OpenConnected(main, comPort));
        EXPECT_TRUE(main.IsItemEnabled(CMainDlg::kSetTime));
        const std::string header = "Connected to COM" + std::to_string(comPort) + " at 460800 baud";
        EXPECT_EQ(main.GetItemText(CMainDlg::kConnectionText), header);

        for (const bool connected : {true, false}) {
            for (int id : kButtons) {
                // "Change" would connect again; the disconnected round leaves it out.
                if (!connected && id == CMainDlg::kChange) continue;
                if (!main.IsItemEnabled(id)) continue;
                Seen press;
                seen = &press;
                watcher.seen = &press;
                const bool checkBox = id == CMainDlg::kDoNotForce;
                const bool before = main.IsItemChecked(id);
                main.ClickItem(id);
                ui::Application::Instance()->PumpEvents(50, nullptr, [] { return false; });
                seen = nullptr;
                watcher.seen = nullptr;
                const std::string what = (connected ? "connected, " : "disconnected, ") +
                                         Localizer::LoadStringUtf8(uint32_t(id));
                ASSERT_TRUE(main.IsWindow()) << what;
                EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << what;
                EXPECT_EQ(main.Progress().Dialog().NestingCount(), 0) << what;
                if (checkBox) {
                    EXPECT_NE(main.IsItemChecked(id), before) << what;
                    EXPECT_EQ(main.DoNotForce(), main.IsItemChecked(id)) << what;
                } else {
                    EXPECT_GT(press.Count(), 0u) << what << " showed nothing";
                }
                if (connected && id == CMainDlg::kSetTime) {
                    EXPECT_EQ(press.windows, std::vector<std::string>{"Set System Time"});
                    EXPECT_EQ(press.finals, std::vector<std::string>{"System time has been set"});
                }
                if (connected && id == CMainDlg::kConfiguration) {
                    EXPECT_EQ(press.windows, std::vector<std::string>{"Access Number"});
                    EXPECT_EQ(main.Settings().AccessNumber(), "738");
                    const std::vector<std::string> lines = instrument->AsciiLines();
                    EXPECT_NE(std::find(lines.begin(), lines.end(), "SystemAccess 738"),
                              lines.end());
                }
                if (id == CMainDlg::kChange) {
                    // The same instrument is found again and the header says so.
                    EXPECT_TRUE(main.Connector().Connected());
                    EXPECT_EQ(main.GetItemText(CMainDlg::kConnectionText), header);
                }
                if (id == CMainDlg::kPair) {
                    // The instrument on the cable has no radio identity to pair a base
                    // with: that is said and nothing is searched; the dialog is left
                    // disconnected and says so.
                    EXPECT_EQ(press.finals, std::vector<std::string>{Localizer::LoadStringUtf8(
                                                utilities_text::kNoRadioIdentity)});
                    EXPECT_EQ(main.GetItemText(CMainDlg::kConnectionText), "Not Connected");
                    EXPECT_EQ(main.GetItemText(CMainDlg::kSystemText), "");
                    EXPECT_FALSE(main.IsItemEnabled(CMainDlg::kFirmware));
                }
                if (!connected && NeedsInstrument(id)) {
                    // The functions that need the instrument say it is not connected.
                    EXPECT_EQ(press.finals, std::vector<std::string>{"Not Connected"}) << what;
                }
            }
            if (connected) {
                ASSERT_FALSE(main.Connector().Connected()) << "Pair disconnects";
            }
        }
        main.CloseProgram(ui::kIdCancel);
        EXPECT_FALSE(main.IsWindow());
        watcher.Destroy();
    }
    search.Stop();
}

}  // namespace
}  // namespace tessaro
