// The loop moving-bed test's dialogs: CDlgLoopMethod runs the test on the connected
// instrument (Start, drive the loop, Stop) with three live graphs over the session
// (time series, track, contour); its 100 ms timer moves the steps through
// MovingBedTestRun and never blocks. CDlgLoopMethodResults shows the computed loop
// result, its warnings and its verdict (which it stores in the session); after a live
// loop it offers "Continue to Start Edge" or "Repeat", for a stored loop file only
// "Close".
// User-interface thread; the session, the catalogue and the application outlive the
// dialogs.
#pragma once

#include <memory>

#include "dialogs/moving_bed_run.h"
#include "platform/ui/graphics.h"
#include "platform/ui/window.h"

namespace tessaro {

class Application;
class ContourHandler;
class ParameterCatalog;
class Session;
class TimeSeriesHandler;
class TrackHandler;

class CDlgLoopMethodResults final : public platform::ui::Dialog {
public:
    enum : int {
        kDistanceLabel = 1159,
        kDistance = 1160,
        kTimeLabel = 1161,
        kTime = 1166,
        kVelocityLabel = 1162,
        kVelocity = 1167,
        kFlowLabel = 1234,
        kFlow = 1173,
        kDirectionLabel = 1163,
        kDirection = 1168,
        kFlowDirectionLabel = 1164,
        kFlowDirection = 1169,
        kPercentLabel = 1165,
        kPercent = 1170,
        kBadBtLabel = 1171,
        kBadBt = 1172,
        kMessages = 1235,
        kVerdict = 1149,
        kContinue = 1150,
        kRepeat = 1151,
    };

    CDlgLoopMethodResults(Application& app, Session& session, ParameterCatalog& catalog);
    ~CDlgLoopMethodResults() override;
    // IDOK for "Continue to Start Edge", IDCANCEL for "Repeat" or "Close".
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }
    static platform::ui::DialogTemplate Template();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void ShowResults();

    Application& app_;
    Session& session_;
    ParameterCatalog& catalog_;
};

class CDlgLoopMethod final : public platform::ui::Dialog {
public:
    enum : int {
        kTimeSeriesFrame = 1216,
        kTrackFrame = 1048,
        kContourFrame = 1049,
        kStartStop = 1145,
        kDuration = 1325,
        kDurationLabel = 1335,
        kClose = 25008,
    };
    static constexpr int32_t kLayoutId = 3328;

    CDlgLoopMethod(Application& app, Session& session, IStatusHandler* status,
                   ParameterCatalog& catalog);
    ~CDlgLoopMethod() override;
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }
    static platform::ui::DialogTemplate Template();
    MovingBedTestRun& Test() { return run_; }
    // What the dialog's timer does on each tick (tests call it with a stepped clock).
    void TimerTick();
    // Runs the results dialog of a finished loop: IDOK continues, IDCANCEL repeats;
    // tests replace it.
    std::function<int(platform::ui::Window* owner)> runResults;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    void OnTimer(int id) override;
    bool OnCommand(int id, int code) override;

private:
    void StartStop();
    void Close();
    void FollowTimer();

    Application& app_;
    Session& session_;
    ParameterCatalog& catalog_;
    MovingBedTestRun run_;
    platform::ui::Font font_;
    std::unique_ptr<TimeSeriesHandler> timeSeries_;
    std::unique_ptr<TrackHandler> track_;
    std::unique_ptr<ContourHandler> contour_;
    bool timer_ = false;
    bool closeRequested_ = false;
};

}  // namespace tessaro
