// The stationary program's four small settings dialogs: "Program Settings" (unit system
// and latitude/longitude format, "Reset Display Settings" visible, no MATLAB export or
// baud rate boxes), "Quality Settings" (rated discharge, water temperature and, when not
// connected, the measurement quality), "Site Information" (eight rows with the gauge
// height, each edit box limited to its field's length) and "Load Results" (the compass
// calibration and system test files, whose texts go to the session). What they read and
// store is stationary/measurement/station_settings_dialogs.h's. User-interface thread only; every
// object handed in is borrowed.
#pragma once

#include <string>

#include "dialogs/results_files.h"
#include "platform/ui/window.h"

namespace tessaro {

class AppSettings;
class SiteInformation;
class StationParameterCatalog;
class StationSetupModel;

class DlgStationAppSettings : public platform::ui::Dialog {
public:
    static constexpr int kUnitSystem = 1063, kLatLon = 1064, kResetDisplay = 1132;
    static constexpr int kFolder = 1306, kFolderButton = 1114;
    static constexpr int kOk = 25001, kCancel = 25002;
    DlgStationAppSettings(StationParameterCatalog& catalog, AppSettings& settings);
    ~DlgStationAppSettings() override;
    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }
    int Notified() const { return notified_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    StationParameterCatalog& catalog_;
    AppSettings& settings_;
    int notified_ = 0;
};

class DlgStationQualitySettings : public platform::ui::Dialog {
public:
    static constexpr int kRatedLabel = 1079, kRated = 1080, kTemperatureLabel = 1083;
    static constexpr int kTemperature = 1082, kQualityLabel = 26189, kQuality = 1081;
    static constexpr int kOk = 25001, kCancel = 25002;
    DlgStationQualitySettings(StationParameterCatalog& catalog, StationSetupModel& setup,
                              bool connected);
    ~DlgStationQualitySettings() override;
    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    StationParameterCatalog& catalog_;
    StationSetupModel& setup_;
    bool connected_;
};

class DlgStationSiteInformation : public platform::ui::Dialog {
public:
    static constexpr int kOk = 25001, kCancel = 25002;
    DlgStationSiteInformation(SiteInformation& site, uint16_t version);
    ~DlgStationSiteInformation() override;
    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    SiteInformation& site_;
    uint16_t version_;
};

class DlgStationResults : public platform::ui::Dialog {
public:
    static constexpr int kOpenCompass = 1114, kMScore = 1167, kQScore = 1168;
    static constexpr int kMLabel = 1171, kQLabel = 1172, kOpenSystemTest = 1115;
    static constexpr int kStatus = 1170, kOk = 25001, kCancel = 25002;
    // Why the dialog asks: the measurement's file holds neither result.
    static constexpr int kExplanation = 1173;
    static constexpr uint32_t kStrExplanation = 27501;
    // compassText, systemTestText: the session's two result texts.
    DlgStationResults(std::string& compassText, std::string& systemTestText);
    ~DlgStationResults() override;
    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }
    ResultsFiles& Files() { return files_; }
    // After a file was opened through Files(): shows its scores or result.
    void ShowFiles();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    std::string& compassText_;
    std::string& systemTestText_;
    ResultsFiles files_;
    std::string compassName_, systemTestName_;
};

}  // namespace tessaro
