// The dialogs a session window runs whose windows live above the application's
// libraries (dialogs/ui, reports/ui): the program fills these hooks through
// Application::SessionDialogs() in its frame-ready call, and the session windows call
// them. An empty hook means the dialog is not there; the window then goes on without
// it (and says so where the user asked for it). User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform::ui {
class Window;
}

namespace tessaro {

class ParameterCatalog;
class Session;
class SessionWindow;
enum class SessionOp : int32_t;
struct ProcessStep;

struct SessionDialogHooks {
    // Each family of dialogs appends its hooks here as a block of std::function members
    // with a comment saying what the window passes and what the answer means.

    // The edge dialog at a transect's Start Edge (startEdge true) or End Edge step: it
    // edits the session's setup values of that edge only; true when the user stored them
    // (OK), false on Cancel or End. The window sends or reprocesses afterwards.
    std::function<bool(platform::ui::Window* owner, ParameterCatalog& catalog, Session& session,
                       bool startEdge)>
        runEdgeDialog;

    // The set-up dialogs of the window's named commands (system settings, edge inputs,
    // measurement settings, display settings, heading source, GPS connected, measurement
    // method, composite tracks, site information): runs the dialog of op over the window
    // and applies what it stored (sent to a connected instrument, or the measurement
    // reprocessed and marked modified; the session's listeners are told). 1 after OK, 0
    // after Cancel, -1 when op is none of these dialogs.
    std::function<int(SessionWindow& window, ParameterCatalog& catalog, SessionOp op)>
        runSetupDialog;
    // The moving-bed tests and the station dialog. The session window forces the
    // instrument settings the tests need before it calls a test's hook and puts them back
    // afterwards; an empty hook leaves the operation waiting (nothing is sent).
    // The loop test run on the live session (its dialog ends the test).
    std::function<void(platform::ui::Window* owner, ParameterCatalog& catalog, Session& session)>
        runLoopMethod;
    // The SMBA criteria: measurement time (s) and number of stations, preset to 300 and 3;
    // false on Cancel.
    std::function<bool(platform::ui::Window* owner, int32_t* seconds, int32_t* stations)>
        runSmbaCriteria;
    // The SMBA test run on the live session with the criteria.
    std::function<void(platform::ui::Window* owner, ParameterCatalog& catalog, Session& session,
                       int32_t seconds, int32_t stations)>
        runSmbaMethod;
    // The station dialog over the station's 44-byte header (edited in place) in the given
    // process and step: ui::kIdOk, ui::kIdCancel or kStationDialogEnd ("End").
    std::function<int(platform::ui::Window* owner, ParameterCatalog& catalog, Session& session,
                      uint8_t* stationHeader, const ProcessStep& step)>
        runStationDialog;
    static constexpr int kStationDialogEnd = 100;
    // The results of a loop test file just opened (run with the forced references).
    std::function<void(platform::ui::Window* owner, ParameterCatalog& catalog, Session& session)>
        runLoopResults;
    // The results of an SMBA test file just opened; windowIndex is the session window's
    // place in the container. 1 when the user chose a further SMBA file (its path in
    // nextFile), any other value when the analysis ended.
    std::function<int(platform::ui::Window* owner, ParameterCatalog& catalog, Session& session,
                      int windowIndex, std::string* nextFile)>
        runSmbaResults;

    // The compass calibration dialog of the session's compass: "CompassCalibration"
    // (review false) runs a calibration (the older compass asks the expected pitch and roll
    // first), "OpenCompassCal" (review true) opens the review of a log or ".ccal" file. The
    // dialog's accepted flag (0 or 1), or -1 when it did not run.
    std::function<int(SessionWindow& window, ParameterCatalog& catalog, bool review)>
        runCompassCalibration;
    // The instrument service dialogs of the window's named commands (manual
    // configuration, choose GPS application, system test, beam check): runs the dialog of
    // op over the window on its connected instrument. The dialog's result (0 when it
    // could not run), -1 when op is none of these dialogs.
    std::function<int(SessionWindow& window, ParameterCatalog& catalog, SessionOp op)>
        runServiceDialog;
};

}  // namespace tessaro
