/*
 * Edits one station entry, keeps its dependent fields in step and hands the result to model_ for
 * acceptance. Values go from model_.InitialForm() through FillFields into the controls and come
 * back through ReadForm for the distance and for Accept. User edits arrive in OnCommand, where
 * writing_, ready_ and browsing_ keep the dialog's own writes and the display of earlier stations
 * from being taken for input. In a connected session a timer keeps the GPS option, the location
 * and the distance in line with the newest records. Browse borrows the same controls to show
 * earlier stations, then refills them for the edited one.
 */
#include "stationary/ui/dlg_station_entry.h"

#include <algorithm>
#include <cmath>

#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/time_base.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/message_box.h"
#include "stationary/catalogue/station_model.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/processing/station_blocks.h"
#include "stationary/ui/dlg_station_profile_extrapolation.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kDlgStationEntryStrSurfaceNames = 26615;  // "Open Water", "Ice", "Ice + Slush"
constexpr uint32_t kDlgStationEntryStrApplyToAll = 26071;
constexpr int32_t kIdScreening = 10117;
constexpr int32_t kIdSurface = 10107;
constexpr int32_t kIdCoordinates = 10147;  // "EnableCompass"
constexpr int32_t kIdObservation = 10146;
constexpr int32_t kIdIsland = 10148;
constexpr int32_t kIdGpsQuality = 10116;
constexpr int32_t kDlgStationEntrySetupDischargeMethod = 20032;
constexpr uint32_t kStationEntryMarkerWarning = 27068;  // "Warning"

std::string DlgStationEntryStr(uint32_t id) { return Localizer::LoadStringUtf8(id); }

// Lets model_.Accept warn and ask without dealing with windows. It holds only a reference to the
// owner, so it must not outlive the dialog; OnOk creates it for a single call.
class BoxPrompts : public StationEntryPrompts {
public:
    explicit BoxPrompts(ui::Window& owner) : owner_(owner) {}
    void Tell(uint32_t text, uint32_t caption) override {
        LocalizerUi::MessageBoxFromStrings(&owner_, text, caption, ui::kMbOk | ui::kMbIconWarning);
    }
    bool Ask(uint32_t text, uint32_t caption) override {
        return LocalizerUi::MessageBoxFromStrings(&owner_, text, caption,
                                                  ui::kMbYesNo | ui::kMbIconWarning) == ui::kIdYes;
    }

private:
    ui::Window& owner_;
};

// Carries the time down to whole seconds; the fraction of a second is not passed on to the
// control.
ui::DateTime ToDateTime(int64_t t) {
    CalendarTime c{};
    TimeToCalendar(t, &c);
    ui::DateTime d;
    d.year = c.year;
    d.month = c.month;
    d.day = c.day;
    d.hour = c.hour;
    d.minute = c.minute;
    d.second = c.second;
    return d;
}

// The last argument is in microseconds, so 250 milliseconds are passed as 250000.
int64_t FromDateTime(const ui::DateTime& d) {
    return CalendarToTime(d.year, d.month, d.day, d.hour, d.minute, d.second,
                          int64_t(d.millisecond) * 1000);
}

}  // namespace

// mode_ keeps the kind the dialog was opened with, while model_.Kind() can change when the island
// box is ticked. Code that must follow the change asks model_.
DlgStationEntry::DlgStationEntry(StationParameterCatalog& catalog, StationModel& model,
                                 StationRecord& record, int index, int kind,
                                 StationEntryContext& context)
    : catalog_(catalog), stations_(model), record_(record), context_(context), mode_(kind),
      model_(catalog, model, record, index, kind, context) {}

// The picture goes first, while the window it sits on still exists.
DlgStationEntry::~DlgStationEntry() {
    picture_.Destroy();
    Destroy();
}

ui::DialogTemplate DlgStationEntry::Template() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.cx = 420;
    t.cy = 340;
    const int lx = 6, lw = 150, ex = 160, ew = 60, ax = 226;
    // y is the top of the current row and moves on by 16 for each: the edge list is at 6, the
    // location at 22, the distance at 38.
    int y = 6;
    // Adds a label, an edit box and, when applyAll is not 0, a check box, then moves y to the next
    // row.
    const auto row = [&](int label, int edit, int applyAll) {
        t.items.push_back({K::Static, label, lx, y + 2, lw, 8, ""});
        t.items.push_back({K::Edit, edit, ex, y, ew, 12, ""});
        if (applyAll) t.items.push_back({K::CheckBox, applyAll, ax, y, 60, 12, ""});
        y += 16;
    };
    t.items.push_back({K::Static, kEdgeLabel, lx, y + 2, lw, 8, ""});
    t.items.push_back({K::ComboBox, kEdge, ex, y, ew + 40, 12, ""});
    y += 16;
    const auto& rows = kStationEntryRows;
    row(rows[kRowLocation].label, rows[kRowLocation].edit, 0);
    // row() has already moved y on, so y - 16 puts this box beside the location.
    t.items.push_back({K::CheckBox, kUseGps, ax, y - 16, 60, 12, ""});
    row(kDistanceLabel, kDistance, 0);
    t.items.push_back({K::Static, kSurfaceLabel, lx, y + 2, lw, 8, ""});
    t.items.push_back({K::ComboBox, kSurface, ex, y, ew + 20, 12, ""});
    y += 16;
    for (int r : {kRowIceThickness, kRowIceBottom, kRowSlushBottom, kRowTransducerDepth})
        row(rows[size_t(r)].label, rows[size_t(r)].edit, rows[size_t(r)].applyAll);
    row(kBelowIceLabel, kBelowIce, 0);
    for (int r : {kRowUserDepth, kRowScreening, kRowAveragingTime, kRowCorrection, kRowGaugeHeight,
                  kRowAuxGaugeHeight})
        row(rows[size_t(r)].label, rows[size_t(r)].edit, rows[size_t(r)].applyAll);
    t.items.push_back({K::Static, kTimeLabel, lx, y + 2, lw, 8, ""});
    t.items.push_back({K::DateTime, kTime, ex, y, ew + 40, 12, ""});
    y += 16;
    t.items.push_back({K::Static, kCoordinatesLabel, lx, y + 2, lw, 8, ""});
    t.items.push_back({K::ComboBox, kCoordinates, ex, y, ew, 12, ""});
    t.items.push_back({K::CheckBox, kCoordinatesAll, ax, y, 60, 12, ""});
    y += 16;
    t.items.push_back({K::Static, kIslandLabel, lx, y + 2, lw, 8, ""});
    t.items.push_back({K::CheckBox, kIsland, ex, y, 60, 12, ""});
    t.items.push_back({K::Frame, kPictureFrame, 292, 6, 122, 200, "", 0});
    t.items.push_back({K::Button, kExtrapolation, 292, 212, 122, 14, ""});
    t.items.push_back({K::Button, kPrevious, 292, 230, 58, 14, ""});
    t.items.push_back({K::Button, kNext, 356, 230, 58, 14, ""});
    // Placed from the bottom edge: with cy = 340 the buttons are at 320, below the last row at
    // 278.
    const int by = t.cy - 20;
    t.items.push_back({K::DefButton, kOk, 160, by, 70, 14, ""});
    t.items.push_back({K::Button, kCancel, 236, by, 60, 14, ""});
    t.items.push_back({K::Button, kEndEdge, 302, by, 60, 14, ""});
    return t;
}

// Writing a text makes the box report a change, which OnCommand would take for typing and answer
// by recalculating other boxes; writing_ prevents that. The flag is cleared at the end, not
// restored, so do not call this between a caller's own setting and clearing of writing_.
void DlgStationEntry::SetNumber(int id, double value, int decimals) {
    writing_ = true;
    SetItemText(id, Utf16ToUtf8(model_.FormatNumber(value, decimals)));
    writing_ = false;
}

// Reading and writing numbers both go through model_, which keeps the two directions in one
// format.
double DlgStationEntry::Number(int id) const {
    return model_.ReadNumber(Utf8ToUtf16(GetItemText(id)));
}

// The order of steps matters: the lists are filled before anything is selected in them,
// model_.Open() comes before the first InitialForm(), and the picture is created before FillFields
// updates it.
bool DlgStationEntry::OnInitDialog() {
    const int kind = model_.Kind();
    const bool isNew = model_.IsNew();
    const bool edgeKind = IsEdgeEntry(kind);
    CenterOnParent();
    if (context_.connected && Parent()) {
        // In a connected session the dialog moves to the right of its parent, ending 50 inside the
        // parent's right edge with its width unchanged: a parent ending at 1200 and a width of 400
        // give 750 to 1150.
        const ui::Rect parent = Parent()->GetWindowRect();
        ui::Rect r = GetWindowRect();
        const int width = r.right - r.left;
        r.right = parent.right - 50;
        r.left = r.right - width;
        Move(r);
    }
    LocalizerUi::TranslateDialog(*this, 0);
    // Texts.
    for (int box : {1142, 1143, 1144, int(kCoordinatesAll)})
        SetItemText(box, DlgStationEntryStr(kDlgStationEntryStrApplyToAll));
    SetItemText(kUseGps, DlgStationEntryStr(kStrEntryUseGps));
    SetItemText(kExtrapolation, DlgStationEntryStr(kStrEntryProfileExtrapolation));
    SetItemText(kPrevious, DlgStationEntryStr(kStrEntryPrevious));
    SetItemText(kNext, DlgStationEntryStr(kStrEntryNext));
    SetItemText(kEndEdge, DlgStationEntryStr(kStrEntryEndEdgeButton));
    SetItemText(kCancel, DlgStationEntryStr(25002));
    // Lists.
    for (const std::u16string& bank : catalog_.ChoiceTexts(StationChoiceList::kStartEdge))
        AddItemString(kEdge, Utf16ToUtf8(bank));
    // The names are three consecutive strings, so the list index is the surface value used below:
    // 0 open water, 1 ice, 2 ice and slush.
    for (uint32_t i = 0; i < 3; ++i)
        AddItemString(kSurface, DlgStationEntryStr(kDlgStationEntryStrSurfaceNames + i));
    for (const std::u16string& c : catalog_.ChoiceTexts(StationChoiceList::kCoordinateSystem))
        AddItemString(kCoordinates, Utf16ToUtf8(c));
    ApplyTabletItemHeight(*this, {kEdge, kSurface, kCoordinates}, true);
    // Enables.
    const auto& rows = kStationEntryRows;
    EnableItem(kSurface, true);
    EnableItem(rows[kRowCorrection].edit, true);
    // The averaging time and the island mark stay open only for a new entry that is not a start
    // edge, an end edge or an island end.
    if (!isNew || kind == kEntryStartEdge || kind == kEntryEndEdge || kind == kEntryIslandEnd) {
        EnableItem(rows[kRowAveragingTime].edit, false);
        EnableItem(kIsland, false);
    }
    // The distance can be typed only for a new entry other than the start edge, which has no
    // station before it.
    EnableItem(kDistance, !(kind == kEntryStartEdge || !isNew));
    model_.Open();
    double method = 0;
    stations_.setup.GetRawValue(kDlgStationEntrySetupDischargeMethod, method);
    // An edge takes no surface choice here, and its correction can be edited only when the
    // discharge method in the set-up is 0.
    if (edgeKind) {
        EnableItem(kSurface, false);
        EnableItem(rows[kRowCorrection].edit, method == 0);
    }
    if (!isNew && context_.connected) EnableItem(rows[kRowUserDepth].edit, false);
    // These three are closed for an edge, and for an existing station while connected.
    if (edgeKind || (!isNew && context_.connected))
        for (int id : {rows[kRowTransducerDepth].edit, rows[kRowScreening].edit, int(kCoordinates)})
            EnableItem(id, false);
    // The boxes for applying a value to all stations appear only without a connection, and for an
    // edge only 1142 is left.
    for (int box : {1142, 1143, 1144, int(kCoordinatesAll)})
        ShowItem(box, !context_.connected && (!edgeKind || box == 1142));
    // Captions.
    for (const StationEntryRow& r : rows)
        SetItemText(r.label, Utf16ToUtf8(catalog_.GetCaptionById(r.id, true, false, -1, 0)));
    // One unit text serves four labels. This has to follow the loop above, because location and
    // transducer depth are rows as well and the loop would replace their texts.
    const std::string unit = " (" + Utf16ToUtf8(catalog_.GetUnitLabelById(kIdScreening)) + ")";
    SetItemText(rows[kRowLocation].label, DlgStationEntryStr(kStrEntryLocationLabel) + unit);
    SetItemText(kDistanceLabel, DlgStationEntryStr(kStrEntryDistanceLabel) + unit);
    SetItemText(rows[kRowTransducerDepth].label,
                DlgStationEntryStr(kStrEntryBelowSurfaceLabel) + unit);
    SetItemText(kBelowIceLabel, DlgStationEntryStr(kStrEntryBelowIceLabel) + unit);
    SetItemText(kSurfaceLabel,
                Utf16ToUtf8(catalog_.GetCaptionById(kIdSurface, false, false, -1, 0)));
    SetItemText(kCoordinatesLabel,
                Utf16ToUtf8(catalog_.GetCaptionById(kIdCoordinates, false, false, -1, 0)));
    SetItemText(kTimeLabel,
                Utf16ToUtf8(catalog_.GetCaptionById(kIdObservation, false, false, -1, 0)));
    SetItemText(kIslandLabel, Utf16ToUtf8(catalog_.GetCaptionById(kIdIsland, false, false, -1, 0)));
    // A start or end edge gets no depth picture, so later code checks picture_shown_ before it
    // touches picture_.
    if (kind != kEntryStartEdge && kind != kEntryEndEdge) {
        picture_.Create(this, GetItemRect(kPictureFrame), "DepthWindow",
                        ui::kStyleChild | ui::kStyleVisible);
        picture_shown_ = true;
    }
    // The frame control only supplies the rectangle for the picture.
    ShowItem(kPictureFrame, false);
    ApplyMode();
    const StationEntryForm form = model_.InitialForm();
    SetCurSel(kEdge, form.edge);
    FillFields(record_, true);
    if (isNew && kind == kEntryStartEdge &&
        MarkerApplies(context_.markerFound, context_.systemType)) {
        // An offset out of range is not used (0): the user is told why.
        if (!context_.markerProblem.empty())
            LocalizerUi::MessageBox(this, context_.markerProblem,
                                    Localizer::LoadStringUtf8(kStationEntryMarkerWarning),
                                    ui::kMbOk | ui::kMbIconWarning);
        // Attached after FillFields, because it is given the text the transducer depth box holds
        // at this moment. From then on OnCommand forwards the user's edits to it.
        usgs_.Attach(*this, kStationEntryRows[kRowTransducerDepth].edit,
                     kStationEntryRows[kRowScreening].edit, context_.markerValue,
                     context_.markerText,
                     catalog_.unitSystem != 0,
                     GetItemText(kStationEntryRows[kRowTransducerDepth].edit));
        usgsAttached_ = true;
    }
    if (context_.connected) SetTimer(kTimer, 100);
    return true;
}

void DlgStationEntry::UpdatePicture() {
    if (!picture_shown_) return;
    // Starts from what the picture holds now and replaces only the values this form supplies.
    StationDepthValues v = picture_.Values();
    const auto& rows = kStationEntryRows;
    const double user = Number(rows[kRowUserDepth].edit);
    // Without a user depth the picture shows the station's measured depth.
    double measured = record_.data.waterDepth / 10000.0;
    // The stored depth counts 10000 to the metre: 25000 is 2.5 m, or 8.2021 ft in English units.
    if (catalog_.unitSystem == kUnitsEnglish) measured *= 3.28084;
    v.waterDepth = user > 0 ? user : measured;
    v.iceThickness = Number(rows[kRowIceThickness].edit);
    v.iceBottomDepth = Number(rows[kRowIceBottom].edit);
    v.slushBottomDepth = Number(rows[kRowSlushBottom].edit);
    v.transducerDepth = Number(rows[kRowTransducerDepth].edit);
    // GetCurSel is -1 when nothing is selected; max turns that into 0, open water.
    v.surface = std::max(0, GetCurSel(kSurface));
    picture_.SetValues(v);
}

// Sets the title, the OK text and the visible buttons from the entry's kind. It must run again
// whenever the kind or browsing_ changes, as OnIsland and Browse do.
void DlgStationEntry::ApplyMode() {
    const int kind = model_.Kind();
    int before = stations_.stations.Count();
    const StationRecord* last = stations_.stations.Last();
    // A last record that is not active is left out of the count: with five records, the last
    // inactive, before is 4.
    if (last && !IsActive(*last)) --before;
    const StationEntryMode m =
        StationEntryModeOf(kind, model_.IsNew(), before, record_.data.stationSetup.stationNumber);
    std::string title = DlgStationEntryStr(m.titleId);
    // A negative number means that the title stands alone.
    if (m.titleNumber >= 0) title += " " + std::to_string(m.titleNumber);
    SetText(title);
    SetItemText(kEdgeLabel, DlgStationEntryStr(m.titleId));
    SetItemText(kOk, Localizer::LoadStringUtf8(kStrEnterKeyHint, DlgStationEntryStr(m.okId)));
    ShowItem(kEdge, m.showEdge);
    ShowItem(kEdgeLabel, m.showEdge);
    EnableItem(kEdge, m.enableEdge);
    ShowItem(kEndEdge, m.showEndEdge);
    ShowItem(kPrevious, m.showPrevious && !browsing_);
    ShowItem(kNext, browsing_);
}

// Ice of either sort opens 1300, 1301 and the depth below ice; 1302 opens only for surface 2.
// While an earlier station is shown they are all closed.
void DlgStationEntry::ApplySurfaceRule() {
    const int surface = std::max(0, GetCurSel(kSurface));
    const bool inputs = !browsing_;
    for (int id : {1300, 1301, int(kBelowIce)}) EnableItem(id, inputs && surface > 0);
    EnableItem(1302, inputs && surface == 2);
    if (picture_shown_) picture_.SetSurface(surface);
}

// With edited true the values come from model_.InitialForm() and the record is not read; with
// false they are read from the given record, for browsing. After a browsing fill ready_ stays
// false, so changes in the boxes set off no calculation.
void DlgStationEntry::FillFields(const StationRecord& record, bool edited) {
    ready_ = false;
    // Without these two flags the first box written would set off sums over a half-filled form.
    writing_ = true;
    if (edited) {
        const StationEntryForm form = model_.InitialForm();
        for (int r = 0; r < kStationEntryRowCount; ++r)
            SetItemText(kStationEntryRows[size_t(r)].edit, Utf16ToUtf8(form.texts[size_t(r)]));
        SetCurSel(kSurface, form.surface);
        SetCurSel(kCoordinates, form.coordinates);
        CheckItem(kIsland, form.island);
        CheckItem(kUseGps, form.useGps);
        // A new entry starts with the present local time, an existing one keeps its own
        // observation time.
        SetDateTime(kTime, ToDateTime(model_.IsNew() ? LocalTimeUs() : form.observationTime));
        // In a connected session OnTimer looks after these two controls instead.
        if (!context_.connected) {
            EnableItem(kUseGps, model_.GpsUsable());
            EnableItem(kStationEntryRows[kRowLocation].edit, !IsItemChecked(kUseGps));
        }
    } else {
        for (const StationEntryRow& r : kStationEntryRows) {
            double value = 0;
            int32_t precision = 0;
            catalog_.GetSampleValue(record, r.id, value, precision);
            SetItemText(r.edit, Utf16ToUtf8(model_.FormatNumber(value, precision)));
        }
        const StationSetup& s = record.data.stationSetup;
        // The list has three entries, so a larger stored value shows the last one.
        SetCurSel(kSurface, int(std::min<uint32_t>(s.surfaceType, 2)));
        SetCurSel(kCoordinates, s.enableCompass);
        CheckItem(kIsland, s.isIslandEdge != 0);
        CheckItem(kUseGps, s.useGps != 0);
        SetDateTime(kTime, ToDateTime(s.gaugeHeightObservationTime));
    }
    writing_ = false;
    ApplySurfaceRule();
    UpdatePicture();
    if (edited) {
        // Done last, since both calls read the controls back and need them all filled. Naming the
        // transducer depth box makes the depth below ice the calculated one.
        ShowDistance(model_.DistanceFor(ReadForm()));
        DepthSum(kStationEntryRows[kRowTransducerDepth].edit);
        ready_ = true;
    }
}

void DlgStationEntry::ShowDistance(double distance) { SetNumber(kDistance, distance, 2); }

// Shows the distance as it would be without GPS, whatever the check box says. Sync is off for this
// one calculation and on again before returning.
void DlgStationEntry::RefreshDistance() {
    model_.SetSync(false);
    StationEntryForm form = ReadForm();
    form.useGps = false;
    ShowDistance(model_.DistanceFor(form));
    model_.SetSync(true);
}

// The reverse of DistanceFor: a typed distance gives the location. When the model can give none,
// the location box keeps its text.
void DlgStationEntry::UpdateLocationFromDistance() {
    double location = 0;
    if (model_.LocationForDistance(Number(kDistance), IsItemChecked(kUseGps), location))
        SetNumber(kStationEntryRows[kRowLocation].edit, location, 2);
}

// edit names the box that changed. The transducer depth box updates the depth below ice; any other
// box recalculates the transducer depth instead. So when the ice or slush depth changes, the depth
// below ice stays and the transducer depth moves.
void DlgStationEntry::DepthSum(int edit) {
    const int surface = std::max(0, GetCurSel(kSurface));
    const double ice = Number(1301), slush = Number(1302);
    if (edit == kStationEntryRows[kRowTransducerDepth].edit)
        SetNumber(kBelowIce, BelowIceDepth(Number(edit), surface, ice, slush), 3);
    else
        SetNumber(kStationEntryRows[kRowTransducerDepth].edit,
                  BelowSurfaceDepth(Number(kBelowIce), surface, ice, slush), 3);
}

StationEntryForm DlgStationEntry::ReadForm() const {
    StationEntryForm f;
    for (int r = 0; r < kStationEntryRowCount; ++r)
        f.texts[size_t(r)] = Utf8ToUtf16(GetItemText(kStationEntryRows[size_t(r)].edit));
    f.edge = std::max(0, GetCurSel(kEdge));
    f.surface = std::max(0, GetCurSel(kSurface));
    f.coordinates = std::max(0, GetCurSel(kCoordinates));
    f.island = IsItemChecked(kIsland);
    f.useGps = IsItemChecked(kUseGps);
    f.observationTime = FromDateTime(GetDateTime(kTime));
    // The positions matter to the model: the three row boxes first, the coordinates box last.
    f.applyAll = {IsItemChecked(1142), IsItemChecked(1143), IsItemChecked(1144),
                  IsItemChecked(kCoordinatesAll)};
    return f;
}

void DlgStationEntry::OnIsland() {
    // The tick can change the model's kind, so ApplyMode must follow to renew the title and
    // buttons, and model_.Kind() is asked only afterwards.
    model_.SetIsland(IsItemChecked(kIsland));
    ApplyMode();
    const bool station = model_.Kind() == kEntryNewStation;
    // An island edge lies in open water: its (greyed) surface box shows so, and the
    // station's own choice comes back when the box is cleared.
    if (!station) {
        stationSurface_ = std::max(0, GetCurSel(kSurface));
        SetCurSel(kSurface, 0);
    } else {
        SetCurSel(kSurface, stationSurface_);
    }
    for (int id :
         {kStationEntryRows[kRowAveragingTime].edit, kStationEntryRows[kRowTransducerDepth].edit,
          kStationEntryRows[kRowScreening].edit, int(kCoordinates), int(kSurface)})
        EnableItem(id, station);
    // Called last because it reads the surface box, which was changed just above.
    ApplySurfaceRule();
}

void DlgStationEntry::OnUseGps() {
    const bool checked = IsItemChecked(kUseGps);
    // With GPS on, the distance follows from the form as it stands; with GPS off, RefreshDistance
    // calculates it without sync.
    if (checked) ShowDistance(model_.DistanceFor(ReadForm()));
    else RefreshDistance();
    if (!context_.connected) EnableItem(kStationEntryRows[kRowLocation].edit, !checked);
}

void DlgStationEntry::OnExtrapolation() {
    // The dialog is handed the model's working data. The third argument is true for open water,
    // and also when no surface is selected.
    DlgStationProfileExtrapolation dlg(catalog_, model_.Working(), GetCurSel(kSurface) <= 0,
                                       ReadForm().extrapolationApplyAll, context_.connected);
    // Only OK reports an edit to the model, along with the apply-to-all choice.
    if (dlg.Run(this) == ui::kIdOk) model_.ExtrapolationEdited(dlg.ApplyToAll());
}

void DlgStationEntry::SetInputsEnabled(bool enabled) {
    for (const StationEntryRow& r : kStationEntryRows) EnableItem(r.edit, enabled);
    // Cancel, Previous and Next are not in the list, so the user can still move on or leave while
    // the inputs are closed.
    for (int id : {int(kDistance), int(kSurface), int(kCoordinates), int(kIsland), int(kUseGps),
                   int(kTime), int(kOk), int(kEndEdge), int(kExtrapolation)})
        EnableItem(id, enabled);
}

// browse_ is a station number counted from 1, or -1 when the edited station is shown.
void DlgStationEntry::Browse(bool next) {
    const int count = stations_.stations.Count();
    if (!next) {
        browsing_ = true;
        // The first press goes to the last earlier station: with six records that is 5 when the
        // preview is shown, otherwise 6. Further presses step back by one.
        browse_ = browse_ < 0 ? (model_.PreviewShown() ? count - 1 : count) : browse_ - 1;
        if (browse_ < 1) browse_ = 1;
    } else {
        ++browse_;
    }
    const int previousEnd = model_.PreviewShown() ? count - 1 : count;
    if (next && browse_ > previousEnd) {
        // Back to the edited station.
        browsing_ = false;
        browse_ = -1;
        // browsing_ is already false here, as ApplyMode and ApplySurfaceRule read it. FillFields
        // has to come after this call, since it closes again the boxes that the GPS choice or the
        // surface rules out.
        SetInputsEnabled(true);
        ApplyMode();
        FillFields(record_, true);
        return;
    }
    SetInputsEnabled(false);
    // Station 2 is the earliest that Previous leads to; it is the first with a station before it
    // to measure from.
    ShowItem(kPrevious, browse_ > 2);
    ShowItem(kNext, true);
    SetText(Localizer::LoadStringUtf8(kStrEntryStationNumber, std::to_string(browse_)));
    const StationRecord* shown = model_.BrowseStation(browse_);
    if (!shown) return;
    FillFields(*shown, false);
    // browse_ counts from 1 and At from 0, so browse_ - 2 is the station before: for station 5 it
    // is index 3, station 4.
    const StationRecord* before = stations_.stations.At(browse_ - 2);
    double a = 0, b = 0;
    int32_t p = 0;
    catalog_.GetSampleValue(*shown, kStationEntryRows[kRowLocation].id, a, p);
    catalog_.GetSampleValue(*before, kStationEntryRows[kRowLocation].id, b, p);
    ShowDistance(DistanceBetween(a, b));
}

void DlgStationEntry::OnTimer(int id) {
    // While browsing, the boxes show another station, so the live rules must not touch them.
    if (id != kTimer || browsing_) return;
    StationRecordList& list = stations_.stations;
    // A missing record gives quality 0, which counts as no usable fix below, as does 1.
    const auto quality = [this](const StationRecord* r) {
        double q = 0;
        if (r) catalog_.GetSampleRawValue(*r, kIdGpsQuality, q);
        return int(q);
    };
    // With fewer than two records there is no earlier station to take a distance from.
    if (list.Count() < 2) {
        EnableItem(kUseGps, false);
        EnableItem(kDistance, false);
        CheckItem(kUseGps, false);
    } else {
        // The station before the newest decides whether GPS is offered at all; the newest one,
        // further down, whether it can be used now.
        const int q = quality(list.At(list.Count() - 2));
        EnableItem(kUseGps, q != 0 && q != 1);
        // A first station with a 0 in this field rules GPS out as well, whatever the quality says.
        if (list.At(0)->data.stationSetup.spare == 0) {
            EnableItem(kUseGps, false);
            CheckItem(kUseGps, false);
        }
    }
    if (IsItemChecked(kUseGps)) {
        const int q = quality(list.Last());
        const bool fix = q != 0 && q != 1;
        // With GPS ticked, OK is open only while the newest record has a usable fix. Location and
        // distance are open exactly when it has none.
        EnableItem(kOk, fix);
        EnableItem(kStationEntryRows[kRowLocation].edit, !fix);
        EnableItem(kDistance, !fix);
        // Armed while the fix is missing and used up by the first tick with a fix. The focus thus
        // moves once each time a fix returns, and does not pull the user out of a box on every
        // tick.
        if (!fix) focusOnce_ = true;
        else if (focusOnce_) {
            const int kind = model_.Kind();
            // The surface box is closed for edges, so they get the user depth box instead.
            FocusItem(kind == kEntryEndEdge || kind == kEntryIslandStart || kind == kEntryIslandEnd
                          ? kStationEntryRows[kRowUserDepth].edit
                          : kSurface);
            focusOnce_ = false;
        }
        ShowDistance(model_.DistanceFor(ReadForm()));
    } else {
        EnableItem(kOk, true);
        EnableItem(kStationEntryRows[kRowLocation].edit, true);
        EnableItem(kDistance, list.Count() > 1);
    }
}

// Accepting, cancelling and going to the end edge all finish here, so the timer is stopped before
// the dialog ends.
void DlgStationEntry::Finish(int result) {
    KillTimer(kTimer);
    EndDialog(result);
}

void DlgStationEntry::OnOk() {
    StationEntryForm form = ReadForm();
    // This choice has no control in this dialog, so it is taken from the model and not from the
    // boxes.
    form.extrapolationApplyAll = model_.InitialForm().extrapolationApplyAll;
    BoxPrompts prompts(*this);
    // Accept may warn or ask through prompts; when it returns false the dialog stays open.
    if (model_.Accept(form, prompts)) Finish(ui::kIdOk);
}

bool DlgStationEntry::OnCommand(int id, int code) {
    // The dialog's own writes are not passed on as the user's.
    if (usgsAttached_ && !writing_) usgs_.OnEditCommand(id, code);
    if (code == ui::kEnSetFocus || code == ui::kEnKillFocus) {
        if (picture_shown_) {
            // Asks about the kind at opening, not the present one. Leaving a box clears the mark
            // with 0.
            if (StationDepthMarkFollowsFocus(mode_)) {
                picture_.SetSurface(std::max(0, GetCurSel(kSurface)));
                picture_.SetMark(code == ui::kEnSetFocus ? StationDepthMarkOf(id) : 0);
            }
        }
        // Entering the distance box brings it in line with a location typed since, which the
        // change handling below does not do.
        if (id == kDistance && code == ui::kEnSetFocus && !browsing_) RefreshDistance();
        return true;
    }
    if (code == ui::kEnChange) {
        // Only typing into a filled form of the edited station goes further; other changes count
        // as handled and are dropped.
        if (writing_ || !ready_ || browsing_) return true;
        if (id == kDistance) UpdateLocationFromDistance();
        else if (id == 1298 || id == 1301 || id == 1302 || id == kBelowIce) DepthSum(id);
        UpdatePicture();
        return true;
    }
    switch (id) {
        case kSurface:
            if (code == ui::kCbnSelChange && !browsing_) {
                model_.SurfaceChanged(GetCurSel(kSurface));
                // Naming the depth below ice keeps that value and recalculates the transducer
                // depth for the new surface. This is done only for an existing entry.
                if (!model_.IsNew()) DepthSum(kBelowIce);
                ApplySurfaceRule();
            }
            return true;
        case kIsland: OnIsland(); return true;
        case kUseGps: OnUseGps(); return true;
        case kExtrapolation: OnExtrapolation(); return true;
        case kPrevious: Browse(false); return true;
        case kNext: Browse(true); return true;
        case kOk: OnOk(); return true;
        // Ends with a result of its own and does not call Accept.
        case kEndEdge: Finish(kEndEdgeResult); return true;
        case kCancel:
        case ui::kIdCancel: Finish(ui::kIdCancel); return true;
        default: return Dialog::OnCommand(id, code);
    }
}

}  // namespace tessaro
