// Application: the one application object of Tessaro, built by the entry point on its
// stack and alive for the whole run. It owns the settings tree ("AppSettings.conf"),
// the language object, the progress dialog with the status and error handlers over it,
// the table of named commands and the main frame; it runs the message loop and, on the
// way out, saves the settings and starts the program again when asked to.
//
// Lifecycle: construct -> Init -> Run (loads the settings, decides tablet mode, creates
// the frame, registers the 42 named commands, runs the loop until the frame is gone,
// saves, restarts when asked) -> destroy. Nothing in it is fatal: an unreadable
// settings file is reported once and replaced by the defaults; a frame that cannot be
// created ends Run without saving. User-interface thread only; the toolkit's
// platform::ui::Application must exist for the whole lifetime of this object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/command_registry.h"
#include "app/status_bridge.h"
#include "app/ui/automation_steps.h"
#include "app/ui/frame_host.h"
#include "app/ui/program_profile.h"
#include "app/ui/session_dialog_hooks.h"
#include "app/ui/status_wrapper.h"
#include "base/dyn_array.h"
#include "base/localizer.h"
#include "base/ui/status_dlg.h"
#include "catalogue/site_information.h"
#include "measurement/smba_result.h"
#include "measurement/transect_list.h"

namespace tessaro {

class CMainFrame;
class HostMgr;
class SessionCommands;
class SessionWindowContainer;
class ISessionWindowContainer;
class IGpsReceiverSetup;

// Ways for scripts and tests to drive a run without a person (from the environment,
// see the program's entry point). Empty values do nothing.
struct Automation {
    int closeAfterMs = -1;   // close the frame this long after start
    std::string command;     // named commands raised once the loop runs (separated by ",")
    std::string screenshot;  // a PNG of the frame saved once it is drawn
    std::string dialogShot;  // a PNG of the first modal dialog, saved once it is drawn; it is then cancelled
    int dialogShotClick = 0;   // before the dialog is saved: this control is clicked (0: none)
    int dialogShotWaitMs = 0;  // and the dialog runs this much longer
    // Every modal dialog is answered with its default button (cancelled when it refuses
    // its entries), every message box with its default answer (a run without a person).
    bool answerDialogs = false;
    std::string uiMode;      // stored as the user-interface mode ("tablet", "PC") before it is decided
    int language = -1;       // stored as the language choice before the texts are loaded (-1: none)
    // A serial port new connections take without their dialogs
    // ("<device path or COM number>[@<baud>]").
    std::string connectPort;
    // Named commands raised at given times after the start: "<name>@<ms>" each; with
    // "<name>@+<ms>" the time counts from the moment the active session window first
    // holds a live link and has ended what it was doing (its connection's set-up).
    struct TimedCommand {
        std::string name;
        int atMs = 0;
        bool afterLink = false;
    };
    std::vector<TimedCommand> timedCommands;
    // Typed into dialogs before they are answered (see app/ui/automation_steps.h).
    std::vector<DialogEntries> dialogEntries;
    // With answerDialogs: the captions of the dialogs left open (not answered) for the
    // timed "Click:" steps.
    std::vector<std::string> heldDialogs;
    // The folder below which an open-file dialog takes its newest matching file.
    std::string openDialogFolder;
    // Save dialogs answered with the name they offer in this folder.
    std::string saveDialogFolder;
};

// A variable of the environment ("" when unset), removed from it when asked.
std::string TakeEnvironment(const char* name, bool remove);
// The automation the TESSARO_* variables ask for (see app/program/main.cpp); the
// variables are removed as they are read, except TESSARO_CLOSE_AFTER_MS.
Automation AutomationFromEnvironment();

class Application final : public IFrameHost {
public:
    // Where the folders of the settings file and of the definition cache are.
    static constexpr const char* kSettingsFolder = "Tessaro Dido";
    static constexpr const char* kCacheFolder = "Redozoziro3";
    static constexpr const char* kCacheSubfolder = "ZssSystemCache";
    // The folder under the documents folder for recordings and archives.
    static constexpr const char* kRecordingsFolder = "Bravik Data";
    static constexpr const char* kVersionText = "4.2";
    // Shown when the settings file exists but cannot be read.
    static constexpr uint32_t kStringSettingsUnreadable = 29901;
    // The same, and the unreadable file kept as "%3".
    static constexpr uint32_t kStringSettingsKept = 29937;

    // The program the object runs: the moving-boat program unless another profile is
    // given (the profile outlives the object).
    explicit Application(const ProgramProfile& profile = MovingBoatProfile());
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Prepares the folder of the instrument definition cache.
    void Init();
    // Runs the program (see the file comment); answers 0.
    int Run();

    void SetAutomation(Automation automation) { automation_ = std::move(automation); }
    // Run calls this once the frame and the named commands exist, before the loop: the
    // program gives the frame the windows of the libraries above this one.
    void SetFrameReady(std::function<void(Application&)> ready) { frameReady_ = std::move(ready); }
    // The GPS receiver set-up each session window asks (the program gives one).
    void SetGpsReceiverMaker(std::function<std::unique_ptr<IGpsReceiverSetup>()> maker) {
        gpsMaker_ = std::move(maker);
    }
    // A program whose profile has no moving-boat sessions gives the frame its own
    // session-window container: Run calls this once the frame's window exists (the
    // container stays the caller's; null: the frame runs without one).
    void SetSessionWindowsMaker(std::function<ISessionWindowContainer*(Application&)> maker) {
        sessionWindowsMaker_ = std::move(maker);
    }
    // The display settings kept under "UiAdapter" when the frame's parameter catalogue
    // does not keep them (not owned; null: the frame's catalogue).
    void SetDisplaySettingsStore(IDisplaySettingsStore* store) { displayStore_ = store; }
    const ProgramProfile& Profile() const override { return profile_; }
    // The dialogs the session windows run, filled by the program (see the header).
    SessionDialogHooks& SessionDialogs() { return sessionDialogs_; }
    // The frame's connection, file and mode commands (null before Run made the frame).
    SessionCommands* Connections() { return sessionCommands_.get(); }

    // Settings: the tree and the operations on it.
    AppSettings& Settings() override { return settings_; }
    void LoadSettings();
    // False when nothing was written (no settings folder, or the write failed).
    bool SaveSettings();
    void SaveSettingsAndRestart();
    // Empties the settings tree and lets the display settings return to their defaults
    // (Ctrl+Alt+Shift+F1); the administrator and diagnostics modes stay in effect and
    // are written back at the next save, the language stays for this run.
    void ResetSettings();
    uint8_t GetLanguage() override { return settings_.GetLanguage(); }
    void SetLanguage(uint8_t language) override { settings_.SetLanguage(language); }
    void AddRecentFile(const std::string& path) { settings_.AddRecentFile(path); }

    // The path of "AppSettings.conf" in the per-user settings folder (empty when the
    // folder cannot be made), and its fallback copy in the program folder.
    std::string SettingsPath() const;
    std::string FallbackSettingsPath() const;
    // The instrument definition cache folder (empty: run without a cache).
    const std::string& CacheFolder() const { return cacheFolder_; }
    // The documents folder + "Bravik Data" (not created here).
    static std::string RecordingsFolder();

    // The folder of the program's own file, with a trailing "/".
    const std::string& GetProgramFolder() const { return programFolder_; }
    // The program folder + "Resources/Views/".
    std::string GetViewsFolder() const { return programFolder_ + "Resources/Views/"; }
    // The views folder + "Images/".
    std::string GetImagesFolder() const { return GetViewsFolder() + "Images/"; }
    // Tests and demos run the program's pages from another folder (with a trailing "/").
    void SetProgramFolder(std::string folder) { programFolder_ = std::move(folder); }

    bool GetRestart() const { return restart_; }
    void SetRestart(bool restart) override { restart_ = restart; }
    uint8_t GetAdminMode() const override { return settings_.AdminMode(); }
    void SetAdminMode(uint8_t level) { settings_.SetAdminMode(level); }
    int GetDiagnosticsMode() const { return settings_.DiagnosticsMode(); }
    void SetDiagnosticsMode(int mode) { settings_.SetDiagnosticsMode(mode); }

    // The step results the session window records and the guided summary reads.
    uint8_t GetSetTimeResult() const { return setTimeResult_; }
    void SetSetTimeResult(uint8_t v) { setTimeResult_ = v; }
    uint8_t GetSystemTestResult() const { return systemTestResult_; }
    void SetSystemTestResult(uint8_t v) { systemTestResult_ = v; }
    uint8_t GetCompassCalResult() const { return compassCalResult_; }
    void SetCompassCalResult(uint8_t v) { compassCalResult_ = v; }
    uint16_t GetDataFormatVersion() const { return dataFormatVersion_; }
    void SetDataFormatVersion(uint16_t v) { dataFormatVersion_ = v; }
    // The site information of the measurement whose data file was opened last (not
    // owned): null at start, and again once that measurement's window has closed.
    SiteInformation* GetCurrentSiteInfo() const { return currentSiteInfo_; }
    void SetCurrentSiteInfo(SiteInformation* site) { currentSiteInfo_ = site; }
    // The analysed SMBA test files (see measurement/smba_result.h).
    SmbaResultList& SmbaResults() { return smbaResults_; }
    // The transect lists: 0 the measurements opened from files, 1 the transects of
    // connected instruments.
    TransectList& Transects(int list) { return transectLists_[list == 1 ? 1 : 0]; }
    // The file names (without folder) of the loaded loop test, CTD cast and SMBA test.
    std::string loopFileName;
    std::string ctdFileName;
    std::string smbaFileName;
    // The results dialog's compass calibration and system test texts (UTF-8, "\r"
    // between lines), which the summary report shows; empty until it ran.
    std::string compassCalResultText;
    std::string systemTestResultText;
    // The site information the summary report shows.
    SiteInformation& SiteInfo() { return siteInfo_; }
    // The container of the session windows (null before Run made the frame).
    SessionWindowContainer* SessionWindows() { return sessionWindows_.get(); }

    Localizer& Language() override { return localizer_; }
    CommandRegistry& Commands() { return commands_; }
    CMainFrame* Frame() { return frame_.get(); }
    StatusDlgController& StatusDialog() { return statusDlg_; }
    // The handlers that long operations report through: the wide wrapper and the
    // narrow bridge to it.
    StatusHandlerWrapper& StatusWrapper() { return wrapper_; }
    StatusHandlerBridge& StatusBridge() override { return bridge_; }

    // Registers the profile's named commands (the 42 of the moving-boat program) with
    // the frame as their handler, in the profile's order.
    void RegisterCommands();
    // The file manager's tool window (null before Run made the frame).
    HostMgr* FileManager() { return fileManager_.get(); }
    // The frame's "Show Bravik File Manager" (Ctrl+M): creates the tool window once,
    // shows it with the frame as the receiver of the chosen files and sets its culture.
    bool ShowFileManager();
    // Gives the frame the file manager: its show command and its services.
    void ConnectFileManager();

    // The progress dialog: shows the cancel button, progress bar (0..100 at 0) and
    // message list as asked, sets the status line and shows the dialog with the button
    // text "Cancel"; nested calls share the dialog.
    void ShowStatus(const std::u16string& text, bool cancel, bool progress, bool list);
    void ShowStatusById(uint32_t id, bool cancel, bool progress, bool list);
    // Shows the final text and waits until the user presses "Close"; the dialog is
    // hidden afterwards.
    void FinishStatus(const std::u16string& text);
    // The same with the string of id (its number goes to the log only).
    void FinishStatusById(uint32_t id);
    // Wires the wrapper and the bridge to the dialog (done by Run once the frame exists).
    void WireStatusHandlers();

    // Writes the version text "4.2".
    static std::string GetSoftwareVersionText() { return kVersionText; }

private:
    void DecideTabletMode();
    void StartAutomation();
    void CreateSessionWindows();
    void Restart();

    const ProgramProfile& profile_;
    bool restart_ = false;
    AppSettings settings_;
    std::function<ISessionWindowContainer*(Application&)> sessionWindowsMaker_;
    IDisplaySettingsStore* displayStore_ = nullptr;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<SessionWindowContainer> sessionWindows_;
    std::unique_ptr<HostMgr> fileManager_;
    std::unique_ptr<SessionCommands> sessionCommands_;
    std::function<std::unique_ptr<IGpsReceiverSetup>()> gpsMaker_;
    TransectList transectLists_[2];
    Localizer localizer_;
    StatusDlgController statusDlg_;
    StatusHandlerWrapper wrapper_;
    StatusHandlerBridge bridge_;
    CommandRegistry commands_;
    std::string programFolder_;
    std::string cacheFolder_;
    uint8_t setTimeResult_ = 0;
    uint8_t systemTestResult_ = 0;
    uint8_t compassCalResult_ = 0;
    uint16_t dataFormatVersion_ = 100;
    SiteInformation* currentSiteInfo_ = nullptr;
    SmbaResultList smbaResults_{20};
    Automation automation_;
    std::function<void(Application&)> frameReady_;
    SessionDialogHooks sessionDialogs_;
    std::string settingsProblem_;
    SiteInformation siteInfo_{&localizer_};
};

}  // namespace tessaro
