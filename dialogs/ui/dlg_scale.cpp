/*
 * Shows and edits the scaling of one plotted parameter, with model_ doing the work behind the
 * controls. OnInitDialog copies the model's initial fields to the screen, UpdateEnables follows
 * the two radio buttons, and OK sends the fields through ReadFields to the model's Apply. The
 * dialog closes with OK only when Apply accepts them; otherwise it stays open with the focus on
 * the field at fault. catalog_ serves here only for its localizer.
 */
#include "dialogs/ui/dlg_scale.h"

#include "base/ui/localizer_ui.h"
#include "catalogue/parameter_catalog.h"
#include "platform/ui/message_box.h"

namespace tessaro {

namespace ui = platform::ui;

// The catalogue is held as a ParameterTable, so the rest of the dialog works the same whichever
// constructor was used.
DlgScale::DlgScale(ParameterCatalog& catalog, int32_t id, int32_t secondId)
    : catalog_(catalog), model_(catalog, id, secondId) {}

DlgScale::DlgScale(ParameterTable& table, ScaleModel::RangeNotify notify, int32_t id,
                   int32_t secondId)
    : catalog_(table), model_(table, std::move(notify), id, secondId) {}

DlgScale::~DlgScale() { Destroy(); }

ui::DialogTemplate DlgScale::Template() {
    ui::DialogTemplate t;
    t.captionId = kCaption;
    t.cx = 186;
    t.cy = 124;
    t.items = {
        {ui::ControlKind::Radio, kAutomatic, 10, 8, 80, 10, "Automatic",
         ui::kStyleVisible | ui::kCtlGroup},
        {ui::ControlKind::Radio, kManual, 10, 22, 80, 10, "Manual"},
        {ui::ControlKind::Static, kMinimumLabel, 22, 41, 64, 8, "Minimum"},
        {ui::ControlKind::Edit, kMinimum, 92, 38, 84, 12, ""},
        {ui::ControlKind::Static, kMaximumLabel, 22, 57, 64, 8, "Maximum"},
        {ui::ControlKind::Edit, kMaximum, 92, 54, 84, 12, ""},
        {ui::ControlKind::Static, kStepLabel, 22, 73, 64, 8, "Step Size"},
        {ui::ControlKind::Edit, kStep, 92, 70, 84, 12, ""},
        {ui::ControlKind::CheckBox, kMirror, 10, 88, 166, 10, "Mirror scale to other axis"},
        {ui::ControlKind::DefButton, kOk, 38, 104, 50, 14, "OK"},
        {ui::ControlKind::Button, kCancel, 96, 104, 50, 14, "Cancel"},
    };
    return t;
}

int DlgScale::Run(ui::Window* owner) {
    // Tested before the window is made, so OnInitDialog can count on an entry behind the model's
    // fields and precision.
    if (!model_.HasEntry()) return 0;
    return DoModal(owner, Template());
}

bool DlgScale::OnInitDialog() {
    CenterOnParent();
    LocalizerUi::TranslateDialog(*this, kCaption);
    const ScaleFields f = model_.Initial();
    CheckItem(kAutomatic, f.automatic);
    CheckItem(kManual, !f.automatic);
    const Localizer& localizer = catalog_.GetLocalizer();
    // One number of decimals, the parameter's own, serves the minimum, the maximum and the step
    // alike.
    const int decimals = model_.Precision();
    LocalizerUi::SetDlgItemLocalNumber(*this, kMinimum, f.minimum, decimals, localizer);
    LocalizerUi::SetDlgItemLocalNumber(*this, kMaximum, f.maximum, decimals, localizer);
    LocalizerUi::SetDlgItemLocalNumber(*this, kStep, f.step, decimals, localizer);
    UpdateEnables();
    return true;
}

void DlgScale::UpdateEnables() {
    // The three edits follow the Manual choice alone, while the mirror box also needs the model to
    // offer it. With Manual chosen and MirrorOffered() false, the edits are enabled and the box
    // stays disabled.
    const bool manual = !IsItemChecked(kAutomatic);
    for (int id : {kMinimum, kMaximum, kStep}) EnableItem(id, manual);
    EnableItem(kMirror, manual && model_.MirrorOffered());
}

ScaleFields DlgScale::ReadFields() const {
    ScaleFields f;
    // The numbers below are read even when automatic scaling has disabled their edits; this flag
    // goes with them so that the model can tell the two cases apart.
    f.automatic = IsItemChecked(kAutomatic);
    const Localizer& localizer = catalog_.GetLocalizer();
    f.minimum = LocalizerUi::GetDlgItemLocalNumber(*this, kMinimum, localizer);
    f.maximum = LocalizerUi::GetDlgItemLocalNumber(*this, kMaximum, localizer);
    f.step = LocalizerUi::GetDlgItemLocalNumber(*this, kStep, localizer);
    f.mirror = IsItemChecked(kMirror);
    return f;
}

void DlgScale::OnOk() {
    // A refused entry does not reach EndDialog, so what the user typed stays on screen to be
    // corrected.
    switch (model_.Apply(ReadFields())) {
        case ScaleCheck::kOk: EndDialog(ui::kIdOk); return;
        case ScaleCheck::kMaximumNotAboveMinimum:
            LocalizerUi::MessageBoxFromStrings(this, kStringMaximumNotAbove, kStringInputError,
                                               ui::kMbOk);
            // The focus is set after the message box has closed, because the box takes the focus
            // while it is open.
            FocusItem(kMaximum);
            return;
        case ScaleCheck::kStepNotPositive:
            LocalizerUi::MessageBoxFromStrings(this, kStringStepNotPositive, kStringInputError,
                                               ui::kMbOk);
            FocusItem(kStep);
            return;
    }
}

bool DlgScale::OnCommand(int id, int code) {
    switch (id) {
        case kOk: OnOk(); return true;
        case kCancel:
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        case kAutomatic:
        case kManual:
            // Only a click changes the enabled states, but the radio buttons' other notifications
            // count as handled too and do not reach the base class.
            if (code == ui::kBnClicked) UpdateEnables();
            return true;
        default: return Dialog::OnCommand(id, code);
    }
}

int ShowScaleDialog(ui::Window* graphWindow, ParameterCatalog& catalog, int32_t id,
                    int32_t secondId) {
    DlgScale dlg(catalog, id, secondId);
    return dlg.Run(graphWindow);
}

int ShowScaleDialog(ui::Window* graphWindow, ParameterTable& table, ScaleModel::RangeNotify notify,
                    int32_t id, int32_t secondId) {
    // notify is passed by value and moved on, so the model ends up owning the callback for as long
    // as this dialog lives.
    DlgScale dlg(table, std::move(notify), id, secondId);
    return dlg.Run(graphWindow);
}

}  // namespace tessaro
