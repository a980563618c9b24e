// What the "Program Settings" dialog edits: the catalogue's unit system, latitude and
// longitude format, automatic MATLAB export and faster serial baud rate (kept with the
// catalogue's "UiAdapter" settings node), and the folder for compressed measurements
// (the settings value "ZipFilesPath").
//
// OK stores each changed value in this order and tells the catalogue's listeners at
// once (code 1 per change); the folder is stored as the field holds it. Window-free;
// user-interface thread only; catalogue and settings are borrowed.
#pragma once

#include <cstdint>
#include <string>

namespace tessaro {

class AppSettings;
class ParameterCatalog;

// The choices as the dialog's controls hold them.
struct AppSettingsChoice {
    int32_t unitSystem = 1;  // 0 English, 1 Metric
    int32_t latLonFormat =
        0;  // 0 degrees, minutes and seconds (the list calls it "Decimal Minutes"), 1 decimal degrees
    bool automaticMatlabExport = false;
    bool fasterBaudRate = false;
    std::string zipFolder;
};

struct AppSettingsApplied {
    int notified = 0;          // listener notifications sent
    bool remindReset = false;  // the faster baud rate changed: string 29096 is shown
};

class AppSettingsModel {
public:
    AppSettingsModel(ParameterCatalog& catalog, AppSettings& settings);

    // The catalogue's values and the folder (empty when none is known).
    AppSettingsChoice Initial() const;
    AppSettingsApplied Apply(const AppSettingsChoice& choice);
    // "Reset Display Settings": the "UiAdapter" node emptied, the catalogue's defaults
    // loaded from it, code 1.
    void ResetDisplaySettings();

private:
    ParameterCatalog& catalog_;
    AppSettings& settings_;
};

}  // namespace tessaro
