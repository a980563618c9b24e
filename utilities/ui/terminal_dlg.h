// CDlgTerminal: the modal dialog 225 "Terminal Emulator" of the utilities program. The
// instrument's serial link becomes a plain text terminal: a reader thread takes what the
// instrument sends into the display pane and the day's log file, the user types commands
// into a combo box with a history, sends a break (Ctrl+B) or an escape character (Esc)
// from it, and keeps command scripts in an editor whose lines can be sent at once.
//
// Return, Ctrl+B and Esc typed in the command line are taken through the application's
// message filter. Script lines only ever go to the instrument as text: nothing in a
// script is run on this computer. The main dialog detaches the link from the instrument
// session while the terminal runs. User-interface thread only, but for the reader.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/file.h"
#include "link/com_port_driver.h"
#include "platform/ui/application.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/window.h"
#include "utilities/terminal_core.h"

namespace tessaro {

class CMainDlg;

class CDlgTerminal : public platform::ui::Dialog, public platform::ui::IMessageFilter {
public:
    static constexpr int kDisplay = 1038;
    static constexpr int kCommand = 1020;
    static constexpr int kEditor = 1043;
    static constexpr int kRun = 25307;
    static constexpr int kClear = 25306;
    static constexpr int kToggle = 25304;
    static constexpr int kEditorGroup = 25305;
    static constexpr int kClose = 25008;
    static constexpr int kToolbarFrame = 1046;
    static constexpr int kSeparator = 1047;
    static constexpr int kLinkText = 1035;
    static constexpr int kToolbar = 226;
    static constexpr int kOpen = 32776;
    static constexpr int kSave = 32777;
    static constexpr int kSaveAs = 32778;
    static constexpr int kHistory = 32779;
    static constexpr uint32_t kBreakMs = 1000;
    // How often the link text looks whether the port is still there.
    static constexpr int kLinkWatchTimer = 2251;
    static constexpr uint32_t kLinkWatchMs = 1000;

    // The port stays the caller's; its waiting input is discarded.
    CDlgTerminal(CMainDlg& main, ComPortDriver& port);
    ~CDlgTerminal() override;

    static platform::ui::DialogTemplate Template();
    int Run();

    // What the dialog does on its keys and buttons (also for tests).
    void SendEscape();
    void SendBreak();
    void SendCommandLine();
    void RunCommands();
    bool OpenScript(const std::string& path);
    bool SaveScript(const std::string& path);
    // Takes the reader's queued chunks into the display.
    void Drain();
    const TerminalDisplay& Display() const { return display_; }
    const TerminalHistory& History() const { return history_; }
    const std::string& LogPath() const { return logPath_; }
    // Beside the log: the commands and replies with their times (empty without a log).
    std::string TranscriptPath() const {
        return logPath_.empty() ? std::string() : TerminalTranscript::PathFor(logPath_);
    }
    bool EditorShown() const { return showEditor_; }
    // Where the log goes (empty: the user's documents folder); set before Run.
    std::string documentsFolder;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;
    void OnDestroy() override;
    void OnTimer(int id) override;
    bool PreTranslateMessage(const platform::ui::Message& msg) override;

private:
    void RefreshCombo();
    // The port and its rate, or that the link is lost (its port hung up or closed).
    void ShowLinkText();
    bool PortGone();
    void Layout(bool readKey);
    void Close(int id);
    std::vector<std::string> EditorLines() const;

    CMainDlg& main_;
    ComPortDriver& port_;
    TerminalDisplay display_;
    TerminalHistory history_;
    TerminalReader reader_;
    File log_;
    std::string logPath_;
    TerminalTranscript transcript_;
    std::string scriptPath_;
    std::unique_ptr<platform::ui::ToolBar> toolbar_;
    std::atomic<bool> drainPosted_{false};
    bool showEditor_ = true;
    bool filtering_ = false;
    bool refreshing_ = false;
    bool linkLostShown_ = false;
};

}  // namespace tessaro
