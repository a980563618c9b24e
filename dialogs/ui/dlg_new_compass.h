// CDlgNewCompass: the modal "Compass Calibration" dialog of the newer compass module (the
// compass that speaks ZCP through the instrument's gate). It shows the calibration the
// instrument holds, runs a calibration (the module's raw samples computed on the PC),
// plots pitch and roll against heading over the coverage cells and the heading error round
// a circle, shows the pitch and roll range, the time and the recommendations, and reviews
// stored ".ccal" files ("View"). The run itself is NewCompassCalRun
// (dialogs/new_compass_cal_run.h); this window binds it to its controls and a 4 ms timer.
//
// User-interface thread only. The host is borrowed and outlives the dialog.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "compass/ui/compass_plot_style.h"
#include "dialogs/new_compass_cal_run.h"
#include "platform/kernel/stopwatch.h"
#include "platform/ui/window.h"

namespace tessaro {

class CDlgNewCompass : public platform::ui::Dialog {
public:
    // Controls of dialog 430.
    static constexpr int kStartStop = 25157;
    static constexpr int kClose = 25008;
    static constexpr int kView = 25158;
    static constexpr int kPitchLabel = 25155, kPitchRange = 1046;
    static constexpr int kRollLabel = 25156, kRollRange = 1047;
    static constexpr int kPitchFrame = 1304, kRollFrame = 1305;
    static constexpr int kErrorLabel = 27374, kErrorFrame = 1310;
    static constexpr int kZoom = 1313;
    static constexpr int kZoomOut = 1314, kZoomIn = 1315;
    static constexpr int kTime = 1318;
    static constexpr int kResults = 1320;
    static constexpr int kTimerId = 2400;
    static constexpr uint32_t kTimerMs = 4;
    // Posted to itself so that the stored calibration is shown once the dialog is up.
    static constexpr uint32_t kShowResultsMessage = 0x0121;  // enter-idle
    static constexpr int64_t kShowResultsParam = 1313;

    enum Mode : int32_t { kReview = 0, kLive = 1 };

    // reviewFolder: where "View" starts in review mode (the session's data file folder).
    CDlgNewCompass(INewCompassCalHost& host, int32_t mode, NewCompassRunOptions options = {},
                   std::string reviewFolder = {});
    ~CDlgNewCompass() override;

    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }

    // Loads a ".ccal" file and shows it (false, nothing shown, when it cannot be read).
    bool LoadCalibration(const std::string& path);

    // For tests and scripts.
    NewCompassCalRun& CalibrationRun() { return run_; }
    GraphWnd& PitchPlot() { return pitch_; }
    GraphWnd& RollPlot() { return roll_; }
    MagnErrhWnd& ErrorPlot() { return error_; }
    bool Running() const { return timerRunning_; }
    // One timer step (the samples queued now).
    void Drain() { TimerStep(); }
    // How long a run may go without a reading before its result text says so
    // (kSilenceNoticeMs unless a test sets less).
    static constexpr uint32_t kSilenceNoticeMs = 10000;
    void SetSilenceNoticeMs(uint32_t ms) { silenceNoticeMs_ = ms; }
    bool SilenceShown() const { return silenceShown_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;
    int64_t OnMessage(uint32_t id, int64_t a, int64_t b, bool& handled) override;
    void OnTimer(int id) override;
    void OnSize(int width, int height) override;
    void OnClose() override;
    void OnDestroy() override;

private:
    void CreatePlots();
    void LayoutPlots();
    void OnStartStop();
    void StartCalibration();
    void StopCalibration(bool compute);
    void TimerStep();
    void ShowResults();
    void UpdateTimeLabel(bool withDuration);
    void OnView();
    void CloseDialog();
    void Warn(uint32_t textId, uint32_t captionId);

    NewCompassCalRun run_;
    const int32_t mode_;
    std::string reviewFolder_;
    GraphWnd pitch_{kPitchGraph};
    GraphWnd roll_{kRollGraph};
    MagnErrhWnd error_{this};
    bool plotsMade_ = false;
    bool timerRunning_ = false;
    int64_t lastTimeUpdateMs_ = -1;
    // A run whose module has sent nothing for silenceNoticeMs_ is told in the result text
    // until readings come again: its clock runs on over plots that stand still.
    platform::Stopwatch sinceReading_;
    uint32_t silenceNoticeMs_ = kSilenceNoticeMs;
    bool silenceShown_ = false;
};

// Program automation for screenshots: TESSARO_COMPASS_SHOT="<png>@<ms>" presses "Start" as
// soon as the next dialog shows, presses "Stop" that many milliseconds later (the run is
// computed, stored and shown), saves the dialog and closes it; the variable is removed
// once read. Nothing happens without it.
void InstallNewCompassShot();

class Application;
class SessionWindow;

// What the session window's compass commands run for the newer compass:
// "CompassCalibration" live, "OpenCompassCal" review. The calibration-passed flag after a
// live run (0 or 1), 0 after a review, -1 when the dialog did not run.
int RunNewCompassDialog(Application& app, SessionWindow& window, bool review);

}  // namespace tessaro
