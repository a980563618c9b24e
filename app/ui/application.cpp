#include "app/ui/application.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include "app/ui/gis_shape_file.h"
#include "app/ui/host_mgr.h"
#include "app/ui/main_frame.h"
#include "app/ui/session_commands.h"
#include "app/ui/session_window_container.h"
#include "app/ui/tablet_mode.h"

#include "base/collection_data.h"
#include "base/log.h"
#include "base/ui/localizer_ui.h"
#include "platform/kernel/folders.h"
#include "platform/kernel/process.h"
#include "platform/kernel/stopwatch.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/grab.h"
#include "platform/ui/message_box.h"
#include "platform/ui/system.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr const char* kApplicationLogTag = "app";

// Runs the automation's timed steps; a hidden window of its own so that the frame
// carries nothing for it.
class AutomationTimer : public ui::Window {
public:
    AutomationTimer(CMainFrame& frame, CommandRegistry& commands, const Automation& automation)
        : frame_(frame), commands_(commands), automation_(automation) {}

    void Start() {
        if (!Create(nullptr, {0, 0, 1, 1}, "", 0)) return;
        if (!automation_.screenshot.empty()) SetTimer(kShot, ShotDelayMs());
        if (automation_.closeAfterMs >= 0) SetTimer(kClose, uint32_t(automation_.closeAfterMs));
        bool afterLink = false;
        for (size_t i = 0; i < automation_.timedCommands.size(); ++i) {
            const auto& c = automation_.timedCommands[i];
            if (c.afterLink) afterLink = true;
            else SetTimer(kFirstCommand + int(i), uint32_t(c.atMs));
        }
        if (afterLink) SetTimer(kLinkWatch, kLinkWatchMs);
    }

protected:
    // The picture waits for the last timed command and what it starts (a connection).
    uint32_t ShotDelayMs() const {
        int last = -1;
        for (const auto& c : automation_.timedCommands) last = std::max(last, c.atMs);
        return last < 0 ? 500u : uint32_t(last) + 4000u;
    }

    // The active session window is linked to its instrument and idle, with no dialog
    // or progress window of the program open over it.
    bool Linked() {
        ISessionWindowContainer* windows = frame_.SessionWindows();
        ISessionWindow* window = windows ? windows->GetAt(windows->GetActiveIndex()) : nullptr;
        return window && window->HasLiveLink() && !window->Busy() && !ui::ActiveModal();
    }

    void OnTimer(int id) override {
        if (id == kLinkWatch) {
            if (!Linked()) return;
            KillTimer(id);
            linkedAtMs_ = platform::TickCountMs();
            Log(LogLevel::Info, kApplicationLogTag, "automation: the session is linked");
            for (size_t i = 0; i < automation_.timedCommands.size(); ++i)
                if (automation_.timedCommands[i].afterLink)
                    SetTimer(kFirstCommand + int(i), uint32_t(automation_.timedCommands[i].atMs));
            return;
        }
        KillTimer(id);
        if (id >= kFirstCommand) {
            // A step timed from the link waits while the window is busy, as a user
            // waits for the program to finish what it is doing.
            const auto& command = automation_.timedCommands[size_t(id - kFirstCommand)];
            // A click is meant for a dialog over the window: it waits for that dialog
            // instead (below).
            const int click = AutomationClickItem(command.name);
            if (command.afterLink && click == 0 && !Linked()) {
                SetTimer(id, kLinkWatchMs);
                return;
            }
            // ... and keeps their pace after it: a step postponed by a busy window takes
            // the ones after it back by as long, so that two steps due meanwhile do not go
            // out together (a second press of the step key so soon is taken for the same).
            if (command.afterLink) {
                for (size_t i = 0; i < automation_.timedCommands.size(); ++i) {
                    const auto& other = automation_.timedCommands[i];
                    if (other.afterLink && other.atMs < command.atMs && !fired_[i]) {
                        SetTimer(id, kLinkWatchMs);
                        return;
                    }
                }
                const uint64_t now = platform::TickCountMs();
                if (linkedAtMs_ == 0) linkedAtMs_ = now;
                const uint64_t due = linkedAtMs_ + uint64_t(command.atMs) + delayMs_;
                if (now < due) {
                    SetTimer(id, uint32_t(due - now));
                    return;
                }
            }
            // A click waits until the modal dialog open now has that control, as a user
            // waits for the dialog to come up.
            ui::Window* modal = click != 0 ? ui::ActiveModal() : nullptr;
            if (click != 0 && !(modal && modal->HasItem(click))) {
                SetTimer(id, kLinkWatchMs);
                return;
            }
            if (command.afterLink) {
                delayMs_ = platform::TickCountMs() - linkedAtMs_ - uint64_t(command.atMs);
                fired_[size_t(id - kFirstCommand)] = true;
            }
            const std::string name = automation_.timedCommands[size_t(id - kFirstCommand)].name;
            Log(LogLevel::Info, kApplicationLogTag, "automation: %s", name.c_str());
            int64_t modifiers = 0;
            if (click != 0) {
                // Pressed as a user's click presses it; what it starts (a nested dialog)
                // runs from here.
                modal->ClickItem(click);
            } else if (const int key = AutomationKey(name, &modifiers); key != 0) {
                // A key goes through the filter chain as a typed one would; Ctrl+1..9
                // act on their release.
                ui::Application* toolkit = ui::Application::Instance();
                toolkit->PostMessage(frame_.Handle(), ui::kMsgKeyDown, key, modifiers);
                toolkit->PostMessage(frame_.Handle(), ui::kMsgKeyUp, key, modifiers);
            } else if (const std::string file = AutomationShotFile(name); !file.empty()) {
                const bool saved = ui::GrabScreenToPng(file);
                Log(saved ? LogLevel::Info : LogLevel::Error, kApplicationLogTag, "%s %s",
                    saved ? "saved" : "could not save", file.c_str());
            } else if (int x = 0, y = 0; AutomationHoverPoint(name, &x, &y)) {
                // A real pointer move over the active main window: the window under it
                // gets the move, and shows its tooltip, as under a user's hand.
                frame_.BringToTop();
                ui::SetCursorPos(frame_.ClientToScreen({x, y}));
            } else if (const int tab = AutomationTabIndex(name); tab >= 0) {
                ISessionWindowContainer* windows = frame_.SessionWindows();
                ISessionWindow* window =
                    windows ? windows->GetAt(windows->GetActiveIndex()) : nullptr;
                // As a click on the tab does: the page is told it is shown.
                if (window && tab < window->TabCount()) {
                    window->SelectTab(tab);
                    window->NotifySession(kSessionTabSelection, tab, 0);
                } else Log(LogLevel::Warning, kApplicationLogTag, "no page %d to select", tab);
            } else if (name == "Close") {
                if (frame_.IsWindow()) frame_.PostClose();
            } else if (!commands_.Dispatch(name.c_str(), nullptr)) {
                Log(LogLevel::Warning, kApplicationLogTag, "no command %s", name.c_str());
            }
        } else if (id == kShot) {
            frame_.Update();
            const bool saved = ui::GrabToPng(frame_, automation_.screenshot);
            Log(saved ? LogLevel::Info : LogLevel::Error, kApplicationLogTag, "%s %s",
                saved ? "saved" : "could not save", automation_.screenshot.c_str());
        } else if (id == kClose && frame_.IsWindow()) {
            frame_.PostClose();
        }
    }

private:
    static constexpr int kShot = 1;
    static constexpr int kClose = 2;
    static constexpr int kLinkWatch = 3;
    static constexpr uint32_t kLinkWatchMs = 100;
    static constexpr int kFirstCommand = 100;
    CMainFrame& frame_;
    CommandRegistry& commands_;
    Automation automation_;
    // When the session linked, and how late its steps run behind their times.
    uint64_t linkedAtMs_ = 0;
    uint64_t delayMs_ = 0;
    std::vector<bool> fired_ = std::vector<bool>(automation_.timedCommands.size());
};

}  // namespace

Application::Application(const ProgramProfile& profile) : profile_(profile) {
    settings_.SetRules(profile_.minimumSettingsVersion, profile_.recentFiles);
    // The stationary program's progress window: a result closes one level only, so an
    // operation nested in another leaves the outer one's window up.
    statusDlg_.waitClosesOneLevel = !profile_.movingBoat;
}

Application::~Application() {
    smbaResults_.RemoveAll();
    commands_.Clear();
    // The container listens to the frame's catalogue: it goes first.
    sessionCommands_.reset();
    if (frame_) frame_->SetSessionWindows(nullptr);
    sessionWindows_.reset();
    fileManager_.reset();
    frame_.reset();
}

void Application::Init() {
    // The instrument definition cache is a cache: it lives in the per-user cache
    // folder and nowhere shared; without one the program runs without a cache.
    const std::string base = platform::CacheFolder();
    if (!base.empty()) {
        const std::string folder = base + "/" + kCacheFolder + "/" + kCacheSubfolder;
        if (platform::MakeFolderPath(folder)) cacheFolder_ = folder;
    }
    if (cacheFolder_.empty())
        Log(LogLevel::Warning, kApplicationLogTag, "no folder for the definition cache");
}

std::string Application::SettingsPath() const {
    return VexLib::GetAppDataPath(profile_.settingsFolder, AppSettings::kFileName);
}

std::string Application::FallbackSettingsPath() const {
    return programFolder_.empty() ? std::string() : programFolder_ + AppSettings::kFileName;
}

std::string Application::RecordingsFolder() {
    const std::string docs = platform::DocumentsFolder();
    return docs.empty() ? docs : docs + "/" + kRecordingsFolder;
}

void Application::LoadSettings() {
    const std::string path = SettingsPath();
    settingsProblem_.clear();
    settings_.LoadSettings(path, FallbackSettingsPath(), &settingsProblem_);
    if (!settingsProblem_.empty())
        Log(LogLevel::Warning, kApplicationLogTag,
            "settings file %s could not be read (%s); defaults used, the file kept as \"%s\"",
            path.c_str(), settingsProblem_.c_str(), settings_.DamagedCopy().c_str());
}

namespace {

// The frame's parameter catalogue as the keeper of the "UiAdapter" node.
class CatalogSettingsStore final : public IDisplaySettingsStore {
public:
    explicit CatalogSettingsStore(ParameterCatalog& catalog) : catalog_(catalog) {}
    void SaveSettings(VexLib::CollectionRef node) override { catalog_.SaveSettings(node); }
    void LoadSettings(VexLib::CollectionRef node) override { catalog_.LoadSettings(node); }

private:
    ParameterCatalog& catalog_;
};

}  // namespace

bool Application::SaveSettings() {
    // The frame's parameter catalogue stores its display settings under "UiAdapter";
    // without a frame the node is kept as read.
    const std::string path = SettingsPath();
    std::unique_ptr<CatalogSettingsStore> store;
    if (frame_ && !displayStore_) store = std::make_unique<CatalogSettingsStore>(frame_->Catalog());
    const bool saved = settings_.SaveSettings(path, displayStore_ ? displayStore_ : store.get());
    if (!saved)
        Log(LogLevel::Error, kApplicationLogTag, "settings not saved%s%s",
            path.empty() ? "" : " to ", path.c_str());
    return saved;
}

void Application::ResetSettings() {
    std::unique_ptr<CatalogSettingsStore> store;
    if (frame_ && !displayStore_) store = std::make_unique<CatalogSettingsStore>(frame_->Catalog());
    settings_.ResetSettings(displayStore_ ? displayStore_ : store.get());
    if (frame_) frame_->Catalog().Notify(kUiDisplayChanged, 0);
    Log(LogLevel::Info, kApplicationLogTag, "settings reset to their defaults");
}

void Application::SaveSettingsAndRestart() {
    SaveSettings();
    if (restart_) Restart();
}

void Application::Restart() {
    const std::string self = platform::ProgramPath();
    if (self.empty()) {
        Log(LogLevel::Error, kApplicationLogTag, "no restart: the program's own path is unknown");
        return;
    }
    if (!platform::StartProgram(self))
        Log(LogLevel::Error, kApplicationLogTag, "could not start %s again", self.c_str());
}

void Application::DecideTabletMode() {
    // A desktop here reports no tablet metric, so the system's answer is desktop.
    bool tablet = false;
    VexLib::CollectionRef node = settings_.Root().GetNode("Tablet");
    const std::string mode = node.PeekValue("UiMode", VexLib::Variant::Text("hui")).ToText();
    if (CompareTextNoCase(mode.c_str(), "hui") != 0)
        tablet = CompareTextNoCase(mode.c_str(), "tablet") == 0;
    SetTabletMode(tablet);
}

void Application::WireStatusHandlers() {
    wrapper_.Setup(&statusDlg_, &localizer_);
    bridge_.Setup(&wrapper_, &localizer_);
}

void Application::RegisterCommands() { RegisterProfileCommands(commands_, profile_, frame_.get()); }

void Application::CreateSessionWindows() {
    if (!profile_.movingBoat) {
        if (sessionWindowsMaker_) frame_->SetSessionWindows(sessionWindowsMaker_(*this));
        return;
    }
    frame_->SetSessionWindows(sessionWindows_.get());
    sessionCommands_ = std::make_unique<SessionCommands>(*this, *frame_, *sessionWindows_);
    if (gpsMaker_) sessionCommands_->SetGpsReceiverMaker(gpsMaker_);
    if (!automation_.connectPort.empty()) {
        // "btmodem:" before the port: a Bluetooth serial modem on it, whose systems the
        // user chooses from ("Select a System") before it dials.
        constexpr std::string_view kModemPrefix = "btmodem:";
        const bool modem = automation_.connectPort.starts_with(kModemPrefix);
        ScanTableEntry entry;
        if (ParseSerialPortEntry(automation_.connectPort.substr(modem ? kModemPrefix.size() : 0),
                                 entry)) {
            if (modem) entry.linkKind = kScanLinkChosenBtModem;
            sessionCommands_->SetPresetLink(entry);
        }
        else
            Log(LogLevel::Warning, kApplicationLogTag, "no serial port %s",
                automation_.connectPort.c_str());
    }
    sessionCommands_->Install();
    InstallGisShapeFile(*frame_);
}

void Application::ConnectFileManager() {
    if (!frame_) return;
    if (!fileManager_) fileManager_ = std::make_unique<HostMgr>(profile_.fileManagerExtensions);
    tessaro::ConnectFileManager(*frame_, *fileManager_, *this);
}

bool Application::ShowFileManager() {
    return frame_ && fileManager_ &&
           tessaro::ShowFileManager(*frame_, *fileManager_, GetLanguage());
}

int Application::Run() {
    // The program's own folder, unless one was set (a test running the program).
    if (programFolder_.empty()) {
        const std::string folder = platform::ProgramFolder();
        programFolder_ = folder.empty() ? folder : (folder.back() == '/' ? folder : folder + "/");
    }
    LoadSettings();
    if (!automation_.uiMode.empty())
        settings_.Root().GetNode("Tablet").SetValue("UiMode",
                                                    VexLib::Variant::Text(automation_.uiMode));
    DecideTabletMode();
    if (automation_.language >= 0 && automation_.language < int(profile_.languages.size()))
        settings_.SetLanguage(uint8_t(automation_.language));

    // The language of every text (the parameter catalogue selects it once it exists).
    localizer_.SetLanguage(settings_.GetLanguage());
    LocalizerUi::InstallStringSource();

    frame_ = std::make_unique<CMainFrame>(*this);
    // Layouts, legends and units of the last run.
    VexLib::CollectionRef display = settings_.Root().GetNode("UiAdapter");
    if (displayStore_) displayStore_->LoadSettings(display);
    else frame_->Catalog().LoadSettings(display);
    if (profile_.movingBoat)
        sessionWindows_ = std::make_unique<SessionWindowContainer>(*this, frame_->Catalog());
    if (!frame_->CreateFrame()) {
        Log(LogLevel::Error, kApplicationLogTag, "the main window could not be created");
        return 0;
    }
    CreateSessionWindows();
    statusDlg_.ownerWindow = frame_.get();
    if (IsTabletMode()) SetTabletWindow(frame_.get());
    WireStatusHandlers();
    RegisterCommands();
    ConnectFileManager();
    if (frameReady_) frameReady_(*this);
    ui::Application* toolkit = ui::Application::Instance();
    // Ctrl-C and kill end the program as the window's close does: the settings are saved.
    toolkit->OnStopSignal([this] {
        if (frame_ && frame_->IsWindow()) frame_->PostStopClose();
    });
    Log(LogLevel::Info, kApplicationLogTag, "started in %s mode",
        IsTabletMode() ? "tablet" : "desktop");

    toolkit->AddMessageFilter(frame_.get());
    toolkit->AddIdleHandler(frame_.get());
    if (!settingsProblem_.empty()) {
        // Reported once: the unreadable file was moved aside where it could be, and the
        // next save writes the defaults.
        const std::string& kept = settings_.DamagedCopy();
        const std::string text =
            kept.empty() ? Localizer::LoadStringUtf8(kStringSettingsUnreadable, SettingsPath(),
                                                     settingsProblem_)
                         : Localizer::LoadStringUtf8(kStringSettingsKept, SettingsPath(),
                                                     settingsProblem_, kept);
        toolkit->Post([text] {
            LocalizerUi::MessageBox(nullptr, text, Localizer::LoadStringUtf8(128),
                                    ui::kMbOk | ui::kMbIconWarning);
        });
    }
    AutomationTimer automation(*frame_, commands_, automation_);
    automation.Start();
    if (automation_.answerDialogs) {
        ui::SetDialogHook([entries = automation_.dialogEntries,
                           held = automation_.heldDialogs](ui::Dialog& dialog) {
            // A dialog the script drives with its "Click:" steps stays open for them.
            const std::string caption = dialog.GetText();
            if (std::find(held.begin(), held.end(), caption) != held.end()) {
                Log(LogLevel::Info, kApplicationLogTag, "dialog \"%s\" held for the script",
                    caption.c_str());
                return;
            }
            ui::Application::Instance()->PumpEvents(300, nullptr, [] { return false; });
            const bool clicked = TypeDialogEntries(dialog, entries);
            if (const int id = dialog.DefaultButtonId(); id != 0 && !clicked) dialog.ClickItem(id);
            // A dialog that refuses its entries as they stand is cancelled.
            if (!dialog.Ended()) {
                Log(LogLevel::Info, kApplicationLogTag,
                    "dialog \"%s\" refused its entries: cancelled", dialog.GetText().c_str());
                dialog.EndDialog(ui::kIdCancel);
            }
        });
        ui::SetMessageBoxHook([](const ui::MessageBoxRequest& request) {
            Log(LogLevel::Info, kApplicationLogTag, "message box answered: %s",
                request.text.c_str());
            return request.defaultId;
        });
    }
    if (!automation_.openDialogFolder.empty() || !automation_.saveDialogFolder.empty()) {
        ui::SetFileDialogHook([folder = automation_.openDialogFolder,
                               saveFolder =
                                   automation_.saveDialogFolder](const ui::FileDialogRequest& r) {
            if (r.kind == ui::FileDialogKind::Save) {
                if (saveFolder.empty() || r.suggestedName.empty()) return std::string();
                const std::string file = saveFolder + "/" + r.suggestedName;
                Log(LogLevel::Info, kApplicationLogTag, "save dialog answered: %s", file.c_str());
                return file;
            }
            if (r.kind != ui::FileDialogKind::Open || folder.empty()) return std::string();
            const std::string file = NewestFileFor(folder, r.filter);
            Log(LogLevel::Info, kApplicationLogTag, "open dialog answered: %s", file.c_str());
            return file;
        });
    }
    if (!automation_.dialogShot.empty()) {
        const std::string file = automation_.dialogShot;
        const int click = automation_.dialogShotClick;
        const int waitMs = automation_.dialogShotWaitMs;
        ui::SetDialogHook([file, click, waitMs](ui::Dialog& dialog) {
            // The first dialog only. Clearing the hook destroys this lambda: what it
            // holds is copied out first.
            const std::string shot = file;
            const int clicked = click, wait = waitMs;
            ui::SetDialogHook({});
            ui::Application::Instance()->PumpEvents(300, nullptr, [] { return false; });
            if (clicked != 0 && dialog.HasItem(clicked)) dialog.ClickItem(clicked);
            if (wait > 0)
                ui::Application::Instance()->PumpEvents(uint32_t(wait), nullptr,
                                                        [&dialog] { return dialog.Ended(); });
            const bool saved = ui::GrabToPng(dialog, shot);
            Log(saved ? LogLevel::Info : LogLevel::Error, kApplicationLogTag, "%s %s",
                saved ? "saved" : "could not save", shot.c_str());
            dialog.EndDialog(ui::kIdCancel);
        });
    }
    // Each named command in turn, in the order given.
    for (size_t from = 0; from < automation_.command.size();) {
        size_t to = automation_.command.find(',', from);
        if (to == std::string::npos) to = automation_.command.size();
        const std::string command = automation_.command.substr(from, to - from);
        from = to + 1;
        if (command.empty()) continue;
        toolkit->Post([this, command] {
            if (!commands_.Dispatch(command.c_str(), nullptr))
                Log(LogLevel::Warning, kApplicationLogTag, "no command %s", command.c_str());
        });
    }
    toolkit->Run();
    toolkit->OnStopSignal(nullptr);
    toolkit->RemoveMessageFilter(frame_.get());
    toolkit->RemoveIdleHandler(frame_.get());
    automation.Destroy();

    SaveSettingsAndRestart();
    SetTabletWindow(nullptr);
    statusDlg_.ownerWindow = nullptr;
    if (fileManager_) {
        fileManager_->Shutdown();
        fileManager_->Destroy();
    }
    if (frame_->IsWindow()) frame_->Destroy();
    sessionCommands_.reset();
    frame_->SetSessionWindows(nullptr);
    sessionWindows_.reset();
    frame_.reset();
    return 0;
}

void Application::ShowStatus(const std::u16string& text, bool cancel, bool progress, bool list) {
    ShowStatusWindow(statusDlg_.Dialog(), text, cancel, progress, list);
}

void Application::ShowStatusById(uint32_t id, bool cancel, bool progress, bool list) {
    ShowStatus(Localizer::LoadStringW(id), cancel, progress, list);
}

void Application::FinishStatus(const std::u16string& text) {
    FinishStatusWindow(statusDlg_.Dialog(), text);
}

void Application::FinishStatusById(uint32_t id) {
    // The user reads the text; the string's number is for the log.
    Log(LogLevel::Info, kApplicationLogTag, "status %u: %s", unsigned(id),
        Localizer::LoadStringUtf8(id).c_str());
    FinishStatus(Localizer::LoadStringW(id));
}

}  // namespace tessaro
