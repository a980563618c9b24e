/*
 * Puts a session's correction values into page controls and hands what the user typed to one model
 * per page. Each page is built in the same order: controls first, then texts and list entries,
 * then the session's values, then the enabled states, because each step reads or fills what the
 * one before it made. On the edge, heading and extrapolation pages Validate carries the typed
 * values into the model, and Store then passes the model nothing but the session, so Validate has
 * to come first. The CTD page has no such step: its Store reads the two combo boxes itself.
 */
#include "dialogs/ui/correction_pages.h"

#include <algorithm>

#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/text.h"
#include "base/ui/localizer_ui.h"
#include "dialogs/ui/setup_dialog_helpers.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kStringUseCtdSoundSpeed = 26843;
constexpr uint32_t kStringUseCtdSalinity = 26844;
constexpr uint32_t kStringManual = 26845;
constexpr uint32_t kStringByTimeStamp = 26846;
constexpr uint32_t kStringDepthMetres = 29957;
constexpr uint32_t kStringDepthFeet = 29958;

// Takes a position and a size, while MapDialogRect wants corners: (4, 16, 112, 18) becomes the
// rectangle 4, 16, 116, 34 in dialog units before it is mapped.
ui::Rect CorrectionDu(int x, int y, int cx, int cy) {
    return ui::Dialog::MapDialogRect({x, y, x + cx, y + cy}, 8);
}

void SetCorrectionCaption(ui::Window& w, const ParameterCatalog& catalog, int id, int32_t setupId) {
    w.SetItemText(id, Utf16ToUtf8(catalog.GetSetupCaptionById(setupId, true, false)));
}

// A label and its value box in one row of a page: the label at the left, the box right.
// Long captions with their units take two lines.
void LabelledEdit(ui::Window& w, int label, int edit, int y, uint32_t editStyle = 0) {
    w.CreateControl(ui::ControlKind::Static, label, CorrectionDu(4, y, 112, 18), "",
                    ui::kStyleVisible);
    // The extra style is added to the visible one. The CTD page passes read-only for its depth
    // box; the heading page passes nothing, so its boxes accept typing.
    w.CreateControl(ui::ControlKind::Edit, edit, CorrectionDu(120, y + 2, 44, 12), "",
                    ui::kStyleVisible | editStyle);
}

}  // namespace

// ---- edge estimates ----

CDlgToolEdgeEstimates::CDlgToolEdgeEstimates(ISessionWindowContainer* container,
                                             const ToolPageContext& context)
    : ToolPageWindow<CDlgToolEdgeEstimates>(container, context), model_(context) {}

// Each pair is a caption and the control it describes, in that order. The two group boxes are not
// listed here, since WideControls names them.
std::vector<CDlgToolEdgeEstimates::Row> CDlgToolEdgeEstimates::RightColumn() const {
    return {{kLeftMethodCaption, kLeftMethod},       {kLeftDistanceCaption, kLeftDistance},
            {kLeftEstimateCaption, kLeftEstimate},   {kRightMethodCaption, kRightMethod},
            {kRightDistanceCaption, kRightDistance}, {kRightEstimateCaption, kRightEstimate}};
}

bool CDlgToolEdgeEstimates::OnCreate() {
    const int groups[2] = {kLeftGroup, kRightGroup};
    // Each row holds caption and control identifiers alternately, so column 2 * r is a caption and
    // 2 * r + 1 its control. The loop below depends on this order.
    const int rows[2][6] = {{kLeftMethodCaption, kLeftMethod, kLeftDistanceCaption, kLeftDistance,
                             kLeftEstimateCaption, kLeftEstimate},
                            {kRightMethodCaption, kRightMethod, kRightDistanceCaption,
                             kRightDistance, kRightEstimateCaption, kRightEstimate}};
    for (int bank = 0; bank < 2; ++bank) {
        // The left bank's box starts at 2 and the right one's at 82. With a height of 76 this
        // leaves a gap of 4 units between them.
        const int top = 2 + bank * 80;
        CreateControl(ui::ControlKind::GroupBox, groups[bank], CorrectionDu(2, top, 182, 76), "",
                      ui::kStyleVisible);
        CreateControl(ui::ControlKind::Static, rows[bank][0], CorrectionDu(8, top + 16, 90, 10), "",
                      ui::kStyleVisible);
        CreateControl(ui::ControlKind::ComboBox, rows[bank][1], CorrectionDu(100, top + 14, 62, 12),
                      "", ui::kStyleVisible);
        for (int r = 1; r < 3; ++r) {
            // For the left bank (top 2) the distance row lands at 34 and the estimate row at 54.
            // The method row above is placed separately because it has a combo box in place of an
            // edit box.
            const int y = top + 12 + r * 20;
            CreateControl(ui::ControlKind::Static, rows[bank][2 * r], CorrectionDu(8, y, 90, 18),
                          "", ui::kStyleVisible);
            CreateControl(ui::ControlKind::Edit, rows[bank][2 * r + 1],
                          CorrectionDu(118, y + 2, 44, 12), "", ui::kStyleVisible);
        }
    }
    Retranslate();
    ApplyTabletItemHeight(IsTabletMode(), *this, {kLeftMethod, kRightMethod});
    Load();
    Refresh();
    return true;
}

// Filling a combo box again replaces its entries, so both selections are read before and put back
// after. This works because the entries keep their meaning by position, whatever the language.
// During creation there is no choice to keep yet, and Load sets it right afterwards.
void CDlgToolEdgeEstimates::Retranslate() {
    LocalizerUi::TranslateDialog(*this, 0);
    const auto& methods = context_.catalog->GetLabelList(LabelList::kEdgeMethod);
    const int left = GetCurSel(kLeftMethod), right = GetCurSel(kRightMethod);
    FillChoiceCombo(*this, kLeftMethod, methods);
    FillChoiceCombo(*this, kRightMethod, methods);
    SetCurSel(kLeftMethod, left);
    SetCurSel(kRightMethod, right);
}

// False means only that there is no session. A page whose window does not exist yet reports true
// without touching the controls; OnCreate calls Load again once they are there.
bool CDlgToolEdgeEstimates::Load() {
    if (!session_) return false;
    if (!IsWindow()) return true;
    // In the form's arrays index 0 is the left bank and index 1 the right; ReadForm and
    // UpdateEnables use the same order.
    const EdgeEstimatesForm f = model_.Load(*session_);
    const Localizer& language = Language();
    SetCurSel(kLeftMethod, f.method[0]);
    SetCurSel(kRightMethod, f.method[1]);
    LocalizerUi::SetDlgItemLocalNumber(*this, kLeftDistance, f.distance[0], 2, language);
    LocalizerUi::SetDlgItemLocalNumber(*this, kRightDistance, f.distance[1], 2, language);
    LocalizerUi::SetDlgItemLocalNumber(*this, kLeftEstimate, f.estimate[0], 1, language);
    LocalizerUi::SetDlgItemLocalNumber(*this, kRightEstimate, f.estimate[1], 1, language);
    return true;
}

// Serves both the check and the enabled states, so these follow what the controls show now and not
// what the session has stored. Numbers are read with the same Language() that Load wrote them
// with; a different one could misread the decimal separator.
EdgeEstimatesForm CDlgToolEdgeEstimates::ReadForm() const {
    const Localizer& language = Language();
    EdgeEstimatesForm f;
    f.method[0] = GetCurSel(kLeftMethod);
    f.method[1] = GetCurSel(kRightMethod);
    f.distance[0] = LocalizerUi::GetDlgItemLocalNumber(*this, kLeftDistance, language);
    f.distance[1] = LocalizerUi::GetDlgItemLocalNumber(*this, kRightDistance, language);
    f.estimate[0] = LocalizerUi::GetDlgItemLocalNumber(*this, kLeftEstimate, language);
    f.estimate[1] = LocalizerUi::GetDlgItemLocalNumber(*this, kRightEstimate, language);
    return f;
}

// The captions are written here as well as the states, so a refresh also picks up a changed
// caption from the catalogue.
void CDlgToolEdgeEstimates::Refresh() {
    const ParameterCatalog& catalog = *context_.catalog;
    namespace id = tool_setup;
    const std::pair<int, int32_t> captions[] = {
        {kLeftMethodCaption, id::kLeftMethod},       {kLeftDistanceCaption, id::kLeftDistance},
        {kLeftEstimateCaption, id::kLeftEstimate},   {kRightMethodCaption, id::kRightMethod},
        {kRightDistanceCaption, id::kRightDistance}, {kRightEstimateCaption, id::kRightEstimate}};
    for (const auto& [control, parameter] : captions)
        SetCorrectionCaption(*this, catalog, control, parameter);
    UpdateEnables();
}

void CDlgToolEdgeEstimates::UpdateEnables() {
    const EdgeEstimatesEnables e = EnablesOf(ReadForm(), Usable());
    // The page-wide state has to be set first, because it covers the estimate controls too and
    // would overwrite their own states. When the page is off, the early return keeps a bank's flag
    // from switching its estimate on again.
    EnableChildWindows(*this, e.all);
    if (!e.all) return;
    EnableItem(kLeftEstimateCaption, e.estimate[0]);
    EnableItem(kLeftEstimate, e.estimate[0]);
    EnableItem(kRightEstimateCaption, e.estimate[1]);
    EnableItem(kRightEstimate, e.estimate[1]);
}

bool CDlgToolEdgeEstimates::Validate() { return model_.Validate(ReadForm()); }

// The second argument is true only for a session that exists and is the active one, so the model
// can tell that case from a reset of some other session.
bool CDlgToolEdgeEstimates::ResetToField(Session* s) {
    return model_.ResetToField(s, s && s == ActiveSession(), ActiveWindowHandle());
}

bool CDlgToolEdgeEstimates::OnCommand(int id, int code) {
    // Only a new method can change which estimates are enabled. Typing in the edit boxes is left
    // unhandled here and is read later by ReadForm.
    if ((id == kLeftMethod || id == kRightMethod) && code == ui::kCbnSelChange) {
        UpdateEnables();
        return true;
    }
    return false;
}

// ---- heading correction and GPS offsets ----

CDlgToolHeading::CDlgToolHeading(ISessionWindowContainer* container, const ToolPageContext& context)
    : ToolPageWindow<CDlgToolHeading>(container, context), model_(context) {}

// OnCreate builds the controls from this list, so its order is the order on the page, and a row
// added here gets its label and box without further layout code. Its caption and value still have
// to be added to Load and Validate.
std::vector<CDlgToolHeading::Row> CDlgToolHeading::RightColumn() const {
    return {{kDeclinationCaption, kDeclination},
            {kHeadingCorrectionCaption, kHeadingCorrection},
            {kHdtCorrectionCaption, kHdtCorrection},
            {kOffsetXCaption, kOffsetX},
            {kOffsetYCaption, kOffsetY}};
}

bool CDlgToolHeading::OnCreate() {
    int y = 4;
    for (const Row& row : RightColumn()) {
        LabelledEdit(*this, row.label, row.control, y);
        // A label is 18 units high, so a step of 22 leaves 4 between rows. The five rows start at
        // 4, 26, 48, 70 and 92.
        y += 22;
    }
    Retranslate();
    Load();
    Refresh();
    return true;
}

bool CDlgToolHeading::Load() {
    if (!session_) return false;
    if (!IsWindow()) return true;
    const ParameterCatalog& catalog = *context_.catalog;
    namespace id = tool_setup;
    // The captions are set on loading because this page's Refresh does nothing but enable or
    // disable the controls.
    SetCorrectionCaption(*this, catalog, kDeclinationCaption, id::kMagneticDeclination);
    SetCorrectionCaption(*this, catalog, kHeadingCorrectionCaption, id::kHeadingCorrection);
    SetCorrectionCaption(*this, catalog, kHdtCorrectionCaption, id::kHdtHeadingCorrection);
    SetCorrectionCaption(*this, catalog, kOffsetXCaption, id::kOffsetX);
    SetCorrectionCaption(*this, catalog, kOffsetYCaption, id::kOffsetY);
    const HeadingForm f = model_.Load(*session_);
    const Localizer& language = Language();
    LocalizerUi::SetDlgItemLocalNumber(*this, kDeclination, f.magneticDeclination, 1, language);
    LocalizerUi::SetDlgItemLocalNumber(*this, kHeadingCorrection, f.headingCorrection, 1, language);
    LocalizerUi::SetDlgItemLocalNumber(*this, kHdtCorrection, f.hdtHeadingCorrection, 1, language);
    LocalizerUi::SetDlgItemLocalNumber(*this, kOffsetX, f.offsetX, 2, language);
    LocalizerUi::SetDlgItemLocalNumber(*this, kOffsetY, f.offsetY, 2, language);
    return true;
}

bool CDlgToolHeading::Validate() {
    const Localizer& language = Language();
    HeadingForm f;
    f.magneticDeclination = LocalizerUi::GetDlgItemLocalNumber(*this, kDeclination, language);
    f.headingCorrection = LocalizerUi::GetDlgItemLocalNumber(*this, kHeadingCorrection, language);
    f.hdtHeadingCorrection = LocalizerUi::GetDlgItemLocalNumber(*this, kHdtCorrection, language);
    f.offsetX = LocalizerUi::GetDlgItemLocalNumber(*this, kOffsetX, language);
    f.offsetY = LocalizerUi::GetDlgItemLocalNumber(*this, kOffsetY, language);
    // The session goes along with the form here, unlike on the edge page. It is passed on as it
    // stands, so it can be null when no session is active.
    return model_.Validate(f, session_);
}

bool CDlgToolHeading::ResetToField(Session* s) {
    return model_.ResetToField(s, s && s == ActiveSession(), ActiveWindowHandle());
}

// ---- profile extrapolation ----

CDlgToolProfileExtrapolation::CDlgToolProfileExtrapolation(ISessionWindowContainer* container,
                                                           const ToolPageContext& context)
    : ToolPageWindow<CDlgToolProfileExtrapolation>(container, context), model_(context) {}

bool CDlgToolProfileExtrapolation::OnCreate() {
    // The controls belong to the shared ExtrapolationControls object; this page only gives their
    // origin and forwards width, language and enabled state to it.
    controls_.Create(2, 2);
    Retranslate();
    Load();
    Refresh();
    return true;
}

void CDlgToolProfileExtrapolation::Retranslate() {
    LocalizerUi::TranslateDialog(*this, 0);
    // The lists must be filled before Load runs, since Show can select only entries that exist.
    controls_.FillLists(*context_.catalog, true);
}

bool CDlgToolProfileExtrapolation::Load() {
    if (!session_) return false;
    // Without a window the model is not loaded either, yet the result is still true because a
    // session is there.
    if (IsWindow()) controls_.Show(model_.Load(*session_), Language());
    return true;
}

bool CDlgToolProfileExtrapolation::Validate() {
    const ExtrapolationForm typed = controls_.Read(Language());
    // A rejected form returns before the box is touched, so the user's entry stays visible for
    // correction. Kept() is compared with the typed count only after the check has passed.
    if (!model_.Validate(typed)) return false;
    // A top cell count below the first cell goes in as 1: the box says so.
    if (model_.Kept().topCellCount != typed.topCellCount && IsWindow())
        SetItemInt(extrapolation_ctl::kTopCellCount, uint32_t(model_.Kept().topCellCount));
    return true;
}

bool CDlgToolProfileExtrapolation::ResetToField(Session* s) {
    return model_.ResetToField(s, s && s == ActiveSession(), ActiveWindowHandle());
}

bool CDlgToolProfileExtrapolation::OnCommand(int, int code) {
    // The identifier is ignored: a new selection in whichever combo box of the page re-evaluates
    // the enabled states.
    if (code != ui::kCbnSelChange) return false;
    Refresh();
    return true;
}

// ---- CTD sound-speed correction ----

CDlgToolCtd::CDlgToolCtd(ISessionWindowContainer* container, const ToolPageContext& context)
    : ToolPageWindow<CDlgToolCtd>(container, context), model_(context) {}

bool CDlgToolCtd::OnCreate() {
    CreateControl(ui::ControlKind::CheckBox, kUseCtd, CorrectionDu(4, 4, 178, 10), "",
                  ui::kStyleVisible);
    LabelledEdit(*this, kDepthText, kDepth, 16, ui::kCtlReadOnly);
    CreateControl(ui::ControlKind::Static, kSoundSpeedText, CorrectionDu(4, 36, 178, 10), "",
                  ui::kStyleVisible);
    CreateControl(ui::ControlKind::ComboBox, kSoundSpeed, CorrectionDu(4, 48, 178, 12), "",
                  ui::kStyleVisible);
    CreateControl(ui::ControlKind::Static, kMethodText, CorrectionDu(4, 66, 178, 10), "",
                  ui::kStyleVisible);
    CreateControl(ui::ControlKind::ComboBox, kMethod, CorrectionDu(4, 78, 178, 12), "",
                  ui::kStyleVisible);
    // This frame is never visible. It only marks the place of the list, which takes over its
    // mapped rectangle on the next line.
    CreateControl(ui::ControlKind::Frame, kListPlace, CorrectionDu(4, 96, 178, 148), "", 0);
    CreateControl(ui::ControlKind::ListView, kCastList, GetItemRect(kListPlace), "",
                  ui::kStyleVisible);
    InsertColumn(kCastList, 0, "", GetItemRect(kCastList).Width() - 4);
    ApplyTabletItemHeight(IsTabletMode(), *this, {kSoundSpeed, kMethod});
    Retranslate();
    // Load shows only the depth on this page, so the two choices start from these defaults and not
    // from the session. They can be selected only after Retranslate has added the entries.
    SetCurSel(kSoundSpeed, kCtdUseSoundSpeed);
    SetCurSel(kMethod, kCtdManual);
    Load();
    Refresh();
    return true;
}

void CDlgToolCtd::OnSize(int width, int height) {
    // The base class goes first so that the column is measured against the list's new width. The
    // check for the list covers a size change that arrives before OnCreate has made it.
    ToolPageWindow<CDlgToolCtd>::OnSize(width, height);
    if (HasItem(kCastList)) SetColumnWidth(kCastList, 0, GetItemRect(kCastList).Width() - 4);
}

void CDlgToolCtd::Retranslate() {
    LocalizerUi::TranslateDialog(*this, 0);
    const int speed = GetCurSel(kSoundSpeed), method = GetCurSel(kMethod);
    ResetItemContent(kSoundSpeed);
    // The order of the entries matters: Store and the enabled states work with the selected index,
    // so both lists must keep the order that the kCtd constants stand for.
    AddItemString(kSoundSpeed, Localizer::LoadStringUtf8(kStringUseCtdSoundSpeed));
    AddItemString(kSoundSpeed, Localizer::LoadStringUtf8(kStringUseCtdSalinity));
    ResetItemContent(kMethod);
    AddItemString(kMethod, Localizer::LoadStringUtf8(kStringManual));
    AddItemString(kMethod, Localizer::LoadStringUtf8(kStringByTimeStamp));
    // A negative index means that nothing was selected, as on the first call when the lists are
    // still empty; it becomes 0, the first entry.
    SetCurSel(kSoundSpeed, std::max(speed, 0));
    SetCurSel(kMethod, std::max(method, 0));
}

void CDlgToolCtd::ShowDepth(Session* s) {
    // The depth is shown only for a session that has a data file, is not connected, and has a CTD
    // session to go with it. Otherwise the box is emptied, so no depth of an earlier session stays
    // behind.
    if (!s || !s->HasDataFilePath() || s->IsConnected() || !context_.CtdSession()) {
        SetItemText(kDepth, "");
        return;
    }
    ZtsValue v;
    const bool metric = context_.Metric();
    // The value is requested in the unit that UpdateControls names in the label, both chosen by
    // Metric(). If it cannot be read, the box shows zero and not a blank.
    const double depth =
        s->Transect().setup.GetValue(tool_setup::kTransducerDepth, v, metric ? "m" : "ft")
            ? v.ToDouble()
            : 0.0;
    LocalizerUi::SetDlgItemLocalNumber(*this, kDepth, depth, 2, Language());
}

bool CDlgToolCtd::Load() {
    if (!session_) return false;
    if (IsWindow()) ShowDepth(session_);
    return true;
}

void CDlgToolCtd::Refresh() {
    UpdateControls();
    FillCastList();
}

void CDlgToolCtd::UpdateControls() {
    SetItemText(kDepthText, Localizer::LoadStringUtf8(context_.Metric() ? kStringDepthMetres
                                                                        : kStringDepthFeet));
    if (session_) {
        // The box shows the measurement's switch, and Apply stores what it shows.
        CheckItem(kUseCtd, session_->castOption != 0);
        model_.SetUseCtd(session_->castOption != 0);
    }
    // Without a session the check box keeps its last state, but the enabled states are still
    // brought up to date.
    UpdateChoiceEnables();
}

void CDlgToolCtd::UpdateChoiceEnables() {
    const CtdEnables e =
        CtdEnablesOf(session_, Usable(), context_.CtdSession() != nullptr, GetCurSel(kMethod));
    EnableChildWindows(*this, e.all);
    if (!e.all) return;
    EnableItem(kSoundSpeed, e.choices);
    EnableItem(kMethod, e.choices);
    EnableItem(kCastList, e.castList);
}

void CDlgToolCtd::FillCastList() {
    // The list is emptied even when there is no CTD session, so casts of a closed window do not
    // linger.
    DeleteAllRows(kCastList);
    if (Session* ctd = context_.CtdSession()) {
        int row = 0;
        // Rows follow the order of CtdCasts(), which makes the row number the cast's position. A
        // cast without a file name is listed by its identity.
        for (const CtdCast& cast : ctd->CtdCasts())
            InsertRow(kCastList, row++,
                      cast.fileName.empty() ? cast.identity : Utf16ToUtf8(cast.fileName));
        if (session_) {
            const int selected = model_.RowFor(*session_);
            // The model learns the row before the list does, so a change reported by SelectRow
            // would find it already set. With no casts row is 0, and the test below then keeps row
            // 0 from being selected.
            model_.SetSelectedRow(selected);
            if (selected < row) SelectRow(kCastList, selected);
        }
    }
}

bool CDlgToolCtd::Store(Session* s) {
    const bool stored = model_.Store(s, GetCurSel(kSoundSpeed), GetCurSel(kMethod));
    if (IsWindow() && s) {
        ShowDepth(s);
        // Storing can leave the model on another cast than the one highlighted, so the list
        // follows it. The row is checked against the list's length, and a failed store leaves the
        // highlight alone.
        const int row = model_.SelectedRow();
        if (stored && row >= 0 && row < GetItemCount(kCastList)) SelectRow(kCastList, row);
    }
    return stored;
}

bool CDlgToolCtd::OnCommand(int id, int code) {
    if (id == kUseCtd) {
        // Takes effect on the session at once, without waiting for Store. With no session the
        // click changes nothing but the enabled states.
        if (session_) model_.SwitchCorrection(*session_, IsItemChecked(kUseCtd));
        UpdateChoiceEnables();
        return true;
    }
    if (id == kMethod && code == ui::kCbnSelChange) {
        UpdateChoiceEnables();
        return true;
    }
    // A new sound-speed choice counts as handled although nothing happens yet; Store reads the
    // selection later.
    return id == kSoundSpeed;
}

int64_t CDlgToolCtd::OnNotify(int id, ui::Notify& notify) {
    if (id == kCastList && notify.code == ui::kLvnItemChanged) {
        if (!session_) return 0;
        const std::vector<int> rows = GetSelectedRows(kCastList);
        // An empty selection is passed on as -1, and of several selected rows only the first
        // counts. The method goes along because the model needs to know whether casts are picked
        // by hand.
        model_.PickCast(*session_, rows.empty() ? -1 : rows.front(), GetCurSel(kMethod));
        return 0;
    }
    return ToolPageWindow<CDlgToolCtd>::OnNotify(id, notify);
}

}  // namespace tessaro
