/*
 * Carries the program settings between the catalogue, the settings store and a plain choice
 * structure. Initial fills the structure, Apply writes back what differs and notifies listeners,
 * and ResetDisplaySettings empties the stored node before the catalogue reloads from it.
 */
#include "dialogs/app_settings_model.h"

#include "app/app_settings.h"
#include "catalogue/parameter_catalog.h"

namespace tessaro {

AppSettingsModel::AppSettingsModel(ParameterCatalog& catalog, AppSettings& settings)
    : catalog_(catalog), settings_(settings) {}

AppSettingsChoice AppSettingsModel::Initial() const {
    AppSettingsChoice c;
    c.unitSystem = catalog_.unitSystem == kUnitsEnglish ? kUnitsEnglish : kUnitsMetric;
    // A stored 5 is shown as 1; Apply then finds 5 and 1 different, writes 1 and counts a change.
    c.latLonFormat = catalog_.latLonFormat == 0 ? 0 : 1;
    c.automaticMatlabExport = catalog_.automaticMatlabExport != 0;
    c.fasterBaudRate = catalog_.fasterBaudRate != 0;
    settings_.GetZipFilesPath(c.zipFolder);
    return c;
}

AppSettingsApplied AppSettingsModel::Apply(const AppSettingsChoice& choice) {
    AppSettingsApplied applied;
    // The member is set before the notification, so a listener reads the new value, while settings
    // further down still hold their old ones.
    const auto store = [&](int32_t& member, int32_t value) {
        if (member == value) return false;
        member = value;
        catalog_.Notify(kUiDisplayChanged, 0);
        ++applied.notified;
        return true;
    };
    store(catalog_.unitSystem, choice.unitSystem);
    store(catalog_.latLonFormat, choice.latLonFormat);
    store(catalog_.automaticMatlabExport, choice.automaticMatlabExport ? 1 : 0);
    applied.remindReset = store(catalog_.fasterBaudRate, choice.fasterBaudRate ? 1 : 0);
    settings_.SetZipFilesPath(choice.zipFolder);
    return applied;
}

void AppSettingsModel::ResetDisplaySettings() {
    VexLib::CollectionRef node = settings_.Root().GetNode("UiAdapter");
    node.RemoveAll();
    catalog_.LoadSettings(node);
    catalog_.Notify(kUiDisplayChanged, 0);
}

}  // namespace tessaro
