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
//   TESSARO_CONNECT_PORT=<port>[@<baud>]  connects to this serial port without the
//                                 "Select a System" dialog: a device path ("/dev/pts/3")
//                                 or a COM number, at the baud rate given (default 57600).
#include <charconv>
#include <cstdlib>
#include <string>

#include "base/log.h"
#include "base/time_base.h"
#include "link/debug_console.h"
#include "link/scan_device.h"
#include "platform/ui/application.h"
#include "platform/ui/grab.h"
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

// Closes or photographs the dialog when the environment asks; a hidden window of its
// own so that the dialog carries nothing for it.
class Automation : public ui::Window {
public:
    Automation(tessaro::CMainDlg& dialog, int closeAfterMs, std::string screenshot)
        : dialog_(dialog), closeAfterMs_(closeAfterMs), screenshot_(std::move(screenshot)) {}

    void Start() {
        if (!Create(nullptr, {0, 0, 1, 1}, "", 0)) return;
        if (!screenshot_.empty()) SetTimer(kShot, 200);
        if (closeAfterMs_ >= 0) SetTimer(kClose, uint32_t(closeAfterMs_));
    }

protected:
    void OnTimer(int id) override {
        if (id == kShot) {
            // Once connected, or after 3 s whatever the state.
            shotWaitMs_ += 200;
            if (!dialog_.Connector().Connected() && shotWaitMs_ < 3000) return;
            KillTimer(id);
            if (!dialog_.IsWindow()) return;
            dialog_.Update();
            const bool saved = ui::GrabToPng(dialog_, screenshot_);
            tessaro::Log(saved ? tessaro::LogLevel::Info : tessaro::LogLevel::Error, kLogTag,
                         "%s %s", saved ? "saved" : "could not save", screenshot_.c_str());
        } else if (id == kClose) {
            KillTimer(id);
            if (dialog_.IsWindow()) dialog_.CloseProgram(ui::kIdCancel);
        }
    }

private:
    static constexpr int kShot = 1;
    static constexpr int kClose = 2;
    tessaro::CMainDlg& dialog_;
    int closeAfterMs_;
    std::string screenshot_;
    int shotWaitMs_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    ui::Application toolkit(argc, argv);
    tessaro::AttachDebugConsole(nullptr);
    tessaro::InitClock(false);

    int closeAfterMs = -1;
    uint32_t ms = 0;
    if (ParseNumber(TakeEnvironment("TESSARO_CLOSE_AFTER_MS", false), &ms)) closeAfterMs = int(ms);
    const std::string screenshot = TakeEnvironment("TESSARO_SCREENSHOT", true);
    const std::string port = TakeEnvironment("TESSARO_CONNECT_PORT", true);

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
        if (!dialog.Open()) return 0;
        Automation automation(dialog, closeAfterMs, screenshot);
        automation.Start();
        code = toolkit.Run();
        automation.Destroy();
    }
    return code;
}
