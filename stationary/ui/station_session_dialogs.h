// The stationary session window's settings, site-information and service dialogs:
// the instrument clock ("Set System Time"), the system test (without "Use Last System
// Test"), the system, display and measurement settings with the link rule afterwards,
// the ".stasiteinfo" templates, the GPS receiver's application and the compass
// calibration; and the layout step of the stationary summary report dialog.
//
// The window gathers what a dialog needs into a StationDialogContext and calls
// RunStationSessionDialog with the operation of the frame's named command. What each
// dialog changes and sends is decided by the window-free rules of
// stationary/measurement/station_session_commands.h. Every instrument failure ends with its result
// text in the status dialog; what the dialog changed stays in the session.
//
// User-interface thread only; everything in the context is borrowed.
#pragma once

#include <cstdint>
#include <functional>

#include "app/ui/frame_commands.h"
#include "platform/ui/window.h"
#include "stationary/measurement/station_system_settings.h"

namespace tessaro {

class Application;
class DlgSummaryReport;
class ICommunicationStream;
class StationDataCollector;
class StationParameterCatalog;
class StationSession;
class SystemConnection;

struct StationDialogContext {
    Application* app = nullptr;
    platform::ui::Window* owner = nullptr;
    StationParameterCatalog* catalog = nullptr;
    StationSession* session = nullptr;
    // The instrument link while it is open (all null for a measurement from a file).
    SystemConnection* connection = nullptr;
    StationDataCollector* collector = nullptr;
    ICommunicationStream* link = nullptr;  // the radio gate stream or the serial port
    bool finished = false;                 // the session is finished
    int32_t windowHandle = 0;              // what event 10 carries
    // System settings sent on an open link: the second transect list takes the track
    // reference (unset: nothing to update).
    std::function<void(uint16_t trackReference)> setTransectReference;
    // What the system settings dialog shows of the instrument (connected is set here),
    // its projection-line dialog and the radio transmit power (unset: not available).
    StationSystemContext systemContext;
    std::function<void(platform::ui::Window* owner)> projectionLine;
    std::function<void(int power)> setTransmitPower;
    // The older compass's dialog (the compass of the stationary program); unset: the
    // command opens the compass module's dialog or says it is not available.
    std::function<int(platform::ui::Window* owner)> runOlderCompass;
    // The compass module's dialog for a module of version 3 or later.
    std::function<int(platform::ui::Window* owner)> runCompassModule;
    bool compassModule = false;
};

// Runs the dialog of op; -1 when op is none of these dialogs, else the dialog's result
// (0 when it could not run, such as an instrument command without a link).
int RunStationSessionDialog(StationDialogContext& context, SessionOp op);

// The summary report dialog's layout in the stationary program: the panel over the whole
// client area and, in tablet mode, the print link "aPrint" at the tablet font size when
// it has a size of its own; after every resize as at opening.
void InstallStationReportLayout(DlgSummaryReport& dialog);

}  // namespace tessaro
