// The stationary session window's settings, site-information and service dialogs: what
// the window hands them (its link while it is open, the measurement's end, the
// projection-line and compass dialogs over its session).
#include "stationary/ui/dlg_projection_line.h"
#include "stationary/ui/dlg_station_compass.h"
#include "stationary/ui/station_session_dialogs.h"
#include "stationary/ui/station_session_window.h"

#include "app/ui/application.h"

namespace tessaro {

namespace ui = platform::ui;

int StationSessionWindow::RunSessionDialog(SessionOp op) {
    StationDialogContext c;
    c.app = &app_;
    c.owner = this;
    c.catalog = &catalog_;
    c.session = session_.get();
    c.finished = steps_->finished;
    c.windowHandle = steps_->windowHandle;
    const bool live = HasLiveLink();
    if (live) {
        c.connection = &link_->Connection();
        c.collector = &link_->Collector();
        c.link = link_->Stream();
    }
    c.systemContext.connected = live;
    c.systemContext.firmwareVersion = session_->setupRecordLength;
    c.systemContext.radio = radioLink_;

    // The system settings' "Get Projection Line" over this session and link.
    StationSystemHooks hooks;
    hooks.connection = c.connection;
    hooks.collector = c.collector;
    hooks.link = c.link;
    hooks.status = &app_.StatusBridge();
    InstallProjectionLineHook(hooks, *session_, catalog_.GetLocalizer());
    c.projectionLine = hooks.projectionLine;

    c.compassModule = (CommandState() & StationStepMachine::kNewerCompassFlag) != 0;
    c.runOlderCompass = [this, live](ui::Window* owner) {
        StationCompassRequest request;
        if (live) {
            request.connection = &link_->Connection();
            request.link = link_->Stream();
        }
        request.status = &app_.StatusBridge();
        request.errors = app_.StatusBridge().GetErrorHandler();
        request.documentsFolder = documentsFolder;
        return RunStationCompassCalibration(owner, *session_, catalog_, request);
    };
    return RunStationSessionDialog(c, op);
}

}  // namespace tessaro
