/*
 * Shows one row of a table of acoustic profiles as an editable form and sends the edited values to
 * the instrument on OK. OnInitDialog fills table_ through config_ and puts a row on screen; a
 * change in either combo box maps the two selections back to a profile and shows its row. OK reads
 * the fields, validates them and hands them to config_, whose outcome decides whether the dialog
 * closes, stays open or offers a retry. Typed values live only in the controls and are never
 * written back to table_, so choosing another profile discards them.
 */
#include "dialogs/ui/dlg_manual_configuration.h"

#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "catalogue/parameter_catalog.h"
#include "dialogs/ui/setup_dialog_helpers.h"
#include "measurement/session.h"
#include "platform/ui/message_box.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kManualConfigWarning = 27068;
constexpr uint32_t kStringCheckConnection = 25158;
constexpr uint32_t kManualConfigConnectionError = 25159;

// A session without the setting counts as false, the same as a stored zero. OnInitDialog passes
// the result to LoadInstrumentSetup.
bool DisableAutoVelocity(Session& session) {
    ZtsValue v;
    if (!session.Transect().setup.GetValue(kSetupDisableAutoVelocity, v)) return false;
    return v.ToInt64() != 0;
}

}  // namespace

// The link flag is worked out once, when the dialog object is built. The connection is tested
// before IsConnected, so a session without one gives false.
DlgManualConfiguration::DlgManualConfiguration(Session& session, ParameterCatalog& catalog)
    : session_(session), catalog_(catalog),
      config_(session.GetConnection(), session.GetConnection() && session.IsConnected()) {}

// Destroy is called here because overrides of this class can no longer be reached once the base
// destructor runs.
DlgManualConfiguration::~DlgManualConfiguration() { Destroy(); }

ui::DialogTemplate DlgManualConfiguration::Template() {
    ui::DialogTemplate t;
    t.caption = "Manual Configuration";
    t.cx = 210;
    t.cy = 139;
    // The four labels left empty get their text in OnInitDialog, where the string table and the
    // unit system are known.
    t.items = {
        {ui::ControlKind::Static, kModeLabel, 10, 10, 90, 8, "Profiling Mode"},
        {ui::ControlKind::ComboBox, kMode, 110, 8, 90, 12, ""},
        {ui::ControlKind::Static, kFrequencyLabel, 10, 27, 90, 8, "Frequency (KHz)"},
        {ui::ControlKind::ComboBox, kFrequency, 110, 25, 90, 12, ""},
        {ui::ControlKind::Static, kCellSizeLabel, 10, 44, 95, 8, ""},
        {ui::ControlKind::Edit, kCellSize, 110, 42, 90, 12, ""},
        {ui::ControlKind::Static, kCellCountLabel, 10, 61, 95, 8, ""},
        {ui::ControlKind::Edit, kCellCount, 110, 59, 90, 12, ""},
        {ui::ControlKind::Static, kBlankingLabel, 10, 78, 95, 8, ""},
        {ui::ControlKind::Edit, kBlanking, 110, 76, 90, 12, ""},
        {ui::ControlKind::Static, kPulseLabel, 10, 95, 95, 8, ""},
        {ui::ControlKind::Edit, kPulse, 110, 93, 90, 12, ""},
        {ui::ControlKind::DefButton, kOk, 45, 117, 55, 14, "OK"},
        {ui::ControlKind::Button, kCancel, 110, 117, 55, 14, "Cancel"},
    };
    return t;
}

bool DlgManualConfiguration::Metric() const { return catalog_.unitSystem == kUnitsMetric; }

// Works purely from the combo box indices, so it depends on the order in which OnInitDialog adds
// the entries. The result may be kNone, which callers must handle before using it as an index.
AcqProfile DlgManualConfiguration::SelectedProfile() const {
    return ProfileOfSelection(GetCurSel(kFrequency), GetCurSel(kMode));
}

bool DlgManualConfiguration::OnInitDialog() {
    CenterOnParent();
    ApplyTabletItemHeight(*this, {kMode, kFrequency}, true);
    // The order of these entries is fixed: mode 0 is the kStringProfileIc text and mode 1 is PC,
    // frequency 0 is 1000 and frequency 1 is 3000. ShowPulseSeparation and the SetCurSel call
    // below rely on index 1.
    AddItemString(kMode, Localizer::LoadStringUtf8(kStringProfileIc));
    AddItemString(kMode, "PC");
    AddItemString(kFrequency, "1000");
    AddItemString(kFrequency, "3000");
    const bool metric = Metric();
    SetItemText(kCellSizeLabel,
                Localizer::LoadStringUtf8(metric ? kStringCellSizeM : kStringCellSizeFt));
    SetItemText(kCellCountLabel, Localizer::LoadStringUtf8(kStringCellCount));
    SetItemText(kBlankingLabel,
                Localizer::LoadStringUtf8(metric ? kStringBlankingM : kStringBlankingFt));
    SetItemText(kPulseLabel, metric ? "Pulse Separation (m)" : "Pulse Separation (ft)");
    // Needs the combo boxes filled first, since ShowProfileValues selects entries in them. With
    // kNone nothing is selected here and the fields stay blank.
    const AcqProfile shown = config_.LoadInstrumentSetup(DisableAutoVelocity(session_), table_);
    if (shown != AcqProfile::kNone) ShowProfileValues(shown);
    // Only the TQ-K4 offers both frequencies.
    if (!InstrumentModelIs(session_, "TQ-K4")) {
        SetCurSel(kFrequency, 1);
        EnableItem(kFrequency, false);
    }
    // Reads the mode box, so it has to follow the selection made from the loaded profile.
    ShowPulseSeparation();
    // The user cannot change the mode: it stays as the shown profile set it.
    EnableItem(kMode, false);
    FocusItem(kFrequency);
    return false;
}

// Pulse separation applies to mode index 1 (PC) only; any other index, including no selection,
// hides the field and its label.
void DlgManualConfiguration::ShowPulseSeparation() {
    const bool pc = GetCurSel(kMode) == 1;
    ShowItem(kPulseLabel, pc);
    ShowItem(kPulse, pc);
}

// Copies a row of table_ into the controls, in the units named by the labels. kNone is turned away
// first because it must not index the table.
void DlgManualConfiguration::ShowProfileValues(AcqProfile profile) {
    if (profile == AcqProfile::kNone) return;
    SetCurSel(kMode, ModeIndexOf(profile));
    SetCurSel(kFrequency, FrequencyIndexOf(profile));
    const ProfileInputs in = InputsOfProfile(table_[int(profile)], Metric());
    const Localizer& localizer = catalog_.GetLocalizer();
    LocalizerUi::SetDlgItemLocalNumber(*this, kCellSize, in.cellSize, 2, localizer);
    LocalizerUi::SetDlgItemLocalNumber(*this, kCellCount, in.cellCount, 0, localizer);
    LocalizerUi::SetDlgItemLocalNumber(*this, kBlanking, in.blankingDistance, 2, localizer);
    // For other profiles the field keeps its old text.
    if (IsPulseCoherent(profile))
        LocalizerUi::SetDlgItemLocalNumber(*this, kPulse, in.pulseSeparation, 2, localizer);
}

// The values are positional: cell count comes before cell size here, although the form shows them
// the other way round. The pulse field is read even while hidden.
ProfileInputs DlgManualConfiguration::ReadInputs() const {
    const Localizer& localizer = catalog_.GetLocalizer();
    return {LocalizerUi::GetDlgItemLocalNumber(*this, kCellCount, localizer),
            LocalizerUi::GetDlgItemLocalNumber(*this, kCellSize, localizer),
            LocalizerUi::GetDlgItemLocalNumber(*this, kBlanking, localizer),
            LocalizerUi::GetDlgItemLocalNumber(*this, kPulse, localizer)};
}

// A non-zero stringId wins and text is ignored; text is shown only when stringId is 0.
void DlgManualConfiguration::Warn(uint32_t stringId, const std::string& text) {
    if (stringId)
        LocalizerUi::MessageBoxFromStrings(this, stringId, kManualConfigWarning,
                                           ui::kMbOk | ui::kMbIconError);
    else
        LocalizerUi::MessageBox(this, text, Localizer::LoadStringUtf8(kManualConfigWarning),
                                ui::kMbOk | ui::kMbIconError);
}

void DlgManualConfiguration::Ok() {
    const AcqProfile profile = SelectedProfile();
    const ProfileInputs inputs = ReadInputs();
    const InputProblem problem = ValidateProfileInputs(profile, inputs, Metric());
    // Nothing is sent before the input passes, and the dialog stays open so that the user can
    // correct it.
    if (problem.stringId || !problem.text.empty()) {
        Warn(problem.stringId, problem.text);
        return;
    }
    // Without a profile there is nothing to send, so OK simply closes the dialog.
    if (profile == AcqProfile::kNone) {
        EndDialog(ui::kIdOk);
        return;
    }
    // Each Retry sends the same inputs again, as they were read before the loop; the fields are
    // not read anew.
    for (;;) {
        const ApplyOutcome outcome = config_.ApplyProfile(profile, inputs, Metric());
        if (outcome.ok) {
            EndDialog(ui::kIdOk);
            return;
        }
        if (outcome.linkMissing) {
            LocalizerUi::MessageBoxFromStrings(this, kStringCheckConnection,
                                               kManualConfigConnectionError,
                                               ui::kMbOk | ui::kMbIconWarning);
            return;
        }
        // The failure came before the reset was done, so there is no half-finished sequence to
        // offer again. The dialog stays open.
        if (!outcome.resetDone) {
            Warn(kStringSendFailed, {});
            return;
        }
        // The instrument took the reset and now runs its defaults: say so, and offer to
        // send the whole sequence again.
        if (LocalizerUi::MessageBoxFromStrings(this, kStringResetThenFailed, kManualConfigWarning,
                                               ui::kMbRetryCancel | ui::kMbIconError) !=
            ui::kIdRetry)
            return;
    }
}

bool DlgManualConfiguration::OnCommand(int id, int code) {
    switch (id) {
        case kFrequency:
        case kMode:
            // Other notifications of the two boxes are swallowed, so that only a real change of
            // selection overwrites what the user typed.
            if (code != ui::kCbnSelChange) return true;
            if (id == kMode) ShowPulseSeparation();
            ShowProfileValues(SelectedProfile());
            return true;
        case kOk: Ok(); return true;
        case kCancel:
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        default: return Dialog::OnCommand(id, code);
    }
}

}  // namespace tessaro
