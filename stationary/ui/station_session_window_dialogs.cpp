// The stationary session window's settings, site-information and service dialogs: what
// the window hands them (its link while it is open, the measurement's end, the
// projection-line and compass dialogs over its session).
#include "stationary/ui/dlg_projection_line.h"
#include "stationary/ui/dlg_station_compass.h"
#include "stationary/ui/station_session_dialogs.h"
#include "stationary/ui/station_session_window.h"

#include "app/ui/application.h"
#include "base/text.h"
#include "measurement/session.h"
#include "measurement/transect_list.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr const char* kFixedSensorModel = "TQ-K4";

}  // namespace

StationDialogContext StationSessionWindow::SessionDialogContext() {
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
    // A "TQ-K4" screens from its fixed sensor: the screening distance is the offset the
    // marker beside the program gives plus the transducer depth.
    const std::string& model = session_->instrumentModel.empty() ? session_->systemInfo.texts[0]
                                                                 : session_->instrumentModel;
    c.systemContext.fixedSensorModel = CompareTextNoCase(model.c_str(), kFixedSensorModel) == 0;
    if (c.systemContext.fixedSensorModel)
        c.systemContext.sensorOffset = session_->markerValue;

    // The system settings' "Get Projection Line" over this session and link.
    StationSystemHooks hooks;
    hooks.connection = c.connection;
    hooks.collector = c.collector;
    hooks.link = c.link;
    hooks.status = &app_.StatusBridge();
    InstallProjectionLineHook(hooks, *session_, catalog_.GetLocalizer());
    c.projectionLine = hooks.projectionLine;

    c.compassModule = session_->ReportsNewerCompass();
    const auto request = [this, live] {
        StationCompassRequest r;
        if (live) {
            r.connection = &link_->Connection();
            r.link = link_->Stream();
        }
        r.status = &app_.StatusBridge();
        r.errors = app_.StatusBridge().GetErrorHandler();
        r.documentsFolder = documentsFolder;
        return r;
    };
    const auto clearAccepted = [this] { app_.SetCompassCalResult(0); };
    c.runCompassModule = [this, request, clearAccepted](ui::Window* owner) {
        return RunStationNewCompass(owner, *session_, request(), clearAccepted);
    };
    c.runOlderCompass = [this, request, clearAccepted](ui::Window* owner) {
        StationCompassRequest r = request();
        r.newCompass = [this, r, clearAccepted](ui::Window* o) {
            RunStationNewCompass(o, *session_, r, clearAccepted);
        };
        return RunStationCompassCalibration(owner, *session_, catalog_, r);
    };

    // System settings on an open link: the live transect list takes the track reference;
    // the radio's transmit power is sent over a radio link.
    c.setTransectReference = [this](uint16_t reference) {
        app_.Transects(1).SetReference(int16_t(reference), true);
    };
    c.systemContext.radioPower = session_->radioTransmitPower;
    c.setTransmitPower = [this](int power) {
        session_->SetRadioTransmitPower(power, radioLink_ && HasLiveLink());
    };
    return c;
}

int StationSessionWindow::RunSessionDialog(SessionOp op) {
    StationDialogContext c = SessionDialogContext();
    return RunStationSessionDialog(c, op);
}

}  // namespace tessaro
