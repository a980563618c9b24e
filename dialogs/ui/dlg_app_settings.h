// DlgAppSettings: the modal "Program Settings" dialog of the main frame: the unit
// system, the latitude/longitude format, the automatic MATLAB export and the faster
// serial baud rate, with the compressed-files folder and "Reset Display Settings"
// present but not shown. What OK stores and tells is the AppSettingsModel's
// (dialogs/app_settings_model.h). User-interface thread only.
#pragma once

#include "dialogs/app_settings_model.h"
#include "platform/ui/window.h"

namespace tessaro {

class AppSettings;
class ParameterCatalog;

class DlgAppSettings : public platform::ui::Dialog {
public:
    static constexpr uint32_t kCaption = 26046;
    static constexpr int kUnitLabel = 26047;
    static constexpr int kExportLabel = 26053;
    static constexpr int kBaudLabel = 26054;
    static constexpr int kLatLonLabel = 26096;
    static constexpr int kUnitSystem = 1063;
    static constexpr int kLatLon = 1064;
    static constexpr int kAutomaticExport = 1324;
    static constexpr int kFasterBaud = 1325;
    static constexpr int kResetDisplay = 1132;
    static constexpr int kFolderButton = 1114;
    static constexpr int kFolderGroup = 1115;
    static constexpr int kFolder = 1312;
    static constexpr int kOk = 25001;
    static constexpr int kCancel = 25002;
    static constexpr uint32_t kStringBaudLabel = 29092;
    static constexpr uint32_t kStringLatLonLabel = 29095;
    static constexpr uint32_t kStringResetDisplay = 27751;
    static constexpr uint32_t kStringFolderGroup = 27761;
    static constexpr uint32_t kStringResetReminder = 29096;
    static constexpr uint32_t kStringInformation = 29097;

    DlgAppSettings(AppSettings& settings, ParameterCatalog& catalog);
    ~DlgAppSettings() override;

    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void OnOk();

    AppSettingsModel model_;
};

}  // namespace tessaro
