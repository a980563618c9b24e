// DlgStationCompass: the stationary program's "Compass Calibration" dialog (dialog 285)
// for the older compass inside the instrument, which the instrument serves through its
// gate. Start opens the gate and starts the compass's own calibration while the user
// turns the instrument through two horizontal rotations; the dialog shows heading, pitch
// and roll (pitch and roll as measured, folded into -90 to 90) as numbers, on three roses
// and on three graphs of one value a second, with the seconds on a bar (red up to 60,
// green to 110, blinking after) and a label. Stop, Close or the 120th value ends the run:
// the compass's score with its verdict shows in the text box, goes into the set-up
// model's system results by the set-up record length and to the instrument, and closes
// the run's log under "Bravik Data/<day>/CompassCal". The run is CompassCalRun in its
// stationary form (dialogs/compass_cal_run.h); every failure closes the gate again.
//
// User-interface thread only. The context's objects and the catalogue are borrowed and
// outlive the dialog.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "compass/ui/compass_plot_window.h"
#include "dialogs/compass_cal_run.h"
#include "platform/ui/graphics.h"
#include "platform/ui/window.h"
#include "stationary/ui/station_compass_series_handler.h"

namespace tessaro {

class StationParameterCatalog;
class StationSession;

class DlgStationCompass : public platform::ui::Dialog {
public:
    static constexpr int kClose = 25008;
    static constexpr int kStartStop = 25157;
    static constexpr int kHeadingLabel = 25154, kPitchLabel = 25155, kRollLabel = 25156;
    static constexpr int kValues[3] = {1045, 1046, 1047};
    static constexpr int kGraphFrames[3] = {1181, 1182, 1183};
    static constexpr int kRoseFrames[3] = {1184, 1185, 1186};
    static constexpr int kResultText = 1180;
    static constexpr int kProgress = 1187;
    static constexpr int kSecondsLabel = 1188;
    static constexpr int kTimerId = 1120;
    static constexpr unsigned kTimerMs = 50;
    // The display-settings window of the three graphs.
    static constexpr int32_t kGraphWindow = 3584;
    // "Maximum allowable calibration time has been reached. ..."
    static constexpr uint32_t kLimitText = 27319;

    // The run's context (its form is made the stationary one): systemVersion is the
    // instrument's set-up record length, setup the session's set-up model.
    DlgStationCompass(const CompassCalRunContext& run, StationParameterCatalog& catalog);
    ~DlgStationCompass() override;

    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }
    bool Running() const { return timerRunning_; }

    // For tests and scripts.
    CompassCalRun& CalibrationRun() { return run_; }
    CCompassPlotWindow& Rose(int index) { return roses_[size_t(index)]; }
    StationCompassSeriesHandler* Graph(int index) { return graphs_[size_t(index)].get(); }
    // Shows a reading (degrees as measured) and records it when a second has passed since
    // the last (the timer's step after the roses).
    void ShowAngles(double heading, double pitch, double roll);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnTimer(int id) override;
    void OnClose() override;
    void OnDestroy() override;

private:
    void CreateGraphs();
    void ResetRoses(bool create);
    void OnStartStop();
    void StartCalibration();
    void StopCalibration();
    void CloseDialog();
    void ShowReading(bool recorded, double heading, double pitch, double roll);

    CompassCalRun run_;
    StationParameterCatalog& catalog_;
    platform::ui::Font font_;  // the graphs' font, held for their lifetime
    std::array<CCompassPlotWindow, 3> roses_;
    std::array<std::unique_ptr<StationCompassSeriesHandler>, 3> graphs_;
    bool timerRunning_ = false;
};

// What the stationary session window's compass command needs of its session.
struct StationCompassRequest {
    SystemConnection* connection = nullptr;  // null: not connected
    ICommunicationStream* link = nullptr;
    IStatusHandler* status = nullptr;
    IErrorHandler* errors = nullptr;
    std::string documentsFolder;  // empty: the user's documents folder
    // Runs the newer compass module's dialog (the session reports the newer compass);
    // unset: that compass is not served and nothing opens.
    std::function<void(platform::ui::Window* owner)> newCompass;
};

// The session window's "CompassCalibration": the newer module's dialog when the session
// reports the newer compass, otherwise DlgStationCompass over the session's set-up model
// with the instrument's serial number and set-up record length. kIdCancel when a dialog
// ran, -1 when none did.
int RunStationCompassCalibration(platform::ui::Window* owner, StationSession& session,
                                 StationParameterCatalog& catalog,
                                 const StationCompassRequest& request);

// The newer compass module's "Compass Calibration" (CDlgNewCompass in its live mode) over
// the session and the request's connection (StationCompassCalHost): the stored
// calibration, a run computed on the PC, its ".ccal" file below the request's documents
// folder, the record stored and sent. clearAccepted clears the program's
// compass-calibration-accepted flag (may be empty). kIdCancel once it ran, -1 without a
// connection.
int RunStationNewCompass(platform::ui::Window* owner, StationSession& session,
                         const StationCompassRequest& request,
                         std::function<void()> clearAccepted = {});

}  // namespace tessaro
