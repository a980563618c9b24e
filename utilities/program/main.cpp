// The entry point of VardaUtils: prepares the process (the toolkit, the library's debug
// console locks, the clock), builds the main dialog, runs the loop until the dialog is
// closed and returns the id of the button that closed it (2 for Esc).
//
// The command line is not used. Scripts and tests drive a run without a person through
// the environment, as for Tessaro:
//   TESSARO_CLOSE_AFTER_MS=<ms>   the dialog closes itself after that time, as Esc does
//                                 (exit code 2; settings are saved).
//   TESSARO_SCREENSHOT=<file>     the dialog is saved as a PNG once it is connected (or
//                                 after 3 s); removed from the environment.
//   TESSARO_PRESS_BUTTON=<id>    once connected, the main dialog's button of that id is
//                                 pressed (a tool opens); the screenshot then shows the
//                                 tool's dialog (or its final message), and the close ends
//                                 that first.
//   TESSARO_OPEN_FILE=<path>      every file dialog answers with this file (a tool's upload).
//   TESSARO_CONNECT_PORT=<port>[@<baud>]  connects to this serial port without the
//                                 "Select a System" dialog: a device path ("/dev/pts/3")
//                                 or a COM number, at the baud rate given (default 57600).
//   TESSARO_RADIO_JOB=<0..4>      runs that radio job once connected, against the radio
//                                 loader at TESSARO_RADIO_DEVICE=<port>[@<baud>] (behind a
//                                 radio modem at address 0x1A2B@7 unless the job is 0), with
//                                 the image TESSARO_RADIO_IMAGE; every question is answered
//                                 Yes and every "Close" pressed. With TESSARO_SCREENSHOT the
//                                 progress window is saved while the image is written.
#include <charconv>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/log.h"
#include "base/time_base.h"
#include "link/debug_console.h"
#include "platform/kernel/process.h"
#include "link/scan_device.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/grab.h"
#include "utilities/process_affinity.h"
#include "utilities/ui/main_dlg.h"

namespace {

namespace ui = platform::ui;
constexpr const char* kLogTag = "utilities";

std::string TakeEnvironment(const char* name, bool remove) {
    const char* value = std::getenv(name);
    std::string text = value ? value : "";
    if (remove) unsetenv(name);
    return text;
}

bool ParseNumber(const std::string& text, uint32_t* out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Reports the one radio device the environment names, at once.
class FixedDeviceSearch final : public tessaro::IRadioDeviceSearch {
public:
    explicit FixedDeviceSearch(tessaro::ScanTableEntry device) : device_(std::move(device)) {}
    bool Start(const tessaro::ScanRequest& request) override {
        if (request.callback) request.callback(device_);
        return true;
    }
    void Stop() override {}

private:
    tessaro::ScanTableEntry device_;
};

// Closes or photographs the dialog when the environment asks; a hidden window of its
// own so that the dialog carries nothing for it.
class Automation : public ui::Window {
public:
    Automation(tessaro::CMainDlg& dialog, int closeAfterMs, std::string screenshot, int button)
        : dialog_(dialog), closeAfterMs_(closeAfterMs), screenshot_(std::move(screenshot)),
          button_(button) {}

    // Runs the radio job once connected, pressing every "Close" it waits for.
    void SetRadioJob(int job) { radioJob_ = job; }
    // How long after a pressed tool opened its picture is taken (1000 ms unless set).
    void SetShotDelay(int ms) { shotDelayMs_ = ms; }

    void Start() {
        if (!Create(nullptr, {0, 0, 1, 1}, "", 0)) return;
        if (radioJob_ >= 0) SetTimer(kRadio, 50);
        if (!screenshot_.empty()) SetTimer(kShot, 200);
        if (button_ > 0) SetTimer(kPress, 200);
        if (closeAfterMs_ >= 0) SetTimer(kClose, uint32_t(closeAfterMs_));
    }

protected:
    void OnTimer(int id) override {
        if (id == kRadio) {
            OnRadioTimer();
            return;
        }
        if (radioJob_ >= 0 && id == kShot) return;  // the radio job takes the picture
        if (id == kPress) {
            pressWaitMs_ += 200;
            if (!dialog_.Connector().Connected() && pressWaitMs_ < 3000) return;
            KillTimer(id);
            pressed_ = true;
            // The tool's modal loop runs inside this call until the tool is closed.
            if (dialog_.IsWindow()) dialog_.ClickItem(button_);
            pressed_ = false;
        } else if (id == kShot) {
            // Once connected, or after 3 s whatever the state.
            shotWaitMs_ += 200;
            if (!dialog_.Connector().Connected() && shotWaitMs_ < 3000) return;
            // A pressed tool is photographed once its dialog is up.
            if (button_ > 0 && !pressed_ && shotWaitMs_ < 6000) return;
            if (button_ > 0 && shotWaitMs_ < shotDelayMs_ + pressWaitMs_) return;
            KillTimer(id);
            if (!dialog_.IsWindow()) return;
            dialog_.Update();
            const bool saved =
                button_ > 0 && pressed_ ? GrabTool() : ui::GrabToPng(dialog_, screenshot_);
            tessaro::Log(saved ? tessaro::LogLevel::Info : tessaro::LogLevel::Error, kLogTag,
                         "%s %s", saved ? "saved" : "could not save", screenshot_.c_str());
        } else if (id == kClose) {
            KillTimer(id);
            // A tool still open is cancelled first; the program closes once it returned.
            if (pressed_) {
                if (auto* tool = dynamic_cast<ui::Dialog*>(ui::ActiveModal())) {
                    tool->EndDialog(ui::kIdCancel);
                } else if (ProgressShown()) {
                    // A final message waits for its "Close".
                    dialog_.Progress().Dialog().ClickItem(tessaro::StatusDlg::kCancelButton);
                }
                SetTimer(kClose, 200);
                return;
            }
            if (dialog_.IsWindow()) dialog_.CloseProgram(ui::kIdCancel);
        }
    }

private:
    bool ProgressShown() {
        tessaro::StatusDlg& progress = dialog_.Progress().Dialog();
        return progress.IsWindow() && progress.IsVisible();
    }
    // The tool's modal dialog, else the progress window with the tool's final message.
    bool GrabTool() {
        if (ui::ActiveModal()) return ui::GrabModalToPng(screenshot_);
        return ProgressShown() && ui::GrabToPng(dialog_.Progress().Dialog(), screenshot_);
    }

    void OnRadioTimer() {
        if (!started_) {
            if (!dialog_.IsWindow() || !dialog_.Connector().Connected()) return;
            started_ = true;
            const int job = radioJob_;
            ui::Application::Instance()->Post([this, job] {
                const int result = dialog_.RunRadioJob(job);
                tessaro::Log(tessaro::LogLevel::Info, kLogTag, "radio job %d ended with %d", job,
                             result);
            });
            return;
        }
        tessaro::StatusDlg& progress = dialog_.Progress().Dialog();
        if (!progress.IsWindow() || !progress.IsVisible()) return;
        const std::string status = progress.GetItemText(tessaro::StatusDlg::kStatusLine);
        if (!screenshot_.empty() && !shot_ && status == "Writing firmware...") {
            shot_ = ui::GrabToPng(progress, screenshot_);
            tessaro::Log(shot_ ? tessaro::LogLevel::Info : tessaro::LogLevel::Error, kLogTag,
                         "%s %s", shot_ ? "saved" : "could not save", screenshot_.c_str());
        }
        if (progress.GetItemText(tessaro::StatusDlg::kCancelButton) == "Close")
            progress.ClickItem(tessaro::StatusDlg::kCancelButton);
    }

    static constexpr int kShot = 1;
    static constexpr int kClose = 2;
    static constexpr int kPress = 3;
    static constexpr int kRadio = 4;
    int radioJob_ = -1;
    bool started_ = false;
    bool shot_ = false;
    tessaro::CMainDlg& dialog_;
    int closeAfterMs_;
    std::string screenshot_;
    int shotWaitMs_ = 0;
    int button_ = 0;
    int pressWaitMs_ = 0;
    int shotDelayMs_ = 1000;
    bool pressed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit fails the write, which the download or log reports, and ends nothing.
    platform::IgnoreFileSizeLimitSignal();
    tessaro::ApplyProcessAffinity();
    ui::Application toolkit(argc, argv);
    tessaro::AttachDebugConsole(nullptr);
    tessaro::InitClock(false);

    int closeAfterMs = -1;
    uint32_t ms = 0;
    if (ParseNumber(TakeEnvironment("TESSARO_CLOSE_AFTER_MS", false), &ms)) closeAfterMs = int(ms);
    const std::string screenshot = TakeEnvironment("TESSARO_SCREENSHOT", true);
    const std::string port = TakeEnvironment("TESSARO_CONNECT_PORT", true);
    const std::string openFile = TakeEnvironment("TESSARO_OPEN_FILE", true);
    if (!openFile.empty())
        ui::SetFileDialogHook([openFile](const ui::FileDialogRequest&) { return openFile; });
    uint32_t button = 0;
    ParseNumber(TakeEnvironment("TESSARO_PRESS_BUTTON", true), &button);

    int code = 0;
    {
        tessaro::CMainDlg dialog;
        if (!port.empty()) {
            tessaro::ScanTableEntry entry;
            if (tessaro::ParseSerialPortEntry(port, entry)) {
                dialog.SetPresetDevice(entry);
            } else {
                tessaro::Log(tessaro::LogLevel::Warning, kLogTag, "no serial port %s",
                             port.c_str());
            }
        }
        std::unique_ptr<FixedDeviceSearch> radioSearch;
        uint32_t radioJob = 0;
        const bool radio = ParseNumber(TakeEnvironment("TESSARO_RADIO_JOB", true), &radioJob) &&
                           radioJob <= tessaro::RadioDeviceTool::kPairBase;
        if (radio) {
            tessaro::ScanTableEntry device;
            if (!tessaro::ParseSerialPortEntry(TakeEnvironment("TESSARO_RADIO_DEVICE", true),
                                               device))
                tessaro::Log(tessaro::LogLevel::Warning, kLogTag, "no radio device port");
            if (radioJob != tessaro::RadioDeviceTool::kUsbRadio) {
                device.linkKind = tessaro::kScanLinkRadioModem;
                device.address = "0x1A2B@7";
            }
            device.model = radioJob == tessaro::RadioDeviceTool::kPairBase ? "RTK" : "SBOOT";
            radioSearch = std::make_unique<FixedDeviceSearch>(device);
            dialog.SetRadioSearch(radioSearch.get());
            const std::string image = TakeEnvironment("TESSARO_RADIO_IMAGE", true);
            ui::SetFileDialogHook([image](const ui::FileDialogRequest&) { return image; });
            ui::SetMessageBoxHook([](const ui::MessageBoxRequest&) { return ui::kIdYes; });
        }
        if (!dialog.Open()) return 0;
        Automation automation(dialog, closeAfterMs, screenshot, int(button));
        if (radio) automation.SetRadioJob(int(radioJob));
        if (ParseNumber(TakeEnvironment("TESSARO_SHOT_AFTER_MS", true), &ms))
            automation.SetShotDelay(int(ms));
        automation.Start();
        code = toolkit.Run();
        automation.Destroy();
    }
    return code;
}
