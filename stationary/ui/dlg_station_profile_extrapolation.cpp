/*
 * Lets the operator edit the top and bottom extrapolation and the discarded end of the profile in
 * a station setup owned by the caller. The setup is loaded into a form and from there into the
 * controls; each change of a list selection reads the controls back and works out anew which boxes
 * are shown and enabled. Only OK writes the form to the setup, so Cancel leaves it as it was. The
 * open-water flag goes into loading, view and saving alike, and has to be the same in all three.
 */
#include "stationary/ui/dlg_station_profile_extrapolation.h"

#include <algorithm>

#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kDlgStationProfileExtrapolationStrCaption = 26074;  // "Profile Extrapolation"
constexpr uint32_t kDlgStationProfileExtrapolationStrApplyToAll = 26071;
constexpr uint32_t kStrCellUnit = 26359;  // "cell(s)"
// Shown as it stands in every language, unlike the texts loaded by id.
constexpr char kNotAvailable[] = "N/A";

std::string DlgStationProfileExtrapolationStr(uint32_t id) { return Localizer::LoadStringUtf8(id); }

}  // namespace

// The working setup is held by reference and must outlive the dialog, since OK writes straight
// into it.
DlgStationProfileExtrapolation::DlgStationProfileExtrapolation(StationParameterCatalog& catalog,
                                                               StationSetup& working,
                                                               bool openWater, bool applyAll,
                                                               bool connected)
    : catalog_(catalog), working_(working), openWater_(openWater), applyAll_(applyAll),
      connected_(connected) {}

DlgStationProfileExtrapolation::~DlgStationProfileExtrapolation() { Destroy(); }

ui::DialogTemplate DlgStationProfileExtrapolation::Template() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.captionId = kDlgStationProfileExtrapolationStrCaption;
    t.cx = 250;
    t.cy = 196;
    // The group boxes and labels keep the ids of the moving-boat dialog's resource
    // (top from 26355, bottom from 26360).
    int labelId = 0;
    // Adds one group box with its controls. The box and its three labels take consecutive ids from
    // firstLabel, so the top group uses 26355 to 26358; OnInitDialog translates exactly these ids,
    // and a label added in between would shift the later ones. The count, percentage and N/A
    // controls share one place at x 176, because Refresh shows just one of them at a time.
    const auto group = [&](int firstLabel, int y, const char* title, int method, int cells,
                           int exponent, int count, int percentage, int na, int unit) {
        labelId = firstLabel;
        t.items.push_back({K::GroupBox, labelId++, 6, y, 238, 62, title});
        t.items.push_back({K::Static, labelId++, 14, y + 14, 60, 8, "Method"});
        t.items.push_back({K::ComboBox, method, 80, y + 12, 90, 12, ""});
        t.items.push_back({K::Static, labelId++, 176, y + 14, 26, 8, "Coeff"});
        t.items.push_back({K::Edit, exponent, 204, y + 12, 34, 12, ""});
        t.items.push_back({K::Static, labelId++, 14, y + 32, 60, 8, "Cells to use"});
        t.items.push_back({K::ComboBox, cells, 80, y + 30, 90, 12, ""});
        t.items.push_back({K::Edit, count, 176, y + 30, 30, 12, ""});
        t.items.push_back({K::Edit, percentage, 176, y + 30, 30, 12, ""});
        t.items.push_back({K::Static, na, 176, y + 32, 30, 8, ""});
        t.items.push_back({K::Static, unit, 210, y + 32, 30, 8, ""});
    };
    group(26355, 6, "Top Extrapolation", kTopMethod, kTopCells, kTopExponent, kTopCellCount,
          kTopPercentage, kTopNotAvailable, kTopUnit);
    // The top group starts at 6 and is 62 high, so it ends at 68; this one starts 4 units below,
    // at 72, and ends at 134, ahead of the range box at 138.
    group(26360, 72, "Bottom Extrapolation", kBottomMethod, kBottomCells, kBottomExponent,
          kBottomCellCount, kBottomPercentage, kBottomNotAvailable, kBottomUnit);
    t.items.push_back({K::GroupBox, 26365, 6, 138, 238, 30, "Profile Range"});
    t.items.push_back({K::Static, 26366, 14, 152, 60, 8, "Discard last"});
    // Both discard boxes lie in the same place; Refresh shows or hides each according to the view.
    t.items.push_back({K::Edit, kDiscardCells, 80, 150, 30, 12, ""});
    t.items.push_back({K::Edit, kDiscardPercent, 80, 150, 30, 12, ""});
    t.items.push_back({K::ComboBox, kDiscard, 116, 150, 80, 12, ""});
    t.items.push_back({K::CheckBox, kApplyAll, 6, 176, 120, 12, ""});
    t.items.push_back({K::DefButton, kOk, 130, 176, 54, 14, "OK"});
    t.items.push_back({K::Button, kCancel, 190, 176, 54, 14, "Cancel"});
    return t;
}

bool DlgStationProfileExtrapolation::OnInitDialog() {
    CenterOnParent();
    // The buttons, group boxes and labels take the texts of their own ids.
    for (int id :
         {kOk, kCancel, 26355, 26356, 26357, 26358, 26360, 26361, 26362, 26363, 26365, 26366})
        LocalizerUi::TranslateControl(*this, id);
    const auto& fits = catalog_.ChoiceTexts(StationChoiceList::kExtrapolationFit);
    // The form stores methods as list positions, so the order of the entries matters. With two
    // fits from the catalogue they take positions 0 and 1, and the entry that depends on open
    // water takes position 2.
    for (size_t i = 0; i < fits.size() && i < 2; ++i)
        AddItemString(kTopMethod, Utf16ToUtf8(fits[i]));
    AddItemString(kTopMethod,
                  DlgStationProfileExtrapolationStr(openWater_ ? kStrThreePointSlope : kStrNoSlip));
    // The bottom list leaves out the first fit, so its positions differ from the top's: with two
    // fits, the second fit is 0 here but 1 in the top list, and no slip is 1.
    if (fits.size() > 1) AddItemString(kBottomMethod, Utf16ToUtf8(fits[1]));
    AddItemString(kBottomMethod, DlgStationProfileExtrapolationStr(kStrNoSlip));
    for (const std::u16string& c : catalog_.ChoiceTexts(StationChoiceList::kExtrapolationCells)) {
        AddItemString(kTopCells, Utf16ToUtf8(c));
        AddItemString(kBottomCells, Utf16ToUtf8(c));
    }
    for (const std::u16string& d : catalog_.ChoiceTexts(StationChoiceList::kDiscardType))
        AddItemString(kDiscard, Utf16ToUtf8(d));
    ApplyTabletItemHeight(*this, {kTopMethod, kBottomMethod, kTopCells, kBottomCells, kDiscard},
                          true);
    // Loaded after the lists are filled, because a selection can only be set on entries that
    // exist.
    const StationExtrapolationForm f = LoadStationExtrapolation(working_, openWater_);
    const Localizer& l = catalog_.GetLocalizer();
    SetCurSel(kTopMethod, f.topMethod);
    SetCurSel(kTopCells, f.topCells);
    // Read parses these texts with the same catalogue localizer that writes them here, so both
    // sides agree on the number format.
    SetItemText(kTopExponent, Utf16ToUtf8(l.LocalNumberText(f.topExponent, 4)));
    SetItemInt(kTopCellCount, f.topCellCount);
    SetItemInt(kTopPercentage, f.topPercentage);
    SetCurSel(kBottomMethod, f.bottomMethod);
    SetCurSel(kBottomCells, f.bottomCells);
    SetItemText(kBottomExponent, Utf16ToUtf8(l.LocalNumberText(f.bottomExponent, 4)));
    SetItemInt(kBottomCellCount, f.bottomCellCount);
    SetItemInt(kBottomPercentage, f.bottomPercentage);
    SetCurSel(kDiscard, f.discard);
    SetItemInt(kDiscardCells, f.discardCells);
    SetItemText(kDiscardPercent, Utf16ToUtf8(l.LocalNumberText(f.discardPercent, 1)));
    // The operator can't choose the cells directly: after loading, Refresh sets both selections
    // from the view.
    EnableItem(kTopCells, false);
    EnableItem(kBottomCells, false);
    // Must follow the filling of the fields, as Refresh works from what Read finds in the
    // controls.
    Refresh();
    SetItemText(kApplyAll,
                DlgStationProfileExtrapolationStr(kDlgStationProfileExtrapolationStrApplyToAll));
    // The box is hidden while connected but still gets its check mark, so OK then reads back the
    // value the caller passed in.
    ShowItem(kApplyAll, !connected_);
    CheckItem(kApplyAll, applyAll_);
    return true;
}

// Collects the controls into a form, hidden ones included: cell count and percentage are both read
// whichever is on show, and so are both discard values.
StationExtrapolationForm DlgStationProfileExtrapolation::Read() const {
    const Localizer& l = catalog_.GetLocalizer();
    StationExtrapolationForm f;
    f.topMethod = GetCurSel(kTopMethod);
    f.topCells = GetCurSel(kTopCells);
    f.topExponent = l.ReadLocalNumber(Utf8ToUtf16(GetItemText(kTopExponent)));
    f.topCellCount = int32_t(GetItemInt(kTopCellCount));
    f.topPercentage = int32_t(GetItemInt(kTopPercentage));
    f.bottomMethod = GetCurSel(kBottomMethod);
    f.bottomCells = GetCurSel(kBottomCells);
    f.bottomExponent = l.ReadLocalNumber(Utf8ToUtf16(GetItemText(kBottomExponent)));
    f.bottomCellCount = int32_t(GetItemInt(kBottomCellCount));
    f.bottomPercentage = int32_t(GetItemInt(kBottomPercentage));
    f.discard = GetCurSel(kDiscard);
    f.discardCells = int32_t(GetItemInt(kDiscardCells));
    f.discardPercent = l.ReadLocalNumber(Utf8ToUtf16(GetItemText(kDiscardPercent)));
    return f;
}

// Brings the controls in line with the current selections. The view is computed from a fresh Read,
// so no separate state has to be kept in step.
void DlgStationProfileExtrapolation::Refresh() {
    const StationExtrapolationView v = ViewOf(Read(), openWater_);
    SetCurSel(kTopCells, v.topCells);
    SetCurSel(kBottomCells, v.bottomCells);
    EnableItem(kTopExponent, v.topExponent);
    EnableItem(kBottomExponent, v.bottomExponent);
    EnableItem(kTopCellCount, v.topCellCount);
    EnableItem(kBottomCellCount, v.bottomCellCount);
    // The unit label stays visible in every case and reads "cell(s)" even beside N/A.
    SetItemText(kTopUnit,
                v.topPercentShown ? "%" : DlgStationProfileExtrapolationStr(kStrCellUnit));
    SetItemText(kBottomUnit,
                v.bottomPercentShown ? "%" : DlgStationProfileExtrapolationStr(kStrCellUnit));
    SetItemText(kTopNotAvailable, kNotAvailable);
    SetItemText(kBottomNotAvailable, kNotAvailable);
    // The three conditions exclude each other, so exactly one control shows. The percentage wins:
    // with both topPercentShown and topNotAvailable set, only the percentage box appears.
    ShowItem(kTopPercentage, v.topPercentShown);
    ShowItem(kTopCellCount, !v.topPercentShown && !v.topNotAvailable);
    ShowItem(kTopNotAvailable, !v.topPercentShown && v.topNotAvailable);
    ShowItem(kBottomPercentage, v.bottomPercentShown);
    ShowItem(kBottomCellCount, !v.bottomPercentShown && !v.bottomNotAvailable);
    ShowItem(kBottomNotAvailable, !v.bottomPercentShown && v.bottomNotAvailable);
    ShowItem(kDiscardCells, v.discardCellsShown);
    ShowItem(kDiscardPercent, v.discardPercentShown);
}

bool DlgStationProfileExtrapolation::OnCommand(int id, int code) {
    switch (id) {
        case kOk:
            // Reads the controls once more, because typing in an edit box does not trigger a
            // Refresh and the form is not kept between calls.
            SaveStationExtrapolation(Read(), openWater_, working_);
            // Taken over only on OK; after Cancel it keeps the value given to the constructor.
            applyAll_ = IsItemChecked(kApplyAll);
            EndDialog(ui::kIdOk);
            return true;
        case kCancel:
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        default:
            // Any list may change what is shown, so the id is not checked; other notifications go
            // to the base class.
            if (code == ui::kCbnSelChange) {
                Refresh();
                return true;
            }
            return Dialog::OnCommand(id, code);
    }
}

}  // namespace tessaro
