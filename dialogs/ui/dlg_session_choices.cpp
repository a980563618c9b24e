/*
 * Holds the small modal dialogs that change one or a few settings of a session. The one-list
 * dialogs share DlgSessionChoice, which builds the window, selects the current row and handles the
 * buttons; each of them supplies Fill, InitialSelection and Apply, and these must agree on what a
 * row index means. The display and measurement dialogs load several values from the transect's
 * setup when they open and store them together on OK. The sample number dialog touches no session
 * and only keeps the number entered.
 */
#include "dialogs/ui/dlg_session_choices.h"

#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "catalogue/parameter_catalog.h"
#include "dialogs/session_choices.h"
#include "dialogs/ui/setup_dialog_helpers.h"
#include "measurement/session.h"
#include "platform/ui/message_box.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kStringDisplaySettingsCaption = 27721;  // "Discharge Display Settings"
constexpr uint32_t kStringDisplaySettingsOk = 25001;
constexpr uint32_t kStringDisplaySettingsCancel = 25002;

// The texts are added in the order given, and their positions are the row indexes that
// InitialSelection and Apply work with. {27187, 26731} puts 27187 in row 0 and 26731 in row 1, so
// reordering a list changes what a selection means.
void AddTexts(ui::Window& w, int id, std::initializer_list<uint32_t> texts) {
    for (uint32_t t : texts) w.AddItemString(id, Localizer::LoadStringUtf8(t));
}

// The ids come from the dialog that is run, so one layout serves all the one-list dialogs. The
// label is left empty here because DlgSessionChoice::OnInitDialog sets its text.
ui::DialogTemplate OneListTemplate(uint32_t caption, int label, int combo, int ok, int cancel) {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.captionId = caption;
    t.cx = 200;
    t.cy = 62;
    t.items = {
        {K::Static, label, 8, 12, 80, 8, ""},
        {K::ComboBox, combo, 92, 10, 100, 12, ""},
        {K::DefButton, ok, 42, 40, 50, 14, "OK"},
        {K::Button, cancel, 108, 40, 50, 14, "Cancel"},
    };
    return t;
}

// For dialogs whose Cancel button has an id of its own: that id and the toolkit's kIdCancel both
// have to end the dialog.
bool IsCancel(int id, int cancel) { return id == cancel || id == ui::kIdCancel; }

}  // namespace

// ---- the one-list dialogs ----

DlgSessionChoice::DlgSessionChoice(ParameterCatalog& catalog, Session& session,
                                   IStatusHandler* status, uint32_t caption, int labelId,
                                   int comboId)
    : catalog_(catalog), session_(session), status_(status), caption_(caption), label_(labelId),
      combo_(comboId) {}

DlgSessionChoice::~DlgSessionChoice() { Destroy(); }

int DlgSessionChoice::Run(ui::Window* owner) {
    return DoModal(owner, OneListTemplate(caption_, label_, combo_, kOk, kCancel));
}

bool DlgSessionChoice::OnInitDialog() {
    CenterOnParent();
    ApplyTabletItemHeight(*this, {combo_}, true);
    // The rows must exist before InitialSelection's index can be selected, so Fill comes first.
    Fill();
    SetCurSel(combo_, InitialSelection());
    FocusItem(combo_);
    LocalizerUi::SetWindowTextFromString(*this, caption_);
    // The label above the list repeats the window title, both loaded from caption_.
    SetItemText(label_, Localizer::LoadStringUtf8(caption_));
    LocalizerUi::TranslateControl(*this, kOk);
    LocalizerUi::TranslateControl(*this, kCancel);
    // False goes with the FocusItem call above. By the usual dialog convention it says that the
    // focus is already placed, so the default focus does not replace it.
    return false;
}

bool DlgSessionChoice::OnCommand(int id, int code) {
    if (id == kOk) {
        // An Apply that returns false would keep the dialog open. The four versions below all
        // return true, so OK closes each of them, even after a message.
        if (Apply(GetCurSel(combo_))) EndDialog(ui::kIdOk);
        return true;
    }
    if (IsCancel(id, kCancel)) {
        EndDialog(ui::kIdCancel);
        return true;
    }
    return Dialog::OnCommand(id, code);
}

void DlgHeadingSource::Fill() { AddTexts(*this, kCombo, {27187, 26731}); }
int DlgHeadingSource::InitialSelection() {
    const int source = session_.GetHeadingSource();
    // Sources 1 and 2 become rows 0 and 1. Other values give -1, which selects no row, rather than
    // pointing outside the two-row list.
    return source == 1 || source == 2 ? source - 1 : -1;
}
bool DlgHeadingSource::Apply(int selection) {
    ApplyHeadingSource(session_, catalog_, selection, status_);
    return true;
}

void DlgGpsSelect::Fill() { AddTexts(*this, kCombo, {25006, 25007}); }
// The status counts from 1 and the rows from 0: 2 selects row 1, and 0 gives -1, no row.
int DlgGpsSelect::InitialSelection() { return int(session_.GetGpsConnectedStatus()) - 1; }
bool DlgGpsSelect::Apply(int selection) {
    const GpsSelectResult r = ApplyGpsSelect(session_, catalog_, selection, status_);
    // A failed send is reported with the catalogue's text for the error code, but the dialog still
    // closes with OK, as the return below does not depend on it.
    if (r.sendFailed)
        LocalizerUi::MessageBox(this, Utf16ToUtf8(catalog_.ErrorText(int32_t(r.errorCode))),
                                Localizer::LoadStringUtf8(kCaption), ui::kMbOk);
    return true;
}

void DlgMeasurementMethod::Fill() { AddTexts(*this, kCombo, {27183, 27184, 27185}); }
int DlgMeasurementMethod::InitialSelection() {
    // Again counted from 1, here over three rows: 3 selects row 2 and 0 selects none.
    return int(session_.GetMeasurementMethodStatus()) - 1;
}
bool DlgMeasurementMethod::Apply(int selection) {
    ApplyMeasurementMethod(session_, catalog_, selection, status_);
    return true;
}

void DlgCompositeTracks::Fill() { AddTexts(*this, kCombo, {26679, 26680}); }
// Unlike the dialogs above, the session's value is the row index itself, so nothing is subtracted.
int DlgCompositeTracks::InitialSelection() { return session_.GetUseCompositeTracks(); }
bool DlgCompositeTracks::Apply(int selection) {
    const CompositeTracksResult r = ApplyCompositeTracks(session_, catalog_, selection, status_);
    if (r.refused) {
        // After a refusal the list goes back to row 0 before the message appears, so the rejected
        // choice is no longer shown behind it. The dialog then closes with OK.
        SetCurSel(kCombo, 0);
        std::u16string name = session_.Name();
        // The name is cut to 259 UTF-16 units before it goes into the message: one of 300 units
        // loses its last 41.
        if (name.size() > 259) name.resize(259);
        LocalizerUi::MessageBox(
            this, Localizer::LoadStringUtf8(kStringCorrectionApplied, Utf16ToUtf8(name)),
            Localizer::LoadStringUtf8(kStringWarning), ui::kMbOk);
    }
    return true;
}

// ---- display settings ----

DlgDisplaySettings::~DlgDisplaySettings() { Destroy(); }

// The buttons use the toolkit's own ids, so OnCommand needs a single test for Cancel, without
// IsCancel.
ui::DialogTemplate DlgDisplaySettings::Template() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.caption = "Discharge Display Settings";
    t.cx = 220;
    t.cy = 88;
    t.items = {
        {K::Static, kCoordLabel, 8, 12, 100, 8, ""},
        {K::ComboBox, kCoord, 112, 10, 100, 12, ""},
        {K::Static, kTrackLabel, 8, 30, 100, 8, ""},
        {K::ComboBox, kTrack, 112, 28, 100, 12, ""},
        {K::Static, kDepthLabel, 8, 48, 100, 8, ""},
        {K::ComboBox, kDepth, 112, 46, 100, 12, ""},
        {K::DefButton, ui::kIdOk, 52, 68, 50, 14, "OK"},
        {K::Button, ui::kIdCancel, 118, 68, 50, 14, "Cancel"},
    };
    return t;
}

int DlgDisplaySettings::Run(ui::Window* owner) { return DoModal(owner, Template()); }

bool DlgDisplaySettings::OnInitDialog() {
    CenterOnParent();
    SetText(Localizer::LoadStringUtf8(kStringDisplaySettingsCaption));
    SetItemText(ui::kIdOk, Localizer::LoadStringUtf8(kStringDisplaySettingsOk));
    SetItemText(ui::kIdCancel, Localizer::LoadStringUtf8(kStringDisplaySettingsCancel));
    SetItemText(kCoordLabel, Utf16ToUtf8(catalog_.GetSetupCaptionById(20004, false, false)));
    SetItemText(kTrackLabel, Utf16ToUtf8(catalog_.GetSetupCaptionById(20005, false, false)));
    SetItemText(kDepthLabel, Utf16ToUtf8(catalog_.GetSetupCaptionById(20007, false, false)));
    FillChoiceCombo(*this, kCoord, catalog_.GetLabelList(LabelList::kCoordinateSystem));
    FillChoiceCombo(*this, kTrack, catalog_.GetLabelList(LabelList::kTrackReference));
    FillChoiceCombo(*this, kDepth, catalog_.GetLabelList(LabelList::kDepthReference));
    ApplyTabletItemHeight(*this, {kCoord, kTrack, kDepth}, true);
    // Done after the lists are filled. The stored values serve directly as row indexes, so a row
    // left alone is handed back by OK as the same number: a track value of 2 selects row 2 and
    // returns as 2.
    const ReferenceChoice c = LoadReferences(session_.Transect().setup);
    SetCurSel(kCoord, c.coordinateSystem);
    SetCurSel(kTrack, c.track);
    SetCurSel(kDepth, c.depthReference);
    return true;
}

bool DlgDisplaySettings::OnCommand(int id, int code) {
    if (id == ui::kIdOk) {
        // The three values go by position: coordinate system, track, depth. All are plain row
        // numbers, so the compiler would not notice two of them being swapped.
        StoreReferences(session_, {GetCurSel(kCoord), GetCurSel(kTrack), GetCurSel(kDepth)});
        EndDialog(ui::kIdOk);
        return true;
    }
    if (id == ui::kIdCancel) {
        EndDialog(ui::kIdCancel);
        return true;
    }
    return Dialog::OnCommand(id, code);
}

// ---- measurement settings ----

DlgMeasurementSettings::~DlgMeasurementSettings() { Destroy(); }

ui::DialogTemplate DlgMeasurementSettings::Template() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.captionId = kCaption;
    t.cx = 220;
    t.cy = 88;
    t.items = {
        {K::Static, kStartEdgeLabel, 8, 12, 100, 8, ""},
        {K::ComboBox, kStartEdge, 112, 10, 100, 12, ""},
        {K::Static, kRatedLabel, 8, 30, 100, 8, ""},
        {K::Edit, kRated, 112, 28, 60, 12, ""},
        {K::Static, kQualityLabel, 8, 48, 100, 8, ""},
        {K::ComboBox, kQuality, 112, 46, 100, 12, ""},
        {K::DefButton, kOk, 52, 68, 50, 14, "OK"},
        {K::Button, kCancel, 118, 68, 50, 14, "Cancel"},
    };
    return t;
}

int DlgMeasurementSettings::Run(ui::Window* owner) { return DoModal(owner, Template()); }

bool DlgMeasurementSettings::OnInitDialog() {
    CenterOnParent();
    LocalizerUi::TranslateDialog(*this, kCaption);
    SetItemText(kRatedLabel, Utf16ToUtf8(catalog_.GetSetupCaptionById(20017, true, false)));
    ApplyTabletItemHeight(*this, {kStartEdge, kQuality}, true);
    FillChoiceCombo(*this, kStartEdge, catalog_.GetLabelList(LabelList::kBank));
    FillChoiceCombo(*this, kQuality, catalog_.GetLabelList(LabelList::kQuality));
    // The unit system decides how the rated discharge is converted, and OK makes the same test
    // when storing. Both must agree, or an entry left unchanged would come back as a different
    // discharge.
    const bool metric = catalog_.unitSystem == kUnitsMetric;
    const MeasurementSettingsChoice c = LoadMeasurementSettings(session_.Transect().setup, metric);
    // A negative index means that there is no row to select for the stored value, and the list is
    // then left without a selection call. The quality list below follows the same rule.
    if (c.startEdge >= 0) SetCurSel(kStartEdge, c.startEdge);
    // Without a rated discharge to show, the edit stays empty instead of showing a made-up number.
    if (c.ratedRead)
        LocalizerUi::SetDlgItemLocalNumber(*this, kRated, c.ratedDischarge, 2,
                                           catalog_.GetLocalizer());
    if (c.quality >= 0) SetCurSel(kQuality, c.quality);
    return true;
}

bool DlgMeasurementSettings::OnCommand(int id, int code) {
    if (id == kOk) {
        MeasurementSettingsChoice c;
        c.startEdge = GetCurSel(kStartEdge);
        c.ratedDischarge =
            LocalizerUi::GetDlgItemLocalNumber(*this, kRated, catalog_.GetLocalizer());
        c.quality = GetCurSel(kQuality);
        // The fields reach the setup only here, in one call, so Cancel leaves it as it was.
        StoreMeasurementSettings(session_.Transect().setup, c, catalog_.unitSystem == kUnitsMetric);
        EndDialog(ui::kIdOk);
        return true;
    }
    if (IsCancel(id, kCancel)) {
        EndDialog(ui::kIdCancel);
        return true;
    }
    return Dialog::OnCommand(id, code);
}

// ---- debug sample ----

DlgDebugSample::~DlgDebugSample() { Destroy(); }

ui::DialogTemplate DlgDebugSample::Template() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.caption = "Enter sample number";
    t.cx = 160;
    t.cy = 56;
    t.items = {
        {K::Static, 1105, 8, 12, 50, 8, "Sample #"},
        {K::Edit, kNumber, 62, 10, 90, 12, ""},
        {K::DefButton, ui::kIdOk, 24, 34, 50, 14, "OK"},
        {K::Button, ui::kIdCancel, 86, 34, 50, 14, "Cancel"},
    };
    return t;
}

int DlgDebugSample::Run(ui::Window* owner) { return DoModal(owner, Template()); }

bool DlgDebugSample::OnInitDialog() {
    CenterOnParent();
    // The edit starts with the number already held, so running the same object again offers the
    // last number confirmed.
    SetItemInt(kNumber, number_);
    return true;
}

bool DlgDebugSample::OnCommand(int id, int code) {
    if (id == ui::kIdOk) {
        // Only OK writes number_; after Cancel it keeps its earlier value, so the caller has to
        // look at Run's result to tell the two apart.
        number_ = int32_t(GetItemInt(kNumber));
        EndDialog(ui::kIdOk);
        return true;
    }
    if (id == ui::kIdCancel) {
        EndDialog(ui::kIdCancel);
        return true;
    }
    return Dialog::OnCommand(id, code);
}

}  // namespace tessaro
