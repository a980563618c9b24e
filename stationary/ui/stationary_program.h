// StationaryProgram: what the program TessaroStationary adds to the shared application
// object and main frame: its string tables and language order (installed before the
// first text is loaded), its parameter catalogue (the keeper of "UiAdapter"), its
// session-window container with the start page, and the frame operations it runs: the
// program settings dialog, the station template editor ("CreateTemplate",
// "ModifyTemplate"), the About box, administrator and diagnostics modes, the manual,
// and the settings wipe of Ctrl+Alt+Shift+F1 (without a question). File, connection and
// session operations wait for the stationary session window; until a window factory is
// given their commands are not yet available.
//
// Lifecycle: construct with the Application before its Run (the constructor installs
// the tables and hands the application its container maker and display store) -> Run
// calls back once the frame exists (Attach, from the application's frame-ready hook) ->
// destroyed after the application. User-interface thread only.
#pragma once

#include <memory>

#include "app/app_settings.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/ui/station_window_container.h"

namespace tessaro {

class Application;
class CMainFrame;
class StationDischargeSummaryWindow;
class StationFrameCommands;
class StationToolboxWindow;
class StationWindowFactory;

class StationaryProgram final : public IDisplaySettingsStore {
public:
    explicit StationaryProgram(Application& app);
    ~StationaryProgram() override;
    StationaryProgram(const StationaryProgram&) = delete;
    StationaryProgram& operator=(const StationaryProgram&) = delete;

    // Sets the frame's operations (run from the frame-ready hook).
    void Attach(CMainFrame& frame);
    // The session windows' maker (the program's own unless replaced; null: none).
    void SetWindowFactory(IStationWindowFactory* factory);
    // The program's own maker of session windows.
    StationWindowFactory& WindowFactory() { return *ownFactory_; }
    // The frame's file and connection commands (null before Attach).
    StationFrameCommands* FileCommands() { return fileCommands_.get(); }
    // The processing toolbox in the frame's tool area (null before Attach).
    StationToolboxWindow* Toolbox() { return toolbox_.get(); }

    // Null before Run loaded the settings.
    StationParameterCatalog* Catalog() { return catalog_.get(); }
    // Null before Run made the frame.
    StationWindowContainer* Container() { return container_.get(); }

    // IDisplaySettingsStore: the catalogue's display settings under "UiAdapter".
    void SaveSettings(VexLib::CollectionRef node) override;
    void LoadSettings(VexLib::CollectionRef node) override;

    // Ctrl+Alt+Shift+F1: the whole tree emptied, the display settings reloaded from the
    // empty "UiAdapter" node; the views are told.
    void ResetSettings();

private:
    StationParameterCatalog& EnsureCatalog();
    // The processing toolbox in the frame's tool area (Ctrl+T, "DischargeTools").
    void AttachToolbox(CMainFrame& frame, StationParameterCatalog& catalog);
    // The discharge summary window in the frame's summary pane, shown.
    void AttachDischargeSummary(CMainFrame& frame, StationParameterCatalog& catalog);

    Application& app_;
    std::unique_ptr<StationParameterCatalog> catalog_;
    std::unique_ptr<StationWindowContainer> container_;
    std::unique_ptr<StationWindowFactory> ownFactory_;
    std::unique_ptr<StationFrameCommands> fileCommands_;
    std::unique_ptr<StationToolboxWindow> toolbox_;
    IStationWindowFactory* factory_ = nullptr;
    CMainFrame* frame_ = nullptr;
    std::unique_ptr<StationDischargeSummaryWindow> summary_;
};

}  // namespace tessaro
