/*
 * Lets the user view and change the stationary program's units and folder, quality values and site
 * texts, and load compass and system-test result files. The four dialogs follow one path: Template
 * lays out the controls, OnInitDialog fills them, and OnCommand hands their contents on when OK is
 * pressed. They are given references to the caller's objects and write into them, so those objects
 * must outlive the dialog. Edits stay in the controls until OK, with two exceptions: the display
 * reset takes effect at once, and cancelling the results dialog still writes both result texts.
 */
#include "stationary/ui/station_settings_windows.h"

#include <algorithm>

#include "app/app_settings.h"
#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "catalogue/setup_entry_table.h"
#include "catalogue/site_information.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "stationary/catalogue/station_entry_model.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_setup_model.h"
#include "stationary/measurement/station_settings_dialogs.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

std::string StationSettingsWindowsStr(uint32_t id) { return Localizer::LoadStringUtf8(id); }

constexpr uint32_t kStrLatLonUnitSystem = 29095;
constexpr uint32_t kStrResetDisplaySettings = 27751;

// A set-up entry's caption with its unit: "Rated Discharge (m3/s)".
std::string SetupCaption(const StationParameterCatalog& catalog, int32_t id) {
    return Utf16ToUtf8(catalog.SetupCaption(id, true));
}

// Splits at the last '/' only, so "/data/cal.txt" has its slash at index 5 and gives "cal.txt". A
// path without a slash comes back whole, and one that ends in a slash gives an empty name.
std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

using K = ui::ControlKind;

}  // namespace

// ---- Program Settings -------------------------------------------------------------------

DlgStationAppSettings::DlgStationAppSettings(StationParameterCatalog& catalog,
                                             AppSettings& settings)
    : catalog_(catalog), settings_(settings) {}
// Destroy is called here, while the object is still a complete DlgStationAppSettings. In the base
// destructor, virtual calls would no longer reach the overrides of this class. The other dialogs
// do the same.
DlgStationAppSettings::~DlgStationAppSettings() { Destroy(); }

ui::DialogTemplate DlgStationAppSettings::Template() {
    ui::DialogTemplate t;
    t.captionId = 26046;
    t.cx = 220;
    t.cy = 96;
    t.items = {
        {K::Static, 26047, 8, 10, 90, 8, "Unit System"},
        {K::ComboBox, kUnitSystem, 104, 8, 108, 12, ""},
        {K::Static, 26096, 8, 28, 90, 8, ""},
        {K::ComboBox, kLatLon, 104, 26, 108, 12, ""},
        {K::Button, kResetDisplay, 8, 46, 110, 14, "Reset Display Settings"},
        {K::GroupBox, 1115, 8, 62, 204, 10, "Compressed files folder", 0},
        {K::Edit, kFolder, 12, 62, 160, 12, "", 0},
        {K::Button, kFolderButton, 176, 62, 20, 12, "", 0},
        {K::DefButton, kOk, 96, 76, 56, 14, "OK"},
        {K::Button, kCancel, 156, 76, 56, 14, "Cancel"},
    };
    return t;
}

bool DlgStationAppSettings::OnInitDialog() {
    CenterOnParent();
    LocalizerUi::TranslateDialog(*this, 26046);
    // The order of the entries is the meaning of the choice: OK passes on only the selected index,
    // so entry 0 must stay the one for unitSystem 0. Both lists must be filled before SetCurSel
    // can select in them.
    AddItemString(kUnitSystem, StationSettingsWindowsStr(26048));
    AddItemString(kUnitSystem, StationSettingsWindowsStr(26049));
    // Entry 0 formats positions as degrees, minutes and seconds.
    for (uint32_t id : {29093u, 29094u}) AddItemString(kLatLon, Localizer::LoadStringUtf8(id));
    ApplyTabletItemHeight(*this, {kUnitSystem, kLatLon}, true);
    // The stored values are folded to two entries: 0 selects entry 0 and any other value entry 1,
    // so a unitSystem of 2 would also show as entry 1.
    SetCurSel(kUnitSystem, catalog_.unitSystem == 0 ? 0 : 1);
    SetCurSel(kLatLon, catalog_.latLonFormat == 0 ? 0 : 1);
    FocusItem(kUnitSystem);
    FocusItem(kLatLon);
    // This label has control number 26096 but shows string 29095, so it is set by hand, and after
    // TranslateDialog so that this text is the one that stays.
    SetItemText(26096, StationSettingsWindowsStr(kStrLatLonUnitSystem));
    SetItemText(kFolderButton, "...");
    SetItemText(kResetDisplay, StationSettingsWindowsStr(kStrResetDisplaySettings));
    std::string folder;
    // Without a stored folder the field keeps the empty text of the template. The cut to 260
    // counts bytes of the UTF-8 text, and OK applies the same cut before storing.
    if (settings_.GetZipFilesPath(folder)) SetItemText(kFolder, folder.substr(0, 260));
    return true;
}

bool DlgStationAppSettings::OnCommand(int id, int code) {
    switch (id) {
        case kOk:
            // The two list indexes go to the catalogue together, and the result is kept in
            // notified_, which outlasts the closing of the dialog.
            notified_ =
                ApplyStationUnitChoices(catalog_, GetCurSel(kUnitSystem), GetCurSel(kLatLon));
            settings_.SetZipFilesPath(GetItemText(kFolder).substr(0, 260));
            EndDialog(ui::kIdOk);
            return true;
        // Empties the stored "UiAdapter" node and has the catalogue load from it again, so it
        // finds no saved display values there. Notify comes last so that listeners see the
        // reloaded state. The dialog stays open, and Cancel does not bring the removed settings
        // back.
        case kResetDisplay: {
            VexLib::CollectionRef node = settings_.Root().GetNode("UiAdapter");
            node.RemoveAll();
            catalog_.LoadSettings(node);
            catalog_.Notify(1, 0);
            return true;
        }
        case kFolderButton: {
            const std::string chosen = ui::AskFolder(this, "", GetItemText(kFolder));
            // An empty answer leaves the field as it was, and this test must come first because
            // back() needs a non-empty string. The folder is given a closing slash once:
            // "/data/zip" becomes "/data/zip/", while "/data/zip/" is left alone. It reaches the
            // settings only with OK.
            if (!chosen.empty()) SetItemText(kFolder, chosen.back() == '/' ? chosen : chosen + "/");
            return true;
        }
        case kCancel:
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        default: return Dialog::OnCommand(id, code);
    }
}

// ---- Quality Settings -------------------------------------------------------------------

DlgStationQualitySettings::DlgStationQualitySettings(StationParameterCatalog& catalog,
                                                     StationSetupModel& setup, bool connected)
    : catalog_(catalog), setup_(setup), connected_(connected) {}
DlgStationQualitySettings::~DlgStationQualitySettings() { Destroy(); }

ui::DialogTemplate DlgStationQualitySettings::Template() {
    ui::DialogTemplate t;
    t.captionId = kStrEntryQualityTitle;
    t.cx = 220;
    t.cy = 84;
    t.items = {
        {K::Static, kRatedLabel, 8, 10, 120, 8, ""},
        {K::Edit, kRated, 134, 8, 78, 12, ""},
        {K::Static, kTemperatureLabel, 8, 28, 120, 8, ""},
        {K::Edit, kTemperature, 134, 26, 78, 12, ""},
        {K::Static, kQualityLabel, 8, 46, 120, 8, ""},
        {K::ComboBox, kQuality, 134, 44, 78, 12, ""},
        {K::DefButton, kOk, 96, 64, 56, 14, "OK"},
        {K::Button, kCancel, 156, 64, 56, 14, "Cancel"},
    };
    return t;
}

// The labels are made here and not in the template because they carry the unit, which depends on
// the catalogue's current unit system.
bool DlgStationQualitySettings::OnInitDialog() {
    CenterOnParent();
    LocalizerUi::TranslateDialog(*this, kStrEntryQualityTitle);
    // With an instrument connected the quality choice is hidden, not removed. It is still filled
    // and selected below, because OK reads its selection in either case.
    ShowItem(kQuality, !connected_);
    ShowItem(kQualityLabel, !connected_);
    SetItemText(kRatedLabel, SetupCaption(catalog_, kQualitySetupRated));
    SetItemText(kTemperatureLabel, SetupCaption(catalog_, kQualitySetupTemperature));
    ApplyTabletItemHeight(*this, {kQuality}, true);
    for (const std::u16string& q : catalog_.ChoiceTexts(StationChoiceList::kQuality))
        AddItemString(kQuality, Utf16ToUtf8(q));
    // OK makes the same test on unitSystem, so the numbers are saved under the unit system they
    // were shown in. The two tests must change together.
    const bool metric = catalog_.unitSystem != 0;
    const StationQualityValues v = LoadQualityValues(setup_, metric);
    const Localizer& l = catalog_.GetLocalizer();
    // The loaded values are optional, and each is tested before it is dereferenced. A missing one
    // leaves its control without a selection or text. The quality is an index into the choice
    // texts, so the list has to be filled first.
    if (v.quality) SetCurSel(kQuality, *v.quality);
    if (v.ratedDischarge)
        LocalizerUi::SetDlgItemLocalNumber(*this, kRated, *v.ratedDischarge, 2, l);
    if (v.waterTemperature)
        LocalizerUi::SetDlgItemLocalNumber(*this, kTemperature, *v.waterTemperature, 2, l);
    return true;
}

bool DlgStationQualitySettings::OnCommand(int id, int code) {
    switch (id) {
        case kOk: {
            const Localizer& l = catalog_.GetLocalizer();
            // The mask keeps the quality index to one byte: 3 stays 3, and a -1 would be passed on
            // as 255. The numbers are parsed with the same localizer that wrote them, so the
            // decimal separator matches.
            SaveQualityValues(setup_, catalog_.unitSystem != 0, GetCurSel(kQuality) & 0xFF,
                              LocalizerUi::GetDlgItemLocalNumber(*this, kRated, l),
                              LocalizerUi::GetDlgItemLocalNumber(*this, kTemperature, l));
            EndDialog(ui::kIdOk);
            return true;
        }
        case kCancel:
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        default: return Dialog::OnCommand(id, code);
    }
}

// ---- Site Information -------------------------------------------------------------------

DlgStationSiteInformation::DlgStationSiteInformation(SiteInformation& site, uint16_t version)
    : site_(site), version_(version) {}
DlgStationSiteInformation::~DlgStationSiteInformation() { Destroy(); }

ui::DialogTemplate DlgStationSiteInformation::Template() {
    ui::DialogTemplate t;
    t.captionId = 26237;
    t.cx = 300;
    t.cy = 170;
    // Rows start at 8 and take 18 units each, and the buttons follow 4 units below. Eight rows end
    // at 8 + 8 * 18 = 152, which puts the buttons at 156 to 170, exactly the fixed height cy. A
    // longer row table needs a larger cy.
    int y = 8;
    for (const StationSiteRow& row : kStationSiteRows) {
        t.items.push_back({K::Static, row.label, 8, y + 2, 120, 8, ""});
        t.items.push_back({K::Edit, row.edit, 132, y, 160, 12, ""});
        y += 18;
    }
    t.items.push_back({K::DefButton, kOk, 176, y + 4, 56, 14, "OK"});
    t.items.push_back({K::Button, kCancel, 236, y + 4, 56, 14, "Cancel"});
    return t;
}

bool DlgStationSiteInformation::OnInitDialog() {
    CenterOnParent();
    LocalizerUi::TranslateDialog(*this, 26237);
    for (const StationSiteRow& row : kStationSiteRows) {
        // The limit, label and text of a row are all asked for with the same version, as is the
        // storing on OK. A limit of 0 means that none is set on the field.
        const int32_t limit = StationSiteRowLimit(site_, row.field, version_);
        if (limit != 0) SetItemTextLimit(row.edit, limit);
        SetItemText(row.label, StationSiteRowLabel(site_, row.field, version_));
        // A new string for each row, so a field that yields nothing shows as empty and not with
        // the text of the row before.
        std::u16string text;
        site_.GetField(row.field, text, version_);
        SetItemText(row.edit, Utf16ToUtf8(text));
    }
    return true;
}

bool DlgStationSiteInformation::OnCommand(int id, int code) {
    switch (id) {
        case kOk: {
            std::vector<std::u16string> texts;
            // The texts are collected in the order of kStationSiteRows, because the store call
            // matches them to the rows by position.
            for (const StationSiteRow& row : kStationSiteRows)
                texts.push_back(Utf8ToUtf16(GetItemText(row.edit)));
            // A negative result means success; otherwise it is the index of the row whose text is
            // too long. That row is named in the message and its field emptied, and the dialog
            // stays open. The next OK collects all rows again.
            const int failed = StoreStationSiteRows(site_, texts, version_);
            if (failed >= 0) {
                const StationSiteRow& row = kStationSiteRows[size_t(failed)];
                LocalizerUi::MessageBox(this, StationSiteTooLongText(site_, row.field, version_),
                                        StationSettingsWindowsStr(26117),
                                        ui::kMbOk | ui::kMbIconWarning);
                SetItemText(row.edit, "");
                return true;
            }
            EndDialog(ui::kIdOk);
            return true;
        }
        case kCancel:
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        default: return Dialog::OnCommand(id, code);
    }
}

// ---- Load Results -----------------------------------------------------------------------

DlgStationResults::DlgStationResults(std::string& compassText, std::string& systemTestText)
    : compassText_(compassText), systemTestText_(systemTestText) {}
DlgStationResults::~DlgStationResults() { Destroy(); }

ui::DialogTemplate DlgStationResults::Template() {
    ui::DialogTemplate t;
    t.captionId = 26710;
    t.cx = 240;
    t.cy = 154;
    t.items = {
        {K::Static, kExplanation, 8, 6, 224, 30, ""},
        {K::Button, kOpenCompass, 8, 42, 150, 14, ""},
        {K::Static, kMLabel, 8, 62, 40, 8, ""},
        {K::Edit, kMScore, 50, 60, 50, 12, ""},
        {K::Static, kQLabel, 110, 62, 40, 8, ""},
        {K::Edit, kQScore, 152, 60, 50, 12, ""},
        {K::Button, kOpenSystemTest, 8, 80, 150, 14, ""},
        {K::Static, kStatus, 8, 98, 224, 30, ""},
        {K::DefButton, kOk, 116, 134, 56, 14, "OK"},
        {K::Button, kCancel, 176, 134, 56, 14, "Cancel"},
    };
    return t;
}

bool DlgStationResults::OnInitDialog() {
    CenterOnParent();
    // The scores start at "0" and their fields are disabled, so only ShowFiles changes them.
    SetItemText(kMScore, "0");
    SetItemText(kQScore, "0");
    EnableItem(kMScore, false);
    EnableItem(kQScore, false);
    SetItemText(kStatus, NotLoadedText());
    SetText(StationSettingsWindowsStr(26710));
    SetItemText(kExplanation, StationSettingsWindowsStr(kStrExplanation));
    SetItemText(kOpenCompass, StationSettingsWindowsStr(26706));
    SetItemText(kMLabel, StationSettingsWindowsStr(26708));
    SetItemText(kQLabel, StationSettingsWindowsStr(26709));
    SetItemText(kOpenSystemTest, StationSettingsWindowsStr(26707));
    SetItemText(kOk, StationSettingsWindowsStr(25001));
    SetItemText(kCancel, StationSettingsWindowsStr(25002));
    return true;
}

// Updates only the part whose file is loaded, so opening a compass file leaves the system-test
// status untouched, and the other way round.
void DlgStationResults::ShowFiles() {
    if (files_.CompassLoaded()) {
        SetItemText(kMScore, Utf16ToUtf8(Localizer::NumberText(files_.MScore(), 2)));
        SetItemInt(kQScore, files_.QScore());
    }
    if (files_.SystemTestLoaded()) SetItemText(kStatus, files_.VerdictText());
}

bool DlgStationResults::OnCommand(int id, int code) {
    switch (id) {
        case kOpenCompass:
        case kOpenSystemTest: {
            ui::OpenFileOptions options;
            options.filter = "(*.txt)|*.txt|";
            const std::vector<std::string> chosen = ui::AskOpenFileNames(this, options);
            // Cancelling the file dialog keeps what was loaded before. Of several chosen files
            // only the first is used.
            if (chosen.empty()) return true;
            if (id == kOpenCompass) {
                files_.OpenCompassCalFile(chosen.front());
                // The name is kept whether or not the file could be read; OK passes the loaded
                // flag along with it, so the result text can tell the two cases apart.
                compassName_ = FileName(chosen.front());
            } else {
                files_.OpenSystemTestFile(chosen.front());
                systemTestName_ = FileName(chosen.front());
            }
            ShowFiles();
            return true;
        }
        case kOk:
            // The scores are taken from the fields as displayed, so the result text carries the
            // same rounding, two decimals for the first score.
            compassText_ = StationCompassResultText(files_.CompassLoaded(), compassName_,
                                                    GetItemText(kMScore), GetItemText(kQScore));
            systemTestText_ = StationSystemTestResultText(files_.SystemTestLoaded(),
                                                          systemTestName_, files_.Verdict());
            EndDialog(ui::kIdOk);
            return true;
        case kCancel:
        case ui::kIdCancel:
            // Cancel overwrites both of the caller's strings with the not-loaded text, even when
            // files were opened here or the strings held earlier results.
            compassText_ = NotLoadedText();
            systemTestText_ = NotLoadedText();
            EndDialog(ui::kIdCancel);
            return true;
        default: return Dialog::OnCommand(id, code);
    }
}

}  // namespace tessaro
