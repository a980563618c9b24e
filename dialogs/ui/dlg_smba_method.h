// The SMBA moving-bed test's dialogs: DlgSmbaCriteria asks the measurement time per
// station and the number of stations; CDlgSmbaMethod runs the stations on the connected
// instrument with the countdown ring, a status text and two live graphs (track and
// contour), its 100 ms timer moving the steps through MovingBedTestRun;
// CDlgSmbaMethodRealTimeResults shows the station just measured and offers the next
// station or the end of the test; CDlgSmbaMethodResults analyses stored SMBA files: it
// adds the opened file's result to the application's list of analysed tests, lists and
// plots them with the verdict, and lets the user open a further file (refusing loop
// files and files already analysed) or complete the analysis.
// User-interface thread; the session, the catalogue and the application outlive the
// dialogs.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/ui/timer_window.h"
#include "dialogs/moving_bed_run.h"
#include "platform/ui/graphics.h"
#include "platform/ui/window.h"

namespace tessaro {

class Application;
class ContourHandler;
class ParameterCatalog;
class Session;
class SmbaMethodGraphHandler;
class TrackHandler;

class DlgSmbaCriteria final : public platform::ui::Dialog {
public:
    enum : int {
        kSeconds = 1211,
        kStations = 1212,
        kSecondsLabel = 1230,
        kStationsLabel = 1231,
        kOk = 25001,
        kCancel = 25002
    };
    DlgSmbaCriteria(int32_t seconds, int32_t stations) : seconds_(seconds), stations_(stations) {}
    ~DlgSmbaCriteria() override;
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }
    static platform::ui::DialogTemplate Template();
    int32_t Seconds() const { return seconds_; }
    int32_t Stations() const { return stations_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    int32_t seconds_;
    int32_t stations_;
};

class CDlgSmbaMethodRealTimeResults final : public platform::ui::Dialog {
public:
    enum : int { kContinue = 1150, kNext = 1151, kVerdict = 1209, kFirstLabel = 1197 };
    CDlgSmbaMethodRealTimeResults(Application& app, Session& session, ParameterCatalog& catalog,
                                  int32_t completed, int32_t required)
        : app_(app), session_(session), catalog_(catalog), completed_(completed),
          required_(required) {}
    ~CDlgSmbaMethodRealTimeResults() override;
    // IDOK: Continue to Start Edge; IDCANCEL: the next station.
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }
    static platform::ui::DialogTemplate Template();

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool OnCommand(int id, int code) override;

private:
    void ShowResults();

    Application& app_;
    Session& session_;
    ParameterCatalog& catalog_;
    int32_t completed_;
    int32_t required_;
};

class CDlgSmbaMethod final : public platform::ui::Dialog {
public:
    enum : int {
        kTrackFrame = 1048,
        kContourFrame = 1049,
        kStatus = 1213,
        kStartStop = 1210,
        kClose = 25008,
        kRing = 1214
    };
    static constexpr int32_t kLayoutId = 3840;

    CDlgSmbaMethod(Application& app, Session& session, IStatusHandler* status,
                   ParameterCatalog& catalog, int32_t seconds, int32_t stations);
    ~CDlgSmbaMethod() override;
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }
    static platform::ui::DialogTemplate Template();
    MovingBedTestRun& Test() { return run_; }
    const TimerWindow& Ring() const { return ring_; }
    // What the dialog's timer does on each tick (tests call it with a stepped clock).
    void TimerTick();
    // Runs the station results (completed, required): IDOK ends the test, IDCANCEL goes
    // on with the next station; tests replace it.
    std::function<int(platform::ui::Window* owner, int32_t completed, int32_t required)> runResults;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    void OnTimer(int id) override;
    bool OnCommand(int id, int code) override;

private:
    bool Ask(uint32_t text);
    void UpdateStatus();
    void StopTest(bool ask);
    void Close();
    void FollowTimer();

    Application& app_;
    Session& session_;
    ParameterCatalog& catalog_;
    MovingBedTestRun run_;
    int32_t stations_;
    platform::ui::Font font_;
    std::unique_ptr<TrackHandler> track_;
    std::unique_ptr<ContourHandler> contour_;
    TimerWindow ring_;
    bool timer_ = false;
    bool closeRequested_ = false;
};

class CDlgSmbaMethodResults final : public platform::ui::Dialog {
public:
    enum : int {
        kList = 4203,
        kListFrame = 1217,
        kPlotFrame = 1216,
        kVerdict = 1209,
        kOpenAdditional = 1150,
        kComplete = 1151
    };
    static constexpr int32_t kLayoutId = 257;

    CDlgSmbaMethodResults(Application& app, Session& session, ParameterCatalog& catalog,
                          int windowIndex);
    ~CDlgSmbaMethodResults() override;
    // IDOK when the user chose a further SMBA file (NextFile), IDCANCEL for "Complete
    // Analysis".
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }
    static platform::ui::DialogTemplate Template();
    const std::string& NextFile() const { return nextFile_; }

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool OnCommand(int id, int code) override;

private:
    void AddThisFile();
    void OpenAdditionalFile();

    Application& app_;
    Session& session_;
    ParameterCatalog& catalog_;
    int windowIndex_;
    platform::ui::Font font_;
    std::unique_ptr<SmbaMethodGraphHandler> graph_;
    std::string nextFile_;
};

}  // namespace tessaro
