/*
 * Implements the shared page behaviour and four of the tool pages as thin layers between controls
 * and models. A container event sets session_, then Load puts the values into the controls and
 * Refresh sets captions and enables, in that order because some enables are worked out from what
 * the controls show. Clicks change the page, not the session; edits reach a model in Validate, and
 * Store then hands it just the session, so Validate has to come first. The beam offsets page has
 * no model and keeps its numbers itself.
 */
#include "dialogs/ui/tool_page_windows.h"

#include <algorithm>
#include <cmath>

#include "app/ui/listeners.h"
#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/text.h"
#include "base/ui/localizer_ui.h"
#include "dialogs/ui/correction_pages.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kStringCompassHeading = 27187;
constexpr uint32_t kStringGpsHeading = 26731;
constexpr uint32_t kStringAutomatic = 26681;
constexpr uint32_t kStringConstant = 26599;

std::string Caption(const ParameterCatalog& catalog, int32_t id) {
    return Utf16ToUtf8(catalog.GetSetupCaptionById(id, true, false));
}

// The thresholds page's controls.
constexpr ThresholdsControlIds kToolThresholdsIds{
    CDlgToolThresholds::kMinBeamSnrText,   CDlgToolThresholds::kMinBeamSnr,
    CDlgToolThresholds::kCellScreening,    CDlgToolThresholds::kCompositeTracks,
    CDlgToolThresholds::kCorrelationGroup, CDlgToolThresholds::kCorrelationScreening,
    CDlgToolThresholds::kMethodText,       CDlgToolThresholds::kMethod,
    CDlgToolThresholds::kMinimumText,      CDlgToolThresholds::kMinimum,
    CDlgToolThresholds::kMaximumText,      CDlgToolThresholds::kMaximum,
    CDlgToolThresholds::kStrengthText,     CDlgToolThresholds::kStrengthBar,
    CDlgToolThresholds::kStrength};

}  // namespace

// ---- what every page shares ----

template <class T>
Session* ToolPageWindow<T>::ActiveSession() const {
    // Null both without a container and without an active window, so callers need only one test.
    ISessionWindow* active = this->container ? this->container->Active() : nullptr;
    return active ? active->GetSession() : nullptr;
}

template <class T>
int32_t ToolPageWindow<T>::ActiveWindowHandle() const {
    ISessionWindow* active = this->container ? this->container->Active() : nullptr;
    ui::Window* w = active ? active->GetWindow() : nullptr;
    return w && w->IsWindow() ? int32_t(w->Handle()) : 0;
}

template <class T>
void ToolPageWindow<T>::OnSwcEvent(int32_t event, int32_t, int32_t) {
    if (event != kSwcActiveChanged && event != kSwcStepChanged) return;
    // Taken even while the page has no window, so a page created later finds it in its first Load.
    // With no active session it becomes null, Load leaves the controls alone and Refresh runs with
    // Usable false.
    session_ = ActiveSession();
    if (!this->IsWindow()) return;
    Load();
    Refresh();
}

template <class T>
int32_t ToolPageWindow<T>::OnUiEvent(int32_t code, int32_t) {
    if (code != kUiDisplayChanged || !this->IsWindow()) return 0;
    // Retranslate may empty and refill a combo box, which loses its selection, so Load has to
    // follow. Load also replaces typed values that have not been validated.
    Retranslate();
    Load();
    Refresh();
    return 0;
}

template <class T>
void ToolPageWindow<T>::Retranslate() {
    LocalizerUi::TranslateDialog(*this, 0);
}

template <class T>
void ToolPageWindow<T>::OnSize(int width, int) {
    const int margin = Du(0, 0, 8, 8).Width();
    AlignToolPageRightColumn(*this, RightColumn(), width, margin);
    for (int id : WideControls()) {
        if (!this->HasItem(id)) continue;
        ui::Rect r = this->GetItemRect(id);
        // The gap on the right equals the one on the left: a control starting at 8 on a page 300
        // wide ends at 292. Its width stays at least 20 pixels.
        r.right = std::max(r.left + 20, width - r.left);
        this->MoveItem(id, r);
    }
}

// The template's members are defined in this source, so a page class needs its instantiation here;
// without it, a page implemented in another source would not link.
template class ToolPageWindow<CDlgToolSystemSettings>;
template class ToolPageWindow<CDlgToolThresholds>;
template class ToolPageWindow<CDlgToolAveraging>;
template class ToolPageWindow<CDlgToolBeamOffsets>;
template class ToolPageWindow<CDlgToolEdgeEstimates>;
template class ToolPageWindow<CDlgToolHeading>;
template class ToolPageWindow<CDlgToolProfileExtrapolation>;
template class ToolPageWindow<CDlgToolCtd>;

// ---- system settings ----

CDlgToolSystemSettings::CDlgToolSystemSettings(ISessionWindowContainer* container,
                                               const ToolPageContext& context)
    : ToolPageWindow<CDlgToolSystemSettings>(container, context), model_(context) {}

std::vector<CDlgToolSystemSettings::Row> CDlgToolSystemSettings::RightColumn() const {
    // The heading source is absent because it stretches as a wide control. The last two captions
    // stand to the right of their check boxes, and just their right end moves.
    return {{kTransducerDepthCaption, kTransducerDepth},
            {kScreeningDistanceCaption, kScreeningDistance},
            {kSalinityCaption, kSalinity},
            {kTemperatureCaption, kUserTemperature},
            {kSoundSpeedCaption, kFixedSoundSpeed}};
}

bool CDlgToolSystemSettings::OnCreate() {
    const auto label = [this](int id, int y) {
        CreateControl(ui::ControlKind::Static, id, Du(4, y + 2, 112, 10), "", ui::kStyleVisible);
    };
    const auto edit = [this](int id, int x, int y) {
        CreateControl(ui::ControlKind::Edit, id, Du(x, y, 44, 12), "", ui::kStyleVisible);
    };
    label(kTransducerDepthCaption, 4);
    edit(kTransducerDepth, 120, 4);
    label(kScreeningDistanceCaption, 20);
    edit(kScreeningDistance, 120, 20);
    label(kSalinityCaption, 36);
    edit(kSalinity, 120, 36);
    label(kHeadingSourceCaption, 52);
    CreateControl(ui::ControlKind::ComboBox, kHeadingSource, Du(4, 64, 176, 12), "",
                  ui::kStyleVisible);
    label(kReferenceCaption, 82);
    // An invisible frame that reserves a place: its mapped rectangle is read back below to
    // position the toolbar. The depth and coordinate frames serve the same way.
    CreateControl(ui::ControlKind::Frame, kReferencePlace, Du(4, 94, 176, 16), "", 0);
    label(kDepthCaption, 114);
    CreateControl(ui::ControlKind::Frame, kDepthPlace, Du(4, 126, 176, 16), "", 0);
    label(kCoordinateCaption, 146);
    CreateControl(ui::ControlKind::Frame, kCoordinatePlace, Du(4, 158, 176, 16), "", 0);
    CreateControl(ui::ControlKind::GroupBox, kSoundSpeedGroup, Du(2, 180, 182, 50), "",
                  ui::kStyleVisible);
    CreateControl(ui::ControlKind::CheckBox, kTemperatureCheck, Du(8, 194, 12, 10), "",
                  ui::kStyleVisible);
    CreateControl(ui::ControlKind::Static, kTemperatureCaption, Du(22, 194, 94, 10), "",
                  ui::kStyleVisible);
    edit(kUserTemperature, 120, 192);
    CreateControl(ui::ControlKind::CheckBox, kSoundSpeedCheck, Du(8, 212, 12, 10), "",
                  ui::kStyleVisible);
    CreateControl(ui::ControlKind::Static, kSoundSpeedCaption, Du(22, 212, 94, 10), "",
                  ui::kStyleVisible);
    edit(kFixedSoundSpeed, 120, 210);
    // Fills the heading source list, which must have its entries before Load can select one.
    Retranslate();

    // All three bars carry the same control id; OnCommand tells clicks apart by the button ids,
    // which differ across the bars.
    MakeToolPageCheckBar(referenceBar_, *this, kToolBarId, GetItemRect(kReferencePlace),
                         {{kSystem, "S"},
                          {kBottomTrack, "BT"},
                          {kGpsGga, "G"},
                          {kGpsVtg, "V"},
                          {kLoop, "L"},
                          {kSmba, "SM"}});
    MakeToolPageCheckBar(coordinateBar_, *this, kToolBarId, GetItemRect(kCoordinatePlace),
                         {{kBeam, "B"}, {kXyz, "X"}, {kEnu, "E"}});
    MakeToolPageCheckBar(depthBar_, *this, kToolBarId, GetItemRect(kDepthPlace),
                         {{kDepthVerticalBeam, "VB"}, {kDepthBottomTrack, "BT"}});
    ApplyTabletItemHeight(IsTabletMode(), *this, {kHeadingSource});
    Load();
    Refresh();
    return true;
}

void CDlgToolSystemSettings::Retranslate() {
    LocalizerUi::TranslateDialog(*this, 0);
    ResetItemContent(kHeadingSource);
    // The entry order fixes the values: index 0 is heading source 1 and index 1 is heading source
    // 2, as ReadForm and ShowForm convert them.
    AddItemString(kHeadingSource, Localizer::LoadStringUtf8(kStringCompassHeading));
    AddItemString(kHeadingSource, Localizer::LoadStringUtf8(kStringGpsHeading));
}

void CDlgToolSystemSettings::Refresh() {
    namespace id = tool_setup;
    const ParameterCatalog& catalog = *context_.catalog;
    const std::pair<int, int32_t> captions[] = {
        {kTransducerDepthCaption, id::kTransducerDepth},
        {kScreeningDistanceCaption, id::kScreeningDistance},
        {kSalinityCaption, id::kSalinity},
        {kHeadingSourceCaption, id::kHeadingSource},
        {kReferenceCaption, id::kTrackReference},
        {kDepthCaption, id::kDepthReference},
        {kCoordinateCaption, id::kCoordinateSystem},
        {kTemperatureCaption, id::kUserTemperature},
        {kSoundSpeedCaption, id::kFixedSoundSpeed},
    };
    // Replaces the texts set by Retranslate, so the catalogue has the last word on these captions
    // at each reload.
    for (const auto& [control, parameter] : captions)
        SetItemText(control, Caption(catalog, parameter));
    UpdateEnables();
}

void CDlgToolSystemSettings::UpdateEnables() {
    const SystemSettingsEnables e = EnablesOf(ReadForm(), Usable());
    EnableChildWindows(*this, e.all);
    for (ui::ToolBar* bar : {&referenceBar_, &coordinateBar_, &depthBar_}) bar->Enable(e.all);
    // When the page as a whole is off it must stop here, because the calls below could enable
    // single controls again.
    if (!e.all) return;
    EnableItem(kUserTemperature, e.userTemperature);
    EnableItem(kFixedSoundSpeed, e.fixedSoundSpeed);
    EnableItem(kSalinity, e.salinity);
    EnableItem(kTemperatureCheck, e.temperatureBox);
}

SystemSettingsForm CDlgToolSystemSettings::ReadForm() const {
    SystemSettingsForm f;
    f.pressedTrack = -1;
    const int tracks[] = {kSystem, kBottomTrack, kGpsGga, kGpsVtg};
    // Counts down so that the lowest pressed index wins: with kGpsGga (2) and kGpsVtg (3) both
    // down, the result is 2. With none down it stays -1.
    for (int i = 3; i >= 0; --i)
        if (referenceBar_.IsButtonChecked(tracks[i])) f.pressedTrack = i;
    f.loopPressed = referenceBar_.IsButtonChecked(kLoop);
    f.smbaPressed = referenceBar_.IsButtonChecked(kSmba);
    // A bar with no button down reads as 2, the same as kEnu; the depth bar likewise falls back to
    // 1.
    f.coordinateSystem = coordinateBar_.IsButtonChecked(kBeam)  ? 0
                         : coordinateBar_.IsButtonChecked(kXyz) ? 1
                                                                : 2;
    f.depthReference = depthBar_.IsButtonChecked(kDepthVerticalBeam) ? 0 : 1;
    const Localizer& language = Language();
    f.transducerDepth = LocalizerUi::GetDlgItemLocalNumber(*this, kTransducerDepth, language);
    f.screeningDistance = LocalizerUi::GetDlgItemLocalNumber(*this, kScreeningDistance, language);
    f.salinity = LocalizerUi::GetDlgItemLocalNumber(*this, kSalinity, language);
    f.userTemperature = LocalizerUi::GetDlgItemLocalNumber(*this, kUserTemperature, language);
    f.fixedSoundSpeed = LocalizerUi::GetDlgItemLocalNumber(*this, kFixedSoundSpeed, language);
    // The form counts heading sources from 1 and the list from 0; a list without a selection reads
    // as the first entry, 1.
    f.headingSource = std::max(0, GetCurSel(kHeadingSource)) + 1;
    f.userTemperatureOn = IsItemChecked(kTemperatureCheck);
    f.fixedSoundSpeedOn = IsItemChecked(kSoundSpeedCheck);
    return f;
}

void CDlgToolSystemSettings::ShowBars(const SystemSettingsForm& f) {
    const int tracks[] = {kSystem, kBottomTrack, kGpsGga, kGpsVtg};
    // Each button is set outright, pressed or not, which leaves at most one of the four down; a
    // pressedTrack of -1 releases them all.
    for (int i = 0; i < 4; ++i) referenceBar_.CheckButton(tracks[i], f.pressedTrack == i);
    referenceBar_.CheckButton(kLoop, f.loopPressed);
    referenceBar_.CheckButton(kSmba, f.smbaPressed);
    coordinateBar_.CheckButton(kBeam, f.coordinateSystem == 0);
    coordinateBar_.CheckButton(kXyz, f.coordinateSystem == 1);
    coordinateBar_.CheckButton(kEnu, f.coordinateSystem == 2);
    depthBar_.CheckButton(kDepthVerticalBeam, f.depthReference == 0);
    depthBar_.CheckButton(kDepthBottomTrack, f.depthReference == 1);
}

void CDlgToolSystemSettings::ShowForm(const SystemSettingsForm& f) {
    const Localizer& language = Language();
    LocalizerUi::SetDlgItemLocalNumber(*this, kSalinity, f.salinity, 1, language);
    LocalizerUi::SetDlgItemLocalNumber(*this, kTransducerDepth, f.transducerDepth, 2, language);
    LocalizerUi::SetDlgItemLocalNumber(*this, kScreeningDistance, f.screeningDistance, 2, language);
    SetCurSel(kHeadingSource, f.headingSource - 1);
    ShowBars(f);
    LocalizerUi::SetDlgItemLocalNumber(*this, kUserTemperature, f.userTemperature, 1, language);
    LocalizerUi::SetDlgItemLocalNumber(*this, kFixedSoundSpeed, f.fixedSoundSpeed, 2, language);
    CheckItem(kTemperatureCheck, f.userTemperatureOn);
    CheckItem(kSoundSpeedCheck, f.fixedSoundSpeedOn);
}

bool CDlgToolSystemSettings::Load() {
    if (!session_) return false;
    // The result says whether there is a session, not whether anything was shown: a page without a
    // window still returns true.
    if (!IsWindow()) return true;
    ShowForm(model_.Load(*session_));
    // The screening marker of a TQ-K4 measurement: the screening distance follows the
    // transducer depth. Without it the depth edit mirrors nothing.
    depthEdit_ = DrawHelp::EditBoxUsgsHack();
    const std::string model = session_->SystemInfo().texts[0];
    // Attach takes the depth text that ShowForm has just written, so it must come after it. The
    // model name is compared without regard to case.
    if (session_->markerPresent && CompareTextNoCase(model.c_str(), "TQ-K4") == 0)
        depthEdit_.Attach(*this, kTransducerDepth, kScreeningDistance, session_->markerValue,
                          session_->markerText, context_.Metric(), GetItemText(kTransducerDepth));
    return true;
}

bool CDlgToolSystemSettings::Validate() {
    if (!session_) return false;
    SystemSettingsForm form = ReadForm();
    // The form may come back changed, which is why the bars are drawn from it afterwards; the
    // edits keep what was typed, also on a refusal.
    const bool ok = model_.Validate(form, session_);
    if (!IsWindow()) return false;  // destroyed under the refusal's message
    ShowBars(form);  // a correction refused for want of its test is released
    return ok;
}

bool CDlgToolSystemSettings::Store(Session* s) { return model_.Store(s); }

bool CDlgToolSystemSettings::ResetToField(Session* s) {
    // The test of s matters when nothing is active: ActiveSession is then null too, and two nulls
    // would compare equal.
    return model_.ResetToField(s, s && s == ActiveSession(), ActiveWindowHandle());
}

void CDlgToolSystemSettings::OnSwcEvent(int32_t event, int32_t a, int32_t b) {
    // The base call comes first because it brings session_ up to date, and the corrections must be
    // refreshed for the new session. That refresh happens even when the page has no window.
    ToolPageWindow<CDlgToolSystemSettings>::OnSwcEvent(event, a, b);
    if ((event == kSwcActiveChanged || event == kSwcStepChanged) && session_)
        model_.RefreshLockedCorrections(*session_);
}

bool CDlgToolSystemSettings::OnCommand(int id, int code) {
    if (depthEdit_.OnEditCommand(id, code)) return true;
    SystemSettingsForm form = ReadForm();
    switch (id) {
        case kSystem:
        case kBottomTrack:
        case kGpsGga:
        // Relies on the four ids being consecutive and in the order of the ReferenceButton values:
        // kGpsGga gives 26084 - 26082 = 2.
        case kGpsVtg: form.ClickReference(ReferenceButton(id - kSystem)); break;
        case kLoop: form.ClickReference(ReferenceButton::kLoop); break;
        case kSmba: form.ClickReference(ReferenceButton::kSmba); break;
        case kBeam:
        case kXyz:
        case kEnu: form.coordinateSystem = id - kBeam; break;
        case kDepthVerticalBeam:
        case kDepthBottomTrack: form.depthReference = id - kDepthVerticalBeam; break;
        case kTemperatureCheck: UpdateEnables(); return true;
        case kSoundSpeedCheck:
            // The fixed sound speed replaces the measured temperature and the salinity.
            CheckItem(kTemperatureCheck, false);
            UpdateEnables();
            return true;
        default: return false;
    }
    // Puts the exclusive state back on the bars, since their buttons are made as separate toggles.
    ShowBars(form);
    return true;
}

// ---- thresholds ----

CDlgToolThresholds::CDlgToolThresholds(ISessionWindowContainer* container,
                                       const ToolPageContext& context, int adminLevel)
    : ToolPageWindow<CDlgToolThresholds>(container, context), model_(context),
      adminLevel_(adminLevel) {}

bool CDlgToolThresholds::OnCreate() {
    CreateThresholdsControls(*this, kToolThresholdsIds, kStrengthMax);
    Retranslate();
    ApplyTabletItemHeight(IsTabletMode(), *this, {kMethod});
    Load();
    UpdateEnables();
    return true;
}

void CDlgToolThresholds::Retranslate() {
    LocalizerUi::TranslateDialog(*this, 0);
    ResetItemContent(kMethod);
    // Index 0 is automatic and 1 constant; the index itself is the form's method value.
    AddItemString(kMethod, Localizer::LoadStringUtf8(kStringAutomatic));
    AddItemString(kMethod, Localizer::LoadStringUtf8(kStringConstant));
}

bool CDlgToolThresholds::Load() {
    if (!session_) return false;
    if (!IsWindow()) return true;
    const ThresholdsForm f = model_.Load(*session_);
    ShowThresholdsForm(*this, kToolThresholdsIds, f, Language());
    correlationOn_ = f.correlationScreening;
    return true;
}

ThresholdsForm CDlgToolThresholds::ReadForm() const {
    return ReadThresholdsForm(*this, kToolThresholdsIds, Language());
}

void CDlgToolThresholds::UpdateEnables() {
    ThresholdsForm f = ReadForm();
    // The flag replaces what the box shows. Load, a click on the box and a successful reset set
    // it, so after a reset the enables count screening as off until the next Load or click.
    f.correlationScreening = correlationOn_;
    ApplyThresholdsEnables(*this, kToolThresholdsIds, EnablesOf(f, Usable(), adminLevel_));
}

// A null session_ is passed on to the model here, whereas the other pages in this source refuse it
// first.
bool CDlgToolThresholds::Validate() { return model_.Validate(ReadForm(), session_); }

bool CDlgToolThresholds::Store(Session* s) {
    const bool stored = model_.Store(s);
    // A refused store puts the composite tracks box back to the model's kept value; the other
    // controls keep what was entered.
    if (!stored && IsWindow()) CheckItem(kCompositeTracks, model_.Kept().compositeTracks);
    return stored;
}

bool CDlgToolThresholds::ResetToField(Session* s) {
    if (!model_.ResetToField(s, s && s == ActiveSession(), ActiveWindowHandle())) return false;
    correlationOn_ = false;
    return true;
}

bool CDlgToolThresholds::OnCommand(int id, int code) {
    // A combo box sends other codes too; just a changed selection calls for new enables.
    if (id == kMethod && code == ui::kCbnSelChange) {
        UpdateEnables();
        return true;
    }
    if (id == kCorrelationScreening) {
        correlationOn_ = IsItemChecked(kCorrelationScreening);
        UpdateEnables();
        return true;
    }
    return false;
}

int64_t CDlgToolThresholds::OnNotify(int id, ui::Notify& notify) {
    if (id == kStrengthBar && notify.code == ui::kSliderPosChanged) {
        // Follows the slider as it moves. ReadForm takes the strength from the slider, so this
        // edit is for display.
        SetItemInt(kStrength, notify.value);
        return 0;
    }
    return ToolPageWindow<CDlgToolThresholds>::OnNotify(id, notify);
}

// ---- averaging ----

CDlgToolAveraging::CDlgToolAveraging(ISessionWindowContainer* container,
                                     const ToolPageContext& context)
    : ToolPageWindow<CDlgToolAveraging>(container, context), model_(context) {}

bool CDlgToolAveraging::OnCreate() {
    CreateControl(ui::ControlKind::Static, kSamplesText, Du(4, 8, 108, 10), "", ui::kStyleVisible);
    CreateControl(ui::ControlKind::Edit, kSamples, Du(132, 6, 44, 12), "", ui::kStyleVisible);
    Retranslate();
    Load();
    Refresh();
    return true;
}

bool CDlgToolAveraging::Load() {
    if (!session_) return false;
    if (IsWindow()) SetItemInt(kSamples, uint32_t(model_.Load(*session_)));
    return true;
}

bool CDlgToolAveraging::Validate() {
    // Without a session the number is not even read and the page reports failure.
    return session_ && model_.Validate(GetItemInt(kSamples), session_);
}

bool CDlgToolAveraging::ResetToField(Session* s) {
    return model_.ResetToField(s, s && s == ActiveSession(), ActiveWindowHandle());
}

// ---- beam offsets ----

CDlgToolBeamOffsets::CDlgToolBeamOffsets(ISessionWindowContainer* container,
                                         const ToolPageContext& context)
    : ToolPageWindow<CDlgToolBeamOffsets>(container, context) {}

bool CDlgToolBeamOffsets::OnCreate() {
    for (int i = 0; i < 4; ++i) {
        // kOffsetTexts serves twice, as the labels' control ids here and as string ids for their
        // texts below. Rows are 18 dialog units apart: for i = 3 the label is at 8 + 54 = 62 and
        // the edit at 60.
        CreateControl(ui::ControlKind::Static, kOffsetTexts[i], Du(4, 8 + 18 * i, 108, 10), "",
                      ui::kStyleVisible);
        CreateControl(ui::ControlKind::Edit, kOffsets[i], Du(132, 6 + 18 * i, 44, 12), "",
                      ui::kStyleVisible);
    }
    // The labels carry their texts from the start (this page is not translated when it
    // is made, only on a later language change).
    for (int id : kOffsetTexts) SetItemText(id, Localizer::LoadStringUtf8(uint32_t(id)));
    Load();
    Refresh();
    return true;
}

bool CDlgToolBeamOffsets::Load() {
    if (!session_) return false;
    // Shows the page's own numbers whichever session is active, so they carry over from one
    // measurement to the next; they are 0 until the first Validate.
    if (IsWindow())
        for (int i = 0; i < 4; ++i) SetItemInt(kOffsets[i], offsets_[i]);
    return true;
}

bool CDlgToolBeamOffsets::Validate() {
    if (!session_) return false;
    // The one place that fills offsets_; typed values that were not validated are lost at the next
    // Load.
    for (int i = 0; i < 4; ++i) offsets_[i] = int16_t(GetItemInt(kOffsets[i]));
    return true;
}

bool CDlgToolBeamOffsets::ResetToField(Session* s) {
    if (!s || s != ActiveSession()) return false;
    // No offset is cleared; the session is just told of a change, together with the active
    // window's handle. A null session, or one that is not active, was refused above.
    s->Notify(kSessionChangedByWindow, ActiveWindowHandle(), 0);
    return true;
}

}  // namespace tessaro
