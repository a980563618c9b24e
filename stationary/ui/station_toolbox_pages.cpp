/*
 * Shows and edits the settings of whichever station session is active, on three pages with a
 * common base. Container and catalogue events lead to Load, which puts the session's values into
 * the controls, and then to Refresh, which decides what is enabled. The system and thresholds
 * pages read their controls into kept_ in Validate, and Store writes kept_, so a successful
 * Validate has to come before Store. The CTD page keeps no such form: its check box and cast list
 * write to the session at once, and its Store reads the controls directly.
 */
#include "stationary/ui/station_toolbox_pages.h"

#include <algorithm>
#include <cmath>

#include "app/ui/listeners.h"
#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/text.h"
#include "base/ui/draw_help.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/message_box.h"
#include "stationary/measurement/station_session.h"
#include "stationary/reports/station_summary_report.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// Shared texts of the pages (the CTD check box and mode label keep the moving-boat
// page's texts under this page's control ids).
constexpr uint32_t kToolboxStrAutomatic = 26681;
constexpr uint32_t kToolboxStrConstant = 26599;
constexpr uint32_t kToolboxStrUseCtd = 1169;
constexpr uint32_t kToolboxStrCtdMode = 1170;
constexpr uint32_t kToolboxStrDepthMetres = 29957;
constexpr uint32_t kToolboxStrDepthFeet = 29958;
// These are catalogue parameters, not string ids like the constants above: the system page passes
// them to StationSetupCaption to get its label texts.
constexpr int32_t kToolboxSetupAzimuth = 20003;
constexpr int32_t kToolboxSetupTrack = 20005;
constexpr int32_t kToolboxSetupDepthReference = 20007;
constexpr int32_t kToolboxSetupSalinity = 20008;
constexpr int32_t kToolboxSetupMethod = 20032;
constexpr int32_t kToolboxSetupTemperature = 20033;
constexpr int32_t kToolboxSetupSoundSpeed = 20034;

// The thresholds page's controls (no composite-tracks box in this program).
constexpr ThresholdsControlIds kStationThresholdsIds{
    StationToolThresholdsWindow::kMinBeamSnrText,
    StationToolThresholdsWindow::kMinBeamSnr,
    StationToolThresholdsWindow::kCellScreening,
    0,
    StationToolThresholdsWindow::kCorrelationGroup,
    StationToolThresholdsWindow::kCorrelationScreening,
    StationToolThresholdsWindow::kMethodText,
    StationToolThresholdsWindow::kMethod,
    StationToolThresholdsWindow::kMinimumText,
    StationToolThresholdsWindow::kMinimum,
    StationToolThresholdsWindow::kMaximumText,
    StationToolThresholdsWindow::kMaximum,
    StationToolThresholdsWindow::kStrengthText,
    StationToolThresholdsWindow::kStrengthBar,
    StationToolThresholdsWindow::kStrength};

// Each pair is a control id and a string id. Many callers give the same number twice, because
// those control ids double as the ids of their texts, as kSoundGroup (26392) does.
void SetTexts(ui::Window& w, std::initializer_list<std::pair<int, uint32_t>> texts) {
    for (const auto& [control, text] : texts)
        w.SetItemText(control, Localizer::LoadStringUtf8(text));
}

}  // namespace

// ---- what every page shares ----

StationToolPageWindow::StationToolPageWindow(StationWindowContainer* container,
                                             StationParameterCatalog& catalog)
    : ProcessingControlEventReceiver<StationToolPageWindow>(container), stations_(container),
      catalog_(catalog) {
    catalog_.AddListener(this);
}

// OnDestroy clears listening_ when it unregisters, so the removal here is left for a page that
// never went through OnDestroy, such as one whose window was never created. Without the flag the
// listener would be removed twice.
StationToolPageWindow::~StationToolPageWindow() {
    Destroy();
    if (listening_) catalog_.RemoveListener(this);
}

void StationToolPageWindow::OnDestroy() {
    ProcessingControlEventReceiver<StationToolPageWindow>::OnDestroy();
    catalog_.RemoveListener(this);
    listening_ = false;
}

// The container is asked afresh on every call, so the page holds no pointer that could outlive a
// closed session window. The result is null without a container, and callers must also expect null
// when no window is active.
IStationSessionWindow* StationToolPageWindow::ActiveWindow() const {
    return stations_ ? stations_->GetWindow(stations_->GetActiveIndex()) : nullptr;
}

StationSession* StationToolPageWindow::ActiveSession() const {
    IStationSessionWindow* w = ActiveWindow();
    return w ? w->GetStationSession() : nullptr;
}

// Decides whether the session may be edited: a window must be active, hold a session and have no
// live link. The pages use it both to enable controls and to guard direct writes.
bool StationToolPageWindow::Usable() const {
    IStationSessionWindow* w = ActiveWindow();
    return w && w->GetStationSession() && !w->HasLiveLink();
}

// The page listens from its constructor on, so an event can arrive before the window and its
// controls exist; IsWindow filters that case. Load has to run before Refresh, because the enabled
// states are worked out from what the controls show.
void StationToolPageWindow::OnSwcEvent(int32_t event, int32_t, int32_t) {
    if (event != kSwcActiveChanged && event != kSwcStepChanged) return;
    if (!IsWindow()) return;
    Load();
    Refresh();
}

// Retranslate comes first because it rebuilds the choice lists in which Load then selects an
// entry. The numbers are reloaded as well, since the units or the number format may have changed.
int32_t StationToolPageWindow::OnUiEvent(int32_t code, int32_t,
                                         const std::shared_ptr<const std::u16string>&) {
    if (code != kUiDisplayChanged || !IsWindow()) return 0;
    Retranslate();
    Load();
    Refresh();
    return 0;
}

double StationToolPageWindow::Number(int id) const {
    return LocalizerUi::GetDlgItemLocalNumber(*this, id, Language());
}

void StationToolPageWindow::SetNumber(int id, double value, int decimals) {
    LocalizerUi::SetDlgItemLocalNumber(*this, id, value, decimals, Language());
}

// Rows from RightColumn are aligned with the full margin, while wide controls stretch to half of
// it. A width of 200 with a margin of 12 puts their right edge at 194. In a very narrow window
// they keep at least 20 beyond their left edge, so a rectangle never turns inside out. HasItem
// skips controls that have not been created yet.
void StationToolPageWindow::OnSize(int width, int) {
    const int margin = Du(0, 0, 8, 8).Width();
    AlignToolPageRightColumn(*this, RightColumn(), width, margin);
    for (int id : WideControls()) {
        if (!HasItem(id)) continue;
        ui::Rect r = GetItemRect(id);
        r.right = std::max(r.left + 20, width - margin / 2);
        MoveItem(id, r);
    }
}

// ---- system settings ----

StationToolSystemWindow::StationToolSystemWindow(StationWindowContainer* container,
                                                 StationParameterCatalog& catalog)
    : StationToolPageWindow(container, catalog), page_(catalog) {}

std::vector<StationToolPageWindow::Row> StationToolSystemWindow::RightColumn() const {
    return {{kAzimuthLabel, kAzimuth},
            {kSalinityLabel, kSalinity},
            {kTemperatureLabel, kTemperature},
            {kSpeedLabel, kSoundSpeed}};
}

bool StationToolSystemWindow::OnCreate() {
    // A label starts 2 units below the y it is given, so its text lines up with the edit field
    // placed at that same y.
    const auto label = [this](int id, int x, int y, int w) {
        CreateControl(ui::ControlKind::Static, id, Du(x, y + 2, w, 10), "", ui::kStyleVisible);
    };
    const auto edit = [this](int id, int y) {
        CreateControl(ui::ControlKind::Edit, id, Du(136, y, 44, 12), "", ui::kStyleVisible);
    };
    label(kAzimuthLabel, 4, 4, 128);
    edit(kAzimuth, 4);
    label(kSalinityLabel, 4, 20, 128);
    edit(kSalinity, 20);
    label(kMethodLabel, 4, 36, 176);
    CreateControl(ui::ControlKind::ComboBox, kMethod, Du(4, 48, 176, 12), "", ui::kStyleVisible);
    label(kTrackLabel, 4, 64, 176);
    // The frame has no visible style: it only marks a place in dialog units, and the tool bar made
    // further down takes its rectangle. The depth frame works the same way.
    CreateControl(ui::ControlKind::Frame, kTrackPlace, Du(4, 76, 60, 16), "", 0);
    label(kDepthLabel, 4, 96, 176);
    CreateControl(ui::ControlKind::Frame, kDepthPlace, Du(4, 108, 60, 16), "", 0);
    CreateControl(ui::ControlKind::GroupBox, kSoundGroup, Du(2, 130, 182, 50), "",
                  ui::kStyleVisible);
    CreateControl(ui::ControlKind::CheckBox, kTemperatureCheck, Du(8, 144, 12, 10), "",
                  ui::kStyleVisible);
    label(kTemperatureLabel, 22, 142, 110);
    edit(kTemperature, 142);
    CreateControl(ui::ControlKind::CheckBox, kSpeedCheck, Du(8, 162, 12, 10), "",
                  ui::kStyleVisible);
    label(kSpeedLabel, 22, 160, 110);
    edit(kSoundSpeed, 160);
    // Each bar's two buttons act as one choice (OnCommand keeps one pressed).
    MakeToolPageCheckBar(trackBar_, *this, kTrackBarId, GetItemRect(kTrackPlace),
                         {{kSystem, "S"}, {kBottomTrack, "BT"}});
    MakeToolPageCheckBar(depthBar_, *this, kDepthBarId, GetItemRect(kDepthPlace),
                         {{kVerticalBeam, "VB"}, {kBottomTrackDepth, "BT"}});
    ApplyTabletItemHeight(IsTabletMode(), *this, {kMethod});
    // The order matters: Retranslate fills the method list, Load selects in it, and Refresh reads
    // the loaded controls to set the enabled states.
    Retranslate();
    Load();
    Refresh();
    return true;
}

void StationToolSystemWindow::Retranslate() {
    const std::pair<int, int32_t> captions[] = {
        {kAzimuthLabel, kToolboxSetupAzimuth},  {kSalinityLabel, kToolboxSetupSalinity},
        {kTrackLabel, kToolboxSetupTrack},      {kDepthLabel, kToolboxSetupDepthReference},
        {kMethodLabel, kToolboxSetupMethod},    {kTemperatureLabel, kToolboxSetupTemperature},
        {kSpeedLabel, kToolboxSetupSoundSpeed},
    };
    for (const auto& [control, parameter] : captions)
        SetItemText(control, StationSetupCaption(catalog_, parameter));
    SetTexts(*this, {{kSoundGroup, kSoundGroup}});
    // Emptying the list loses the selection, so the index is saved and put back. It stays
    // meaningful because the entries are added again in the catalogue's order.
    const int method = GetCurSel(kMethod);
    ResetItemContent(kMethod);
    for (const std::u16string& name : catalog_.ChoiceTexts(StationChoiceList::kDischargeMethod))
        AddItemString(kMethod, Utf16ToUtf8(name));
    SetCurSel(kMethod, method);
}

void StationToolSystemWindow::Load() {
    StationSession* s = ActiveSession();
    if (!s) return;
    const StationToolSystemForm f = page_.Load(*s);
    SetNumber(kAzimuth, f.azimuth, 1);
    SetNumber(kSalinity, f.salinity, 1);
    SetNumber(kTemperature, f.temperature, 1);
    SetNumber(kSoundSpeed, f.soundSpeed, 2);
    CheckItem(kTemperatureCheck, f.userTemperature);
    CheckItem(kSpeedCheck, f.fixedSoundSpeed);
    SetCurSel(kMethod, f.dischargeMethod);
    // Each comparison sets one button, so the loaded value presses one and releases the other:
    // track 1 releases kSystem and presses kBottomTrack. A value other than 0 or 1 leaves both
    // released.
    trackBar_.CheckButton(kSystem, f.track == 0);
    trackBar_.CheckButton(kBottomTrack, f.track == 1);
    depthBar_.CheckButton(kVerticalBeam, f.depthReference == 0);
    depthBar_.CheckButton(kBottomTrackDepth, f.depthReference == 1);
    // The captions follow the unit system.
    Retranslate();
}

StationToolSystemForm StationToolSystemWindow::ReadForm() const {
    StationToolSystemForm f;
    f.azimuth = Number(kAzimuth);
    f.salinity = Number(kSalinity);
    f.temperature = Number(kTemperature);
    f.soundSpeed = Number(kSoundSpeed);
    f.userTemperature = IsItemChecked(kTemperatureCheck);
    f.fixedSoundSpeed = IsItemChecked(kSpeedCheck);
    // Only one button of each bar is tested, since the two are kept as a pair. If neither is
    // pressed, the track reads as 0 and the depth reference as 1.
    f.track = trackBar_.IsButtonChecked(kBottomTrack) ? 1 : 0;
    f.depthReference = depthBar_.IsButtonChecked(kVerticalBeam) ? 0 : 1;
    // A combo box without a selection reports a negative index, which becomes the first method.
    f.dischargeMethod = std::max(0, GetCurSel(kMethod));
    return f;
}

// All controls are switched together first and the dependent ones narrowed afterwards; in the
// opposite order the general call would undo the finer choices. The bars are switched by calls of
// their own. When the page is not usable everything stays disabled and the form is not looked at.
void StationToolSystemWindow::Refresh() {
    const bool usable = Usable();
    EnableChildWindows(*this, usable);
    trackBar_.Enable(usable);
    depthBar_.Enable(usable);
    if (!usable) return;
    const StationToolSystemEnables e = EnablesOf(ReadForm());
    EnableItem(kTemperature, e.temperature);
    EnableItem(kSoundSpeed, e.soundSpeed);
    EnableItem(kSalinity, e.salinity);
    EnableItem(kTemperatureCheck, e.temperatureBox);
}

// The controls are read once, and that same form is both checked and kept. A refusal shows the
// page's message and leaves kept_ at its earlier values; without a session there is nothing to
// check against and the result is false.
bool StationToolSystemWindow::Validate() {
    StationSession* s = ActiveSession();
    if (!s) return false;
    const StationToolSystemForm form = ReadForm();
    const StationSystemCheck check = page_.Validate(form, *s);
    if (check.kind == StationSystemCheck::kRefused) {
        LocalizerUi::MessageBox(this, check.text, check.caption, ui::kMbOk | ui::kMbIconWarning);
        return false;
    }
    kept_ = form;
    return true;
}

// Writes what the last successful Validate kept, not what the controls show at this moment.
void StationToolSystemWindow::Store(StationSession& s) { page_.Store(kept_, s); }

void StationToolSystemWindow::ResetToField(StationSession& s) { page_.ResetToField(s); }

// Clicks here change only the controls; the session receives the values later through Validate and
// Store. Returning false leaves an id this page does not handle to the caller.
bool StationToolSystemWindow::OnCommand(int id, int) {
    switch (id) {
        // The two buttons of a bar act as a pair: the one clicked is the one pressed.
        case kSystem:
        case kBottomTrack:
            trackBar_.CheckButton(kSystem, id == kSystem);
            trackBar_.CheckButton(kBottomTrack, id == kBottomTrack);
            return true;
        case kVerticalBeam:
        case kBottomTrackDepth:
            depthBar_.CheckButton(kVerticalBeam, id == kVerticalBeam);
            depthBar_.CheckButton(kBottomTrackDepth, id == kBottomTrackDepth);
            return true;
        // Refresh reads the form again, so EnablesOf works with the new state of the box.
        case kTemperatureCheck: Refresh(); return true;
        // Ticking this box clears the temperature box, but unticking it does not bring the earlier
        // tick back. The change comes before Refresh so that the enabled states match both boxes.
        case kSpeedCheck:
            // The fixed sound speed replaces the measured temperature and the salinity.
            if (IsItemChecked(kSpeedCheck)) CheckItem(kTemperatureCheck, false);
            Refresh();
            return true;
        default: return false;
    }
}

// ---- thresholds ----

StationToolThresholdsWindow::StationToolThresholdsWindow(StationWindowContainer* container,
                                                         StationParameterCatalog& catalog,
                                                         int adminLevel)
    : StationToolPageWindow(container, catalog), adminLevel_(adminLevel) {}

// In the last row the slider stands where the other rows have a label: it ends before the strength
// number, which keeps its width at the right edge.
std::vector<StationToolPageWindow::Row> StationToolThresholdsWindow::RightColumn() const {
    return {{kMinBeamSnrText, kMinBeamSnr},
            {kMethodText, kMethod},
            {kMinimumText, kMinimum},
            {kMaximumText, kMaximum},
            {kStrengthBar, kStrength}};
}

bool StationToolThresholdsWindow::OnCreate() {
    // The shared helpers find the controls through kStationThresholdsIds. Creating, showing,
    // reading and enabling must all be given this same table.
    CreateThresholdsControls(*this, kStationThresholdsIds, kStrengthMax);
    ApplyTabletItemHeight(IsTabletMode(), *this, {kMethod});
    Retranslate();
    Load();
    Refresh();
    return true;
}

void StationToolThresholdsWindow::Retranslate() {
    SetTexts(*this, {{kMinBeamSnrText, kMinBeamSnrText},
                     {kCellScreening, kCellScreening},
                     {kCorrelationGroup, kCorrelationGroup},
                     {kCorrelationScreening, kCorrelationScreening},
                     {kMethodText, kMethodText},
                     {kMinimumText, kMinimumText},
                     {kMaximumText, kMaximumText},
                     {kStrengthText, kStrengthText}});
    // On the first call the list is empty and has no selection, so the lower limit of 0 picks
    // Automatic. Later calls restore the index, which works because the two entries are always
    // added in the same order.
    const int method = GetCurSel(kMethod);
    ResetItemContent(kMethod);
    AddItemString(kMethod, Localizer::LoadStringUtf8(kToolboxStrAutomatic));
    AddItemString(kMethod, Localizer::LoadStringUtf8(kToolboxStrConstant));
    SetCurSel(kMethod, std::max(method, 0));
}

void StationToolThresholdsWindow::Load() {
    StationSession* s = ActiveSession();
    if (!s) return;
    ShowThresholdsForm(*this, kStationThresholdsIds, LoadStationThresholds(*s), Language());
}

ThresholdsForm StationToolThresholdsWindow::ReadForm() const {
    return ReadThresholdsForm(*this, kStationThresholdsIds, Language());
}

// Usability and access level go into EnablesOf together with the form, so one call settles every
// control and no separate pass for a connected session is needed.
void StationToolThresholdsWindow::Refresh() {
    ApplyThresholdsEnables(*this, kStationThresholdsIds,
                           EnablesOf(ReadForm(), Usable(), adminLevel_));
}

// Store writes kept_, so this has to run before it even though it cannot fail.
bool StationToolThresholdsWindow::Validate() {
    // Any numbers are taken.
    kept_ = ReadForm();
    return true;
}

void StationToolThresholdsWindow::ResetToField(StationSession& s) { ResetStationThresholds(s); }

// The method list counts only when its selection changes, while any command from the correlation
// box refreshes the page. Both are values the enabled states are worked out from.
bool StationToolThresholdsWindow::OnCommand(int id, int code) {
    if ((id == kMethod && code == ui::kCbnSelChange) || id == kCorrelationScreening) {
        Refresh();
        return true;
    }
    return false;
}

// Copies the slider's position into the number beside it, so the two agree while the user drags.
// Other notifications go on to the base class.
int64_t StationToolThresholdsWindow::OnNotify(int id, ui::Notify& notify) {
    if (id == kStrengthBar && notify.code == ui::kSliderPosChanged) {
        SetItemInt(kStrength, notify.value);
        return 0;
    }
    return StationToolPageWindow::OnNotify(id, notify);
}

// ---- CTD correction ----

StationToolCtdWindow::StationToolCtdWindow(StationWindowContainer* container,
                                           StationParameterCatalog& catalog)
    : StationToolPageWindow(container, catalog) {}

bool StationToolCtdWindow::OnCreate() {
    CreateControl(ui::ControlKind::CheckBox, kUseCtd, Du(4, 4, 178, 10), "", ui::kStyleVisible);
    CreateControl(ui::ControlKind::Static, kModeText, Du(4, 20, 178, 10), "", ui::kStyleVisible);
    CreateControl(ui::ControlKind::ComboBox, kMode, Du(4, 32, 178, 12), "", ui::kStyleVisible);
    // An invisible frame gives the list its place in dialog units; the list view below is created
    // on its rectangle.
    CreateControl(ui::ControlKind::Frame, kListPlace, Du(4, 50, 178, 150), "", 0);
    CreateControl(ui::ControlKind::ListView, kCastList, GetItemRect(kListPlace), "",
                  ui::kStyleVisible);
    InsertColumn(kCastList, 0, "", GetItemRect(kCastList).Width() - 4);
    // The transducer depth the correction is taken at; kept hidden.
    CreateControl(ui::ControlKind::Static, kDepthText, Du(4, 204, 112, 10), "", 0);
    CreateControl(ui::ControlKind::Edit, kDepth, Du(120, 204, 60, 12), "", ui::kCtlReadOnly);
    ApplyTabletItemHeight(IsTabletMode(), *this, {kMode});
    Retranslate();
    // The selection is made after Retranslate, which adds the entries. Load and Refresh do not
    // touch the mode, so this choice stays until the user picks another.
    SetCurSel(kMode, int(StationCtdMode::kCtdSoundSpeed));
    Load();
    Refresh();
    return true;
}

// This page names no right column or wide controls, so its own controls are stretched here, with a
// narrower margin than the base uses. The list's column is set last because it is measured from
// the list's new rectangle, less 4.
void StationToolCtdWindow::OnSize(int width, int height) {
    StationToolPageWindow::OnSize(width, height);
    const int margin = Du(0, 0, 4, 4).Width();
    for (int id : {kUseCtd, kModeText, kMode, kCastList}) {
        if (!HasItem(id)) continue;
        ui::Rect r = GetItemRect(id);
        r.right = std::max(r.left + 20, width - margin);
        MoveItem(id, r);
    }
    if (HasItem(kCastList)) SetColumnWidth(kCastList, 0, GetItemRect(kCastList).Width() - 4);
}

void StationToolCtdWindow::Retranslate() {
    SetTexts(*this, {{kUseCtd, kToolboxStrUseCtd}, {kModeText, kToolboxStrCtdMode}});
    SetItemText(kDepthText, Localizer::LoadStringUtf8(Metric() ? kToolboxStrDepthMetres
                                                               : kToolboxStrDepthFeet));
    // As on the other pages, the index is saved across the rebuild. The order of the two entries
    // is fixed by Store, which takes index 1 as the salinity mode.
    const int mode = GetCurSel(kMode);
    ResetItemContent(kMode);
    AddItemString(kMode, Localizer::LoadStringUtf8(station_tool_text::kUseCtdSoundSpeed));
    AddItemString(kMode, Localizer::LoadStringUtf8(station_tool_text::kUseCtdSalinity));
    SetCurSel(kMode, std::max(mode, 0));
    // Refills the rows and selects the session's cast again; nothing in the session changes.
    FillCastList();
}

void StationToolCtdWindow::Load() {
    // The transducer depth of a measurement from its file that is not connected.
    StationSession* s = ActiveSession();
    // The depth appears only if the session is usable and its path contains a directory separator:
    // "data/a" passes this test, while a bare name or an empty path leaves the field blank.
    if (s && Usable() && s->FilePath().find('/') != std::string::npos)
        SetNumber(kDepth, StationTransducerDepth(*s, Metric()), 2);
    else SetItemText(kDepth, "");
}

// The box is set from the session before UpdateEnables reads it to decide about the mode and the
// cast list.
void StationToolCtdWindow::Refresh() {
    if (StationSession* s = ActiveSession()) CheckItem(kUseCtd, s->ctdCorrection.enabled);
    FillCastList();
    UpdateEnables();
}

// Kept apart from Refresh so that a click on the box can update the enabled states without
// rebuilding the cast list. As on the system page, the general switch comes first and the controls
// that depend on the box follow.
void StationToolCtdWindow::UpdateEnables() {
    const bool usable = Usable();
    EnableChildWindows(*this, usable);
    if (!usable) return;
    const bool on = IsItemChecked(kUseCtd);
    EnableItem(kMode, on);
    EnableItem(kModeText, on);
    EnableItem(kCastList, on);
}

void StationToolCtdWindow::FillCastList() {
    if (!HasItem(kCastList)) return;
    // Deleting and selecting rows can raise the same item-changed notification as a click. While
    // filling_ is set OnNotify ignores it; otherwise a refill could overwrite the session's
    // selected cast, even with -1, and announce a change nobody made.
    filling_ = true;
    DeleteAllRows(kCastList);
    if (StationSession* s = ActiveSession()) {
        int row = 0;
        // A cast without a file name is listed by its identity. Rows follow the order of CtdCasts,
        // so a row number is also the cast's index.
        for (const CtdCast& cast : s->CtdCasts())
            InsertRow(kCastList, row++,
                      cast.fileName.empty() ? cast.identity : Utf16ToUtf8(cast.fileName));
        // A stored -1 highlights the first row without changing the session. An index past the end
        // selects nothing: with three casts, row ends at 3, so 2 is selected and 3 is not.
        const int selected = std::max(0, s->ctdCorrection.selectedCast);
        if (selected < row) SelectRow(kCastList, selected);
    }
    filling_ = false;
}

// Reads the controls directly, as this page has no kept form and the base Validate accepts
// everything. No selected row is stored as -1.
void StationToolCtdWindow::Store(StationSession& s) {
    StationToolCtdForm form;
    form.enabled = IsItemChecked(kUseCtd);
    const std::vector<int> rows = GetSelectedRows(kCastList);
    form.selectedCast = rows.empty() ? -1 : rows.front();
    form.mode = GetCurSel(kMode) == 1 ? StationCtdMode::kCtdSalinityAdpTemperature
                                      : StationCtdMode::kCtdSoundSpeed;
    // The session passed in need not be the active one, so the live link counts only if the active
    // window holds this very session.
    IStationSessionWindow* active = ActiveWindow();
    const bool connected = active && active->GetStationSession() == &s && active->HasLiveLink();
    StoreStationCtd(form, s, connected, active != nullptr);
    // Clears the hidden depth in the cases where no depth from a measurement file applies: no
    // active window, or a connected one.
    if (!active || connected) SetItemText(kDepth, "");
}

bool StationToolCtdWindow::OnCommand(int id, int) {
    // A change of mode is marked as handled but writes nothing; Store picks the mode up later.
    // Other ids are reported as not handled.
    if (id != kUseCtd) return id == kMode;
    // The box switches the measurement's correction at once.
    if (StationSession* s = ActiveSession(); s && Usable())
        s->ctdCorrection.enabled = IsItemChecked(kUseCtd);
    UpdateEnables();
    return true;
}

int64_t StationToolCtdWindow::OnNotify(int id, ui::Notify& notify) {
    // A choice made by the user goes into the session at once, with -1 when no row is selected,
    // and the session then announces the data change. On a session that is not usable the
    // notification is swallowed without a write.
    if (id == kCastList && notify.code == ui::kLvnItemChanged && !filling_) {
        StationSession* s = ActiveSession();
        if (!s || !Usable()) return 0;
        const std::vector<int> rows = GetSelectedRows(kCastList);
        s->ctdCorrection.selectedCast = rows.empty() ? -1 : rows.front();
        s->Notify(kStationEventDataChanged);
        return 0;
    }
    return StationToolPageWindow::OnNotify(id, notify);
}

}  // namespace tessaro
