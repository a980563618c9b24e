/*
 * Lets the user enter the edges of a transect in two modal dialogs: one covers both banks with the
 * gauge readings, times and automatic edge settings, the other a single start or end edge. Each
 * builds an EdgeModel from the session, fills its controls from the model's fields when it opens
 * and, on OK, reads them back into the same structure. The model must accept the fields before
 * they are stored; a refusal shows a warning and keeps the dialog open. Whether the session is
 * connected and whether the layout has gauge data decide which controls are enabled or shown.
 */
#include "dialogs/ui/dlg_edge.h"

#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/time_base.h"
#include "base/ui/localizer_ui.h"
#include "catalogue/parameter_catalog.h"
#include "dialogs/ui/setup_dialog_helpers.h"
#include "measurement/session.h"
#include "platform/ui/message_box.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// A text's position in the combo box is the method's value: it is set from the model, compared
// with kEdgeMethodUserInput and stored again. The order must therefore follow the model's
// numbering.
constexpr uint32_t kMethodTexts[] = {26113, 26114, 26115};
constexpr uint32_t kBankTexts[] = {26111, 26112};
// Setup ids whose catalogue captions label the fields. In the method, distance and flow pairs the
// first entry is the left bank and the second the right.
constexpr int32_t kMethodId[2] = {20013, 20016};
constexpr int32_t kDistanceId[2] = {20011, 20014};
constexpr int32_t kFlowId[2] = {20012, 20015};
// Unlike the three pairs above, these go by edge: the first entry is the start edge, the second
// the end edge, whichever bank each lies on.
constexpr int32_t kGaugeId[2] = {20052, 20053};
constexpr int32_t kTimeId[2] = {20054, 20055};
constexpr uint32_t kTextAutoEdge = 27092, kTextGauge = 27190, kTextProfiles = 26723,
                   kTextShowDialog = 26724;

// The list is emptied first so that positions count from 0 in the order of texts, which the
// selections rely on.
void FillTexts(ui::Window& w, int id, std::initializer_list<uint32_t> texts) {
    w.ResetItemContent(id);
    for (uint32_t t : texts) w.AddItemString(id, Localizer::LoadStringUtf8(t));
}

void SetEdgeCaption(ui::Window& w, const ParameterCatalog& catalog, int id, int32_t setupId) {
    w.SetItemText(id, Utf16ToUtf8(catalog.GetSetupCaptionById(setupId, true, false)));
}

// Connection, definition version and unit system are read here once, when a dialog is constructed,
// not again while it is open.
EdgeModel ModelOf(const ParameterCatalog& catalog, Session& session) {
    return EdgeModel(session.Transect().setup, session.IsConnected(),
                     session.SystemInfo().definitionVersion, catalog.unitSystem == kUnitsMetric);
}

// Shared by both OK handlers, which return right after it without ending the dialog, so the user
// can correct the entry.
void RefuseDistance(ui::Window* owner) {
    LocalizerUi::MessageBoxFromStrings(owner, EdgeModel::kStringDistanceNotPositive,
                                       EdgeModel::kStringInputError,
                                       ui::kMbOk | ui::kMbIconWarning);
}

}  // namespace

// ---- Edge Inputs ----

DlgEdgeSettings::DlgEdgeSettings(ParameterCatalog& catalog, Session& session)
    : catalog_(catalog), model_(ModelOf(catalog, session)) {}

// The window is destroyed while this object is still whole. Once this body ends the members go,
// and virtual calls would reach only the base class.
DlgEdgeSettings::~DlgEdgeSettings() { Destroy(); }

// Most texts are left empty because OnInitDialog fills them from the catalogue and the string
// table. The caption id is the one TranslateDialog is given.
ui::DialogTemplate DlgEdgeSettings::Template() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.captionId = kCaption;
    t.cx = 250;
    t.cy = 292;
    t.items = {
        {K::Static, kStartEdgeLabel, 8, 10, 100, 8, ""},
        {K::ComboBox, kStartEdge, 120, 8, 120, 12, ""},
        {K::GroupBox, kLeftGroup, 4, 26, 242, 56, ""},
        {K::Static, kLeftMethodLabel, 10, 38, 106, 8, ""},
        {K::ComboBox, kLeftMethod, 120, 36, 120, 12, ""},
        {K::Static, kLeftDistanceLabel, 10, 52, 106, 8, ""},
        {K::Edit, kLeftDistance, 120, 50, 60, 12, ""},
        {K::Static, kLeftFlowLabel, 10, 66, 106, 8, ""},
        {K::Edit, kLeftFlow, 120, 64, 60, 12, ""},
        {K::GroupBox, kRightGroup, 4, 86, 242, 56, ""},
        {K::Static, kRightMethodLabel, 10, 98, 106, 8, ""},
        {K::ComboBox, kRightMethod, 120, 96, 120, 12, ""},
        {K::Static, kRightDistanceLabel, 10, 112, 106, 8, ""},
        {K::Edit, kRightDistance, 120, 110, 60, 12, ""},
        {K::Static, kRightFlowLabel, 10, 126, 106, 8, ""},
        {K::Edit, kRightFlow, 120, 124, 60, 12, ""},
        {K::GroupBox, kGaugeGroup, 4, 146, 242, 72, ""},
        {K::Static, kStartGaugeLabel, 10, 160, 106, 8, ""},
        {K::Edit, kStartGauge, 120, 158, 60, 12, ""},
        {K::Static, kStartTimeLabel, 10, 174, 106, 8, ""},
        {K::DateTime, kStartTime, 120, 172, 120, 12, ""},
        {K::Static, kEndGaugeLabel, 10, 188, 106, 8, ""},
        {K::Edit, kEndGauge, 120, 186, 60, 12, ""},
        {K::Static, kEndTimeLabel, 10, 202, 106, 8, ""},
        {K::DateTime, kEndTime, 120, 200, 120, 12, ""},
        {K::GroupBox, kAutoGroup, 4, 222, 242, 46, ""},
        {K::CheckBox, kAutoEdge, 10, 234, 100, 10, ""},
        {K::Static, kProfilesLabel, 10, 250, 106, 8, ""},
        {K::Edit, kProfiles, 120, 248, 40, 12, ""},
        {K::CheckBox, kShowDialog, 120, 234, 122, 10, ""},
        {K::DefButton, kOk, 66, 274, 50, 14, "OK"},
        {K::Button, kCancel, 134, 274, 50, 14, "Cancel"},
    };
    return t;
}

int DlgEdgeSettings::Run(ui::Window* owner) { return DoModal(owner, Template()); }

bool DlgEdgeSettings::OnInitDialog() {
    CenterOnParent();
    LocalizerUi::TranslateDialog(*this, kCaption);
    // Both lists must be filled before the loop below selects a method in them.
    FillTexts(*this, kLeftMethod, {kMethodTexts[0], kMethodTexts[1], kMethodTexts[2]});
    FillTexts(*this, kRightMethod, {kMethodTexts[0], kMethodTexts[1], kMethodTexts[2]});
    FillChoiceCombo(*this, kStartEdge, catalog_.GetLabelList(LabelList::kBank));

    const EdgeSettingsFields f = model_.LoadSettings(GetTimeUs());
    const Localizer& localizer = catalog_.GetLocalizer();
    // The row index has two meanings: the first three columns belong to the left or right bank,
    // the last two to the start or end edge. Row 1 thus labels the right bank's inputs and the end
    // edge's gauge and time, even when the end edge is on the left bank.
    const int labels[2][5] = {
        {kLeftMethodLabel, kLeftDistanceLabel, kLeftFlowLabel, kStartGaugeLabel, kStartTimeLabel},
        {kRightMethodLabel, kRightDistanceLabel, kRightFlowLabel, kEndGaugeLabel, kEndTimeLabel}};
    const int methods[2] = {kLeftMethod, kRightMethod};
    const int distances[2] = {kLeftDistance, kRightDistance};
    const int flows[2] = {kLeftFlow, kRightFlow};
    for (int bank = 0; bank < 2; ++bank) {
        SetEdgeCaption(*this, catalog_, labels[bank][0], kMethodId[bank]);
        SetEdgeCaption(*this, catalog_, labels[bank][1], kDistanceId[bank]);
        SetEdgeCaption(*this, catalog_, labels[bank][2], kFlowId[bank]);
        SetEdgeCaption(*this, catalog_, labels[bank][3], kGaugeId[bank]);
        SetEdgeCaption(*this, catalog_, labels[bank][4], kTimeId[bank]);
        SetCurSel(methods[bank], f.banks[bank].method);
        LocalizerUi::SetDlgItemLocalNumber(*this, distances[bank], f.banks[bank].distance, 2,
                                           localizer);
        LocalizerUi::SetDlgItemLocalNumber(*this, flows[bank], f.banks[bank].flow, 2, localizer);
    }
    CheckItem(kAutoEdge, f.autoEdge);
    // The number of profiles and the choice to show the dialog apply only with automatic edges, so
    // both follow that box, here and in OnAutoEdge.
    EnableItem(kProfiles, f.autoEdge);
    EnableItem(kShowDialog, f.autoEdge);
    SetItemInt(kProfiles, f.profiles);
    CheckItem(kShowDialog, f.showEdgeDialog);
    if (model_.GaugeInLayout()) {
        LocalizerUi::SetDlgItemLocalNumber(*this, kStartGauge, f.startGauge, 2, localizer);
        LocalizerUi::SetDlgItemLocalNumber(*this, kEndGauge, f.endGauge, 2, localizer);
        SetPickerStamp(*this, kStartTime, f.startTime);
        SetPickerStamp(*this, kEndTime, f.endTime);
    }
    // Needs the methods selected in the loop above, as it reads them back from the combo boxes.
    UpdateFlowFields();
    // Has to follow the enabling by f.autoEdge, which could otherwise switch the profile count and
    // the dialog box on again without a connection. The gauge readings stay editable.
    if (!model_.Connected())
        for (int id : {kAutoEdge, kProfiles, kShowDialog, kStartTime, kEndTime})
            EnableItem(id, false);
    // Without gauge data in the layout the automatic edge group is hidden together with the gauge
    // group, leaving only the start edge and the two banks.
    if (!model_.GaugeInLayout())
        for (int id : {kAutoEdge, kProfiles, kShowDialog, kProfilesLabel, kAutoGroup,
                       kStartGaugeLabel, kStartTimeLabel, kEndGaugeLabel, kEndTimeLabel,
                       kStartGauge, kStartTime, kEndGauge, kEndTime, kGaugeGroup})
            ShowItem(id, false);
    SetCurSel(kStartEdge, f.startEdge);
    SetItemText(kGaugeGroup, Localizer::LoadStringUtf8(kTextGauge));
    SetItemText(kAutoGroup, Localizer::LoadStringUtf8(kTextAutoEdge));
    SetItemText(kProfilesLabel, Localizer::LoadStringUtf8(kTextProfiles));
    SetItemText(kShowDialog, Localizer::LoadStringUtf8(kTextShowDialog));
    ApplyTabletItemHeight(*this, {kStartEdge, kLeftMethod, kRightMethod}, true);
    return true;
}

// A flow can be typed only for the user input method. A disabled field keeps its number, and OnOk
// still reads it.
void DlgEdgeSettings::UpdateFlowFields() {
    const bool left = GetCurSel(kLeftMethod) == kEdgeMethodUserInput;
    const bool right = GetCurSel(kRightMethod) == kEdgeMethodUserInput;
    EnableItem(kLeftFlowLabel, left);
    EnableItem(kLeftFlow, left);
    EnableItem(kRightFlowLabel, right);
    EnableItem(kRightFlow, right);
}

// Ticking the box replaces the profile count with the model's default, and clearing it writes 0,
// which OnOk also takes as off. The model itself is not touched before OK.
void DlgEdgeSettings::OnAutoEdge() {
    const bool on = IsItemChecked(kAutoEdge);
    EnableItem(kProfiles, on);
    EnableItem(kShowDialog, on);
    SetItemInt(kProfiles, on ? EdgeModel::kAutoEdgeProfiles : 0);
}

void DlgEdgeSettings::OnOk() {
    const Localizer& localizer = catalog_.GetLocalizer();
    const auto number = [&](int id) {
        return LocalizerUi::GetDlgItemLocalNumber(*this, id, localizer);
    };
    EdgeSettingsFields f;
    f.banks[0] = {GetCurSel(kLeftMethod), number(kLeftDistance), number(kLeftFlow)};
    f.banks[1] = {GetCurSel(kRightMethod), number(kRightDistance), number(kRightFlow)};
    f.profiles = int(number(kProfiles));
    // A count of 0 turns automatic edges off even with the box ticked. The conversion to int drops
    // decimals, so an entry of 0.5 becomes 0 and has that effect, while 10.9 becomes 10.
    f.autoEdge = IsItemChecked(kAutoEdge) && f.profiles != 0;
    f.showEdgeDialog = IsItemChecked(kShowDialog);
    f.startEdge = GetCurSel(kStartEdge);
    f.startGauge = number(kStartGauge);
    f.endGauge = number(kEndGauge);
    f.startTime = PickerStamp(*this, kStartTime);
    f.endTime = PickerStamp(*this, kEndTime);
    // Nothing has reached the model yet, so a refused entry leaves the stored settings as they
    // were.
    if (!model_.SettingsAccepted(f)) {
        RefuseDistance(this);
        return;
    }
    model_.StoreSettings(f);
    EndDialog(ui::kIdOk);
}

// Method lists react only to a changed selection; their other notifications are taken as handled
// without action. Ids not listed go to the base class.
bool DlgEdgeSettings::OnCommand(int id, int code) {
    switch (id) {
        case kOk: OnOk(); return true;
        case kCancel:
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        case kLeftMethod:
        case kRightMethod:
            if (code == ui::kCbnSelChange) UpdateFlowFields();
            return true;
        case kAutoEdge:
            if (code == ui::kBnClicked) OnAutoEdge();
            return true;
        default: return Dialog::OnCommand(id, code);
    }
}

// ---- Edge ----

DlgEdge::DlgEdge(ParameterCatalog& catalog, Session& session, bool startEdge)
    : catalog_(catalog), model_(ModelOf(catalog, session)), startEdge_(startEdge) {}

DlgEdge::~DlgEdge() { Destroy(); }

// The template has OK but no Cancel button; leaving without storing goes through kIdCancel in
// OnCommand.
ui::DialogTemplate DlgEdge::Template() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.captionId = kCaption;
    t.cx = 230;
    t.cy = 168;
    t.items = {
        {K::Static, kBankLabel, 8, 10, 100, 8, ""},
        {K::ComboBox, kBank, 112, 8, 110, 12, ""},
        {K::Static, kDistanceLabel, 8, 26, 100, 8, ""},
        {K::Edit, kDistance, 112, 24, 60, 12, ""},
        {K::Static, kMethodLabel, 8, 42, 100, 8, ""},
        {K::ComboBox, kMethod, 112, 40, 110, 12, ""},
        {K::Static, kFlowLabel, 8, 58, 100, 8, ""},
        {K::Edit, kFlow, 112, 56, 60, 12, ""},
        {K::Static, kGaugeLabel, 8, 74, 100, 8, ""},
        {K::Edit, kGauge, 112, 72, 60, 12, ""},
        {K::Static, kTimeLabel, 8, 90, 100, 8, ""},
        {K::DateTime, kTime, 112, 88, 110, 12, ""},
        {K::CheckBox, kShowDialog, 8, 106, 160, 10, ""},
        {K::Static, kNote, 8, 120, 214, 20, ""},
        {K::DefButton, kOk, 90, 148, 50, 14, "OK"},
    };
    return t;
}

int DlgEdge::Run(ui::Window* owner) { return DoModal(owner, Template()); }

bool DlgEdge::OnInitDialog() {
    CenterOnParent();
    LocalizerUi::TranslateDialog(*this, kCaption);
    FillTexts(*this, kBank, {kBankTexts[0], kBankTexts[1]});
    FillTexts(*this, kMethod, {kMethodTexts[0], kMethodTexts[1], kMethodTexts[2]});
    ApplyTabletItemHeight(*this, {kBank, kMethod}, true);
    // The bank must be selected before UpdateFields, which reads it from the combo box to choose
    // captions and values.
    SetCurSel(kBank, model_.InitialBank(startEdge_));
    UpdateFields();
    // The end edge is always the bank opposite the start edge.
    EnableItem(kBank, startEdge_);
    SetItemText(kShowDialog, Localizer::LoadStringUtf8(26724));
    const bool autoEdge = model_.AutoEdgeOn();
    // The box starts ticked whenever automatic edges are on. With them off it is hidden and clear,
    // so OnOk reads it as false.
    ShowItem(kShowDialog, autoEdge);
    CheckItem(kShowDialog, autoEdge);
    // Comes after the line that shows the box for automatic edges, because a layout without gauge
    // data hides it regardless. Hiding does not clear the tick, which OnOk still reads.
    if (!model_.GaugeInLayout())
        for (int id : {kGaugeLabel, kTimeLabel, kGauge, kTime, kShowDialog}) ShowItem(id, false);
    if (!model_.Connected()) EnableItem(kTime, false);
    FocusItem(kBank);
    // By the usual dialog convention, false says that the focus has already been placed and the
    // default control should not take it.
    return false;
}

// Two indices are at work: the bank chosen in the list selects the method, distance and flow
// captions, the edge selects those of gauge and time. An end edge on the left bank has bank 0 and
// edge 1, so it uses 20013, 20011 and 20012 with 20053 and 20055.
void DlgEdge::UpdateFields() {
    // Anything but position 1, including no selection, counts as bank 0, so the tables are never
    // indexed out of range.
    const int bank = GetCurSel(kBank) == 1 ? 1 : 0;
    const int edge = startEdge_ ? 0 : 1;
    SetEdgeCaption(*this, catalog_, kMethodLabel, kMethodId[bank]);
    SetEdgeCaption(*this, catalog_, kDistanceLabel, kDistanceId[bank]);
    SetEdgeCaption(*this, catalog_, kFlowLabel, kFlowId[bank]);
    SetEdgeCaption(*this, catalog_, kGaugeLabel, kGaugeId[edge]);
    SetEdgeCaption(*this, catalog_, kTimeLabel, kTimeId[edge]);
    // Loads the values anew for the chosen bank, so switching banks replaces whatever was typed
    // but not yet stored.
    const EdgeFields f = model_.LoadEdge(startEdge_, bank, GetTimeUs());
    const Localizer& localizer = catalog_.GetLocalizer();
    SetCurSel(kMethod, f.inputs.method);
    LocalizerUi::SetDlgItemLocalNumber(*this, kDistance, f.inputs.distance, 2, localizer);
    LocalizerUi::SetDlgItemLocalNumber(*this, kFlow, f.inputs.flow, 2, localizer);
    if (model_.GaugeInLayout()) {
        LocalizerUi::SetDlgItemLocalNumber(*this, kGauge, f.gauge, 2, localizer);
        SetPickerStamp(*this, kTime, f.time);
    }
    // Runs last because it depends on the method just selected.
    UpdateFlowFields();
}

void DlgEdge::UpdateFlowFields() {
    const bool user = GetCurSel(kMethod) == kEdgeMethodUserInput;
    EnableItem(kFlowLabel, user);
    EnableItem(kFlow, user);
}

void DlgEdge::OnOk() {
    const Localizer& localizer = catalog_.GetLocalizer();
    const auto number = [&](int id) {
        return LocalizerUi::GetDlgItemLocalNumber(*this, id, localizer);
    };
    EdgeFields f;
    f.bank = GetCurSel(kBank) == 1 ? 1 : 0;
    f.inputs = {GetCurSel(kMethod), number(kDistance), number(kFlow)};
    f.gauge = number(kGauge);
    f.time = PickerStamp(*this, kTime);
    f.showEdgeDialog = IsItemChecked(kShowDialog);
    // The check is a static function that sees only these fields, whereas the settings dialog asks
    // its model object.
    if (!EdgeModel::EdgeAccepted(f)) {
        RefuseDistance(this);
        return;
    }
    // The result of StoreEdge is kept beyond the end of the dialog. It is assigned only on an
    // accepted OK, not on cancel.
    switchedOff_ = model_.StoreEdge(startEdge_, f);
    EndDialog(ui::kIdOk);
}

// A new bank reloads all the fields, while a new method only enables or disables the flow and
// keeps what was typed.
bool DlgEdge::OnCommand(int id, int code) {
    switch (id) {
        case kOk: OnOk(); return true;
        case kCancel:
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        case kBank:
            if (code == ui::kCbnSelChange) UpdateFields();
            return true;
        case kMethod:
            if (code == ui::kCbnSelChange) UpdateFlowFields();
            return true;
        default: return Dialog::OnCommand(id, code);
    }
}

}  // namespace tessaro
