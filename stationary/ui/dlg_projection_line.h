// DlgProjectionLine (dialog 431, "Get Projection Line"): the user holds the boat at the
// start point of the section's line and presses "Get Start Location", waits while the
// differential fixes are averaged (satellites, quality, HDOP and the counter show how it
// goes) and presses "Stop"; the same for the end point. OK stores both points in the
// station model's projection line (asking first when one of them has no differential
// fix); Cancel or the window's close keeps the previous line. A running acquisition is
// stopped first. The averaging is ProjectionLineRun's (stationary/measurement/projection_line.h).
//
// User-interface thread only; everything handed in is borrowed.
#pragma once

#include "platform/ui/window.h"
#include "stationary/measurement/projection_line.h"
#include "stationary/ui/dlg_station_system.h"

namespace tessaro {

class Localizer;
class StationSession;

class DlgProjectionLine : public platform::ui::Dialog {
public:
    static constexpr int kStartLatitude = 1317, kStartLongitude = 1318;
    static constexpr int kEndLatitude = 1319, kEndLongitude = 1320;
    static constexpr int kGetStart = 1316, kGetEnd = 1323;
    static constexpr int kSatellites = 1325, kQuality = 1327, kHdop = 1329, kCounter = 1331;
    static constexpr int kStatus = 1324;
    static constexpr int kOk = 25001, kCancel = 25002;
    static constexpr int kTimer = 1120;
    static constexpr unsigned kTimerMs = 100;

    DlgProjectionLine(StationSession& session, const Localizer& language,
                      SystemConnection* connection, StationDataCollector* collector,
                      ICommunicationStream* link, IStatusHandler* status);
    ~DlgProjectionLine() override;
    static platform::ui::DialogTemplate Template();
    // kIdOk after the line was stored, kIdCancel otherwise.
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }
    const ProjectionLineRun& Acquisition() const { return run_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnTimer(int id) override;
    void OnClose() override;

private:
    void Toggle(int point);
    void StartAcquisition(int point);
    // False when the instrument did not confirm the stop.
    bool StopAcquisition();
    void ShowPoint(int point);
    void ShowNumber(int id, double value, int decimals);
    void OnOk();
    void OnCancel();

    const Localizer& language_;
    ProjectionLineRun run_;
};

// Makes the system settings dialog's "Get Projection Line" open DlgProjectionLine over
// the session with the hooks' instrument objects (the session window calls this on the
// hooks it hands to DlgStationSystemSettings). The session and the language must outlive
// the hooks.
void InstallProjectionLineHook(StationSystemHooks& hooks, StationSession& session,
                               const Localizer& language);

}  // namespace tessaro
