/*
 * Fills a modal dialog from an AppSettingsModel and hands the edited values back to it.
 * OnInitDialog loads the localized texts, then puts model_.Initial() into the controls; from there
 * the controls hold the edits until OnOk reads them into one AppSettingsChoice for model_.Apply.
 * Cancel ends the dialog without calling Apply. The display reset is the exception, as it goes to
 * the model directly from its button.
 */
#include "dialogs/ui/dlg_app_settings.h"

#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

namespace tessaro {

namespace ui = platform::ui;

DlgAppSettings::DlgAppSettings(AppSettings& settings, ParameterCatalog& catalog)
    : model_(catalog, settings) {}

// Destroy() is called here, while model_ and the other members still exist.
DlgAppSettings::~DlgAppSettings() { Destroy(); }

ui::DialogTemplate DlgAppSettings::Template() {
    ui::DialogTemplate t;
    t.captionId = kCaption;
    t.cx = 250;
    t.cy = 113;
    // A style of zero leaves out the visible flag. The folder controls still exist, so
    // OnInitDialog can fill the folder and OnOk can read it back.
    constexpr uint32_t kHidden = 0;
    t.items = {
        {ui::ControlKind::Static, kUnitLabel, 4, 6, 128, 8, "Unit System"},
        {ui::ControlKind::ComboBox, kUnitSystem, 136, 4, 110, 12, ""},
        {ui::ControlKind::Static, kExportLabel, 4, 21, 128, 8, "Automatic Matlab Export"},
        {ui::ControlKind::CheckBox, kAutomaticExport, 136, 21, 12, 10, ""},
        {ui::ControlKind::Static, kBaudLabel, 4, 36, 128, 8, ""},
        {ui::ControlKind::CheckBox, kFasterBaud, 136, 35, 12, 10, ""},
        {ui::ControlKind::Static, kLatLonLabel, 4, 51, 128, 8, ""},
        {ui::ControlKind::ComboBox, kLatLon, 136, 49, 110, 12, ""},
        {ui::ControlKind::GroupBox, kFolderGroup, 1, 66, 244, 26, "Compressed files folder",
         kHidden},
        {ui::ControlKind::Edit, kFolder, 7, 70, 206, 12, "", kHidden},
        {ui::ControlKind::Button, kFolderButton, 217, 71, 20, 12, "...", kHidden},
        {ui::ControlKind::Button, kResetDisplay, 70, 80, 110, 14, "Reset Display Settings",
         kHidden},
        {ui::ControlKind::DefButton, kOk, 75, 96, 50, 14, "OK"},
        {ui::ControlKind::Button, kCancel, 135, 96, 50, 14, "Cancel"},
    };
    return t;
}

bool DlgAppSettings::OnInitDialog() {
    CenterOnParent();
    LocalizerUi::TranslateDialog(*this, kCaption);
    // These texts are set after TranslateDialog, which writes to the dialog's controls as well;
    // the "..." of the folder button is put back further down for the same reason.
    SetItemText(kBaudLabel, Localizer::LoadStringUtf8(kStringBaudLabel));
    SetItemText(kLatLonLabel, Localizer::LoadStringUtf8(kStringLatLonLabel));
    SetItemText(kFolderGroup, Localizer::LoadStringUtf8(kStringFolderGroup));
    // The order of the strings gives each row its meaning: row 0 is stored as unitSystem 0 and row
    // 1 as 1. The rows must exist before SetCurSel picks one.
    for (uint32_t id : {26048u, 26049u}) AddItemString(kUnitSystem, Localizer::LoadStringUtf8(id));
    for (uint32_t id : {29093u, 29094u}) AddItemString(kLatLon, Localizer::LoadStringUtf8(id));
    ApplyTabletItemHeight(*this, {kUnitSystem, kLatLon}, true);
    const AppSettingsChoice c = model_.Initial();
    SetCurSel(kUnitSystem, c.unitSystem);
    SetCurSel(kLatLon, c.latLonFormat);
    CheckItem(kAutomaticExport, c.automaticMatlabExport);
    CheckItem(kFasterBaud, c.fasterBaudRate);
    SetItemText(kFolderButton, "...");
    SetItemText(kResetDisplay, Localizer::LoadStringUtf8(kStringResetDisplay));
    SetItemText(kFolder, c.zipFolder);
    return true;
}

void DlgAppSettings::OnOk() {
    AppSettingsChoice c;
    // The two lists fall back differently. A selection of -1 gives unit system 1, since it is not
    // 0, but latitude/longitude format 0, since it is not 1.
    c.unitSystem = GetCurSel(kUnitSystem) == 0 ? 0 : 1;
    c.latLonFormat = GetCurSel(kLatLon) == 1 ? 1 : 0;
    c.automaticMatlabExport = IsItemChecked(kAutomaticExport);
    c.fasterBaudRate = IsItemChecked(kFasterBaud);
    c.zipFolder = GetItemText(kFolder);
    if (model_.Apply(c).remindReset)
        LocalizerUi::MessageBoxFromStrings(this, kStringResetReminder, kStringInformation,
                                           ui::kMbOk);
    EndDialog(ui::kIdOk);
}

bool DlgAppSettings::OnCommand(int id, int code) {
    switch (id) {
        case kOk: OnOk(); return true;
        case kCancel:
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        case kFolderButton: {
            const std::string folder =
                ui::AskFolder(this, "Compressed files folder", GetItemText(kFolder));
            // An empty answer leaves the old folder in place. The stored form ends in a slash, so
            // "/data/zip" becomes "/data/zip/" and "/data/zip/" stays as it is.
            if (!folder.empty()) SetItemText(kFolder, folder.back() == '/' ? folder : folder + "/");
            return true;
        }
        case kResetDisplay: model_.ResetDisplaySettings(); return true;
        default: return Dialog::OnCommand(id, code);
    }
}

}  // namespace tessaro
