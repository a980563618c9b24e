/*
 * Ties the stationary program into the shared application object and main frame. The constructor
 * registers this object as display-settings store and leaves a maker that the application calls
 * later for the session-window container. Attach then replaces two frame services, sets the
 * operation hooks and builds the toolbox and the discharge summary. Container, dialogs, toolbox
 * and summary are all handed one parameter catalogue, which EnsureCatalog makes on first use.
 * Attach uses the container as it finds it, so the maker has to run before it for the file
 * commands to exist.
 */
#include "stationary/ui/stationary_program.h"

#include "app/ui/application.h"
#include "app/ui/file_opener.h"
#include "app/ui/main_frame.h"
#include "app/ui/session_commands.h"
#include "base/localizer.h"
#include "base/log.h"
#include "dialogs/session_choices.h"
#include "dialogs/ui/about_dlg.h"
#include "dialogs/ui/dlg_session_choices.h"
#include "dialogs/ui/program_dialogs.h"
#include "platform/ui/window.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/ui/dlg_station_template.h"
#include "stationary/ui/station_discharge_summary_window.h"
#include "stationary/ui/station_frame_commands.h"
#include "stationary/ui/station_report_commands.h"
#include "stationary/ui/station_session_window.h"
#include "stationary/ui/station_settings_windows.h"
#include "stationary/ui/station_toolbox_window.h"
#include "stationary/ui/stationary_profile.h"

namespace tessaro {

namespace {

constexpr const char* kStationaryProgramLogTag = "stationary";
// The catalogue's code for changed display settings.
constexpr int32_t kStationaryProgramDisplayChanged = 1;

}  // namespace

StationaryProgram::StationaryProgram(Application& app)
    : app_(app), ownFactory_(std::make_unique<StationWindowFactory>()) {
    factory_ = ownFactory_.get();
    SetProgramStringModule(&StationaryProgramStringModule());
    Localizer::SetLanguageTable(StationaryLanguageTable());
    app_.SetDisplaySettingsStore(this);
    // Runs when the application asks for its container, not here, so EnsureCatalog reads the
    // language set by then and a factory given through SetWindowFactory in the meantime is the one
    // used. The program keeps ownership; the application gets a plain pointer.
    app_.SetSessionWindowsMaker([this](Application& a) -> ISessionWindowContainer* {
        container_ = std::make_unique<StationWindowContainer>(a, EnsureCatalog(),
                                                              StationaryProfile().startPage);
        container_->SetFactory(factory_);
        return container_.get();
    });
}

// Takes things down in reverse order of dependence: the two panes and the file commands, which
// were given the container, go before it, and the catalogue, handed to nearly all of them, goes
// last. ownFactory_ is destroyed only after this body, so the container's factory pointer holds
// until the container is gone.
StationaryProgram::~StationaryProgram() {
    // The frame is asked to let go of the pane only while the toolbox still has its window; once
    // that window is gone the frame is not called. The summary below follows the same rule.
    if (frame_ && toolbox_ && toolbox_->IsWindow()) frame_->SetToolPaneContent(nullptr);
    toolbox_.reset();
    if (frame_ && summary_ && summary_->IsWindow()) frame_->SetSummaryPaneContent(nullptr);
    summary_.reset();
    fileCommands_.reset();
    app_.SetDisplaySettingsStore(nullptr);
    app_.SetSessionWindowsMaker(nullptr);
    container_.reset();
    catalog_.reset();
}

// The language is read from the application only when the catalogue is made. Later changes have to
// arrive through the languageChanged service set in Attach.
StationParameterCatalog& StationaryProgram::EnsureCatalog() {
    if (!catalog_)
        catalog_ = std::make_unique<StationParameterCatalog>(app_.Language(), app_.GetLanguage());
    return *catalog_;
}

// The pointer is not owned, so the factory must outlive its use here and in the container. An
// existing container is switched at once; otherwise the maker passes the pointer on later.
void StationaryProgram::SetWindowFactory(IStationWindowFactory* factory) {
    factory_ = factory;
    if (container_) container_->SetFactory(factory);
}

void StationaryProgram::SaveSettings(VexLib::CollectionRef node) {
    EnsureCatalog().SaveSettings(node);
}

void StationaryProgram::LoadSettings(VexLib::CollectionRef node) {
    EnsureCatalog().LoadSettings(node);
}

// The first call comes back into LoadSettings with the emptied node. The notification and the
// start page refresh must follow it, or the views would redraw from the old values.
void StationaryProgram::ResetSettings() {
    app_.Settings().ResetSettings(this);
    EnsureCatalog().Notify(kStationaryProgramDisplayChanged, 0);
    if (container_) container_->RefreshStartPage();
    Log(LogLevel::Info, kStationaryProgramLogTag, "settings wiped");
}

void StationaryProgram::Attach(CMainFrame& frame) {
    frame_ = &frame;
    StationParameterCatalog& catalog = EnsureCatalog();
    // Works on a copy of the frame's services and puts it back, so the callbacks set by others
    // stay and just these two are replaced.
    FrameServices services = frame.Services();
    services.languageChanged = [this](int language) { EnsureCatalog().SetLanguage(language); };
    services.displayChanged = [this] {
        EnsureCatalog().Notify(kStationaryProgramDisplayChanged, 0);
    };
    frame.SetServices(services);

    // Without a container there is nothing for the file commands to work on, and FileCommands()
    // stays null.
    if (container_) {
        fileCommands_ = std::make_unique<StationFrameCommands>(app_, frame, *container_);
        fileCommands_->Install();
    }
    // catalog and frame are references, so the hooks hold the objects themselves and not locals of
    // Attach. The catalogue is never replaced once made, which keeps the captured reference good
    // until the destructor.
    frame.SetHook(FrameOp::kShowAppSettings, [this, &catalog, &frame](const std::string&, int) {
        DlgStationAppSettings dlg(catalog, app_.Settings());
        return dlg.Run(&frame);
    });
    frame.SetHook(FrameOp::kCreateStationTemplate,
                  [this, &catalog, &frame](const std::string&, int) {
                      return RunNewStationTemplate(&frame, catalog, &app_.StatusBridge());
                  });
    frame.SetHook(
        FrameOp::kModifyStationTemplate, [this, &catalog, &frame](const std::string&, int) {
            // Looked up on each run of the command, so a folder changed since Attach is used;
            // without a stored one the text is empty.
            const std::string folder = app_.Settings()
                                           .Root()
                                           .GetNode("Files")
                                           .PeekValue("DefaultPath", VexLib::Variant::Text(""))
                                           .ToText();
            return RunModifyStationTemplate(&frame, catalog, &app_.StatusBridge(), folder);
        });
    frame.SetHook(FrameOp::kShowAbout, [&frame](const std::string&, int) {
        CAboutDlg dlg(Application::kVersionText);
        return dlg.Run(&frame);
    });
    frame.SetHook(FrameOp::kShowAdminMode,
                  [this, &frame](const std::string&, int) { return ShowAdminMode(app_, frame); });
    frame.SetHook(FrameOp::kToggleDiagnosticsMode, [this, &frame](const std::string&, int) {
        ToggleDiagnosticsMode(app_, frame);
        return 1;
    });
    frame.SetHook(FrameOp::kShowManual, [this, &frame](const std::string&, int) {
        return OpenUserManual(app_, frame) ? 1 : 0;
    });
    frame.SetHook(FrameOp::kShowQuickStart, [this, &frame](const std::string&, int) {
        return OpenQuickStartGuide(app_, &frame) ? 1 : 0;
    });
    frame.SetHook(FrameOp::kEditDebugSample, [&frame](const std::string&, int) {
        // The active session is found anew each time. If the container is of another type, or
        // there is no window or session, the command returns 0 without opening the dialog.
        auto* windows = dynamic_cast<StationWindowContainer*>(frame.SessionWindows());
        IStationSessionWindow* window =
            windows ? windows->GetWindow(windows->GetActiveIndex()) : nullptr;
        StationSession* session = window ? window->GetStationSession() : nullptr;
        if (!session) return 0;
        // The session keeps the number in another form than the dialog shows, so it is converted
        // on the way in and back again after OK. Cancel leaves the session untouched.
        DlgDebugSample dlg(DebugSampleShown(session->debugSampleNumber));
        if (dlg.Run(&frame) != platform::ui::kIdOk) return 0;
        session->debugSampleNumber = DebugSampleStored(dlg.Number());
        return 1;
    });
    frame.SetHook(FrameOp::kResetSettings, [this](const std::string&, int) {
        ResetSettings();
        return 1;
    });
    AttachToolbox(frame, catalog);
    AttachDischargeSummary(frame, catalog);
    // The target is worked out when a report command runs, so it follows the active window.
    InstallStationReportCommands(app_, frame, catalog, [this, &frame] {
        return ActiveStationReportTarget(container_.get(), frame);
    });
}

void StationaryProgram::AttachToolbox(CMainFrame& frame, StationParameterCatalog& catalog) {
    namespace ui = platform::ui;
    toolbox_ = std::make_unique<StationToolboxWindow>(catalog, app_.GetAdminMode());
    toolbox_->ownerWindow = &frame;
    ui::Window& area = frame.DischargeToolWindow();
    if (!toolbox_->Create(&area, area.GetClientRect(), "StationToolboxWindow",
                          ui::kStyleChild | ui::kStyleVisible)) {
        // A failed toolbox does not stop the program: the pointer is cleared, so Toolbox() is null
        // and the destructor skips it, and Attach goes on with the summary.
        Log(LogLevel::Error, kStationaryProgramLogTag, "the processing toolbox could not be made");
        toolbox_.reset();
        return;
    }
    toolbox_->SetContainer(container_.get());
    ToolServices services;
    services.status = &app_.StatusBridge();
    services.showStatus = [this](const std::u16string& text, bool progress) {
        app_.ShowStatus(text, false, progress, false);
    };
    services.hideStatus = [this] { app_.StatusDialog().Dialog().Hide(false); };
    toolbox_->SetServices(std::move(services));
    // Given to the frame last, when its container and services are already set.
    frame.SetToolPaneContent(toolbox_.get());
}

void StationaryProgram::AttachDischargeSummary(CMainFrame& frame,
                                               StationParameterCatalog& catalog) {
    namespace ui = platform::ui;
    summary_ = std::make_unique<StationDischargeSummaryWindow>(catalog);
    summary_->runCommand = [&frame](int id) { frame.RunWindowCommand(id); };
    ui::Window& area = frame.DischargeSummaryWindow();
    summary_->Create(&area, area.GetClientRect(), "DischargeSummaryWindow",
                     ui::kStyleChild | ui::kStyleVisible);
    summary_->SetContainer(container_.get());
    frame.SetSummaryPaneContent(summary_.get());
    // The summary starts shown; Ctrl+S, its button and "DischargeSummary" hide it.
    if (!area.IsVisible()) frame.ToggleDischargeSummaryWindow();
}

}  // namespace tessaro
