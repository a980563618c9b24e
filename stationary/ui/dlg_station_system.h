// The stationary program's measurement set-up dialogs:
//
// DlgTaglineAzimuth (dialog 399, "Get Tagline Azimuth") measures the tagline azimuth
// from the instrument's heading: Start connects and starts sampling, a 100 ms timer
// (1120) takes each sample into the mean, Stop (or Close) stops sampling. It always ends
// with kIdCancel; Azimuth() is the last azimuth (0 without a sample). The measuring is
// TaglineAzimuthRun's (stationary/measurement/tagline_azimuth.h).
//
// DlgStationSystemSettings (dialog 303, "System Settings") edits the stationary set-up:
// transducer depth, tagline azimuth (its Get button runs DlgTaglineAzimuth), salinity,
// references, discharge method, the PC-method option, user temperature and fixed sound
// speed, and the radio transmit power, which is set through the hook only after the
// values were stored. What it shows, checks and stores is
// StationSystemSettingsModel's (stationary/measurement/station_system_settings.h).
//
// User-interface thread only; everything handed in is borrowed.
#pragma once

#include <functional>

#include "base/ui/draw_help.h"
#include "platform/ui/window.h"
#include "stationary/measurement/station_system_settings.h"
#include "stationary/measurement/tagline_azimuth.h"

namespace tessaro {

class DlgTaglineAzimuth : public platform::ui::Dialog {
public:
    static constexpr int kStartStop = 1044;
    static constexpr int kClose = 25008;
    static constexpr int kResults = 1139;
    static constexpr int kPicture = 1413;
    static constexpr int kTimer = 1120;

    DlgTaglineAzimuth(SystemConnection* connection, StationDataCollector* collector,
                      ICommunicationStream* link, IStatusHandler* status);
    ~DlgTaglineAzimuth() override;
    static platform::ui::DialogTemplate Template();
    // Shows the dialog; the azimuth in degrees whatever the dialog's result.
    double Run(platform::ui::Window* owner);
    double Azimuth() const { return run_.Azimuth(); }
    const TaglineAzimuthRun& Measuring() const { return run_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnTimer(int id) override;

private:
    void StartStop();
    void Close();

    TaglineAzimuthRun run_;
    std::unique_ptr<platform::ui::Window> picture_;
};

// What the system settings dialog needs of the session window.
struct StationSystemHooks {
    // The instrument objects the tagline azimuth dialog uses (all null without one).
    SystemConnection* connection = nullptr;
    StationDataCollector* collector = nullptr;
    ICommunicationStream* link = nullptr;
    IStatusHandler* status = nullptr;
    // Runs the projection-line dialog; unset: the button says it is not available.
    std::function<void(platform::ui::Window* owner)> projectionLine;
    // Sets the radio transmit power (22, 19 or 10) through the session.
    std::function<void(int power)> setTransmitPower;
};

class DlgStationSystemSettings : public platform::ui::Dialog {
public:
    static constexpr int kOk = 25001, kCancel = 25002;

    DlgStationSystemSettings(StationParameterCatalog& catalog, StationSession& session,
                             StationSystemContext context, StationSystemHooks hooks);
    ~DlgStationSystemSettings() override;
    static platform::ui::DialogTemplate Template();
    // kIdOk after the values were stored, kIdCancel after Cancel.
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }
    double LastAzimuth() const { return lastAzimuth_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    StationSystemFields ReadFields() const;
    double Number(int id) const;
    void SetNumber(int id, double value, int decimals);
    void OnTemperatureCheck();
    void OnSpeedCheck();
    void OnOk();

    StationParameterCatalog& catalog_;
    StationSession& session_;
    StationSystemSettingsModel model_;
    StationSystemHooks hooks_;
    DrawHelp::EditBoxUsgsHack depthEdit_;
    bool depthAttached_ = false;
    double lastAzimuth_ = 0;
};

}  // namespace tessaro
