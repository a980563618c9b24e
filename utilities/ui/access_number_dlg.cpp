/*
 * Asks for an access number in a modal box and hands it back through Number. Run builds the
 * template, OnInitDialog fills in the texts and the preset, and OnCommand ends the box. The stored
 * number changes only when OK finds a valid entry, so after a cancel Number still returns the
 * preset.
 */
#include "utilities/ui/access_number_dlg.h"

#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/message_box.h"
#include "utilities/config_upload.h"
#include "utilities/ui/dialog_items.h"

namespace tessaro {

namespace ui = platform::ui;

// Destroyed here, while the overrides of this class can still be reached; in the base destructor
// they no longer could.
CDlgAccessNumber::~CDlgAccessNumber() { Destroy(); }

ui::DialogTemplate CDlgAccessNumber::Template() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.captionId = access_number_text::kCaption;
    t.cx = 200;
    t.cy = 84;
    t.style = ui::kStyleCaption;
    t.fontPoints = 8;
    t.items = {
        UtilitiesItem(K::Static, kExplanation, 7, 7, 186, 36),
        UtilitiesItem(K::Edit, kNumber, 7, 46, 60, 13, ui::kCtlPassword | ui::kCtlNumber),
        UtilitiesItem(K::DefButton, kOk, 84, 64, 52, 14),
        UtilitiesItem(K::Button, kCancel, 141, 64, 52, 14),
    };
    // UtilitiesItem takes a control's id as its string id, which does not suit the edit field or
    // the fixed "OK".
    t.items[1].stringId = 0;
    t.items[2].text = "OK";
    t.items[2].stringId = 0;
    return t;
}

bool CDlgAccessNumber::OnInitDialog() {
    CenterOnParent();
    for (int id : {kExplanation, kCancel}) LocalizerUi::TranslateControl(*this, id);
    SetText(Localizer::LoadStringUtf8(access_number_text::kCaption));
    SetItemText(kNumber, number_);
    FocusItem(kNumber);
    return true;
}

bool CDlgAccessNumber::OnCommand(int id, int code) {
    switch (id) {
        case kOk: {
            const std::string typed = GetItemText(kNumber);
            if (!IsValidAccessNumber(typed)) {
                ui::MessageBox(this, Localizer::LoadStringUtf8(access_number_text::kInvalid),
                               Localizer::LoadStringUtf8(access_number_text::kCaption),
                               ui::kMbOk | ui::kMbIconWarning);
                FocusItem(kNumber);
                // The box stays open with the rejected text still in the field.
                return true;
            }
            number_ = typed;
            EndDialog(ui::kIdOk);
            return true;
        }
        case kCancel:
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        default: return Dialog::OnCommand(id, code);
    }
}

}  // namespace tessaro
