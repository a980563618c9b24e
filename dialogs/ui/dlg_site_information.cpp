/*
 * Builds the dialog's rows, fills them and reads them back by walking one table,
 * SiteInfoModel::Rows(), so labels, edits and texts share one order. Texts change between the
 * model's UTF-16 and the controls' UTF-8 on the way. OK commits the model only once it has
 * accepted the texts; Cancel just drops the copy.
 */
#include "dialogs/ui/dlg_site_information.h"

#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "measurement/session.h"
#include "platform/ui/message_box.h"

namespace tessaro {

namespace ui = platform::ui;

DlgSiteInformation::DlgSiteInformation(Session& session)
    : model_(session.Transect().siteInfo, session.SystemInfo().definitionVersion) {}

DlgSiteInformation::~DlgSiteInformation() { Destroy(); }

ui::DialogTemplate DlgSiteInformation::Template() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.captionId = SiteInfoModel::kStringCaption;
    t.cx = 290;
    t.cy = 182;
    // Seven rows of 20 units bring y from 8 to 148, so the buttons stand at 154 to 168 within the
    // height of 182. An eighth row would push them past the bottom edge.
    int y = 8;
    for (const SiteFieldBinding& row : SiteInfoModel::Rows()) {
        // The label leaves room for a translated name with its character count.
        t.items.push_back({K::Static, row.labelId, 8, y + 2, 124, 8, ""});
        t.items.push_back({K::Edit, row.editId, 136, y, 146, 12, ""});
        y += 20;
    }
    t.items.push_back({K::DefButton, kOk, 82, y + 6, 50, 14, "OK"});
    t.items.push_back({K::Button, kCancel, 158, y + 6, 50, 14, "Cancel"});
    return t;
}

int DlgSiteInformation::Run(ui::Window* owner) { return DoModal(owner, Template()); }

bool DlgSiteInformation::OnInitDialog() {
    CenterOnParent();
    LocalizerUi::TranslateDialog(*this, SiteInfoModel::kStringCaption);
    for (const SiteFieldBinding& row : SiteInfoModel::Rows()) {
        SetItemTextLimit(row.editId, model_.Width(row.fieldId));
        SetItemText(row.labelId, model_.LabelText(row.fieldId));
        SetItemText(row.editId, Utf16ToUtf8(model_.Text(row.fieldId)));
    }
    return true;
}

bool DlgSiteInformation::StoreFields() {
    std::vector<std::u16string> texts;
    for (const SiteFieldBinding& row : SiteInfoModel::Rows())
        texts.push_back(Utf8ToUtf16(GetItemText(row.editId)));
    // The texts are matched to fields by position. The answer is the id of the refused field, or 0
    // when none was.
    const int32_t refused = model_.StoreFields(texts);
    if (refused == 0) return true;
    LocalizerUi::MessageBox(this, model_.TooLongText(refused),
                            Localizer::LoadStringUtf8(SiteInfoModel::kStringInputError), ui::kMbOk);
    for (const SiteFieldBinding& row : SiteInfoModel::Rows())
        if (row.fieldId == refused) SetItemText(row.editId, "");
    return false;
}

void DlgSiteInformation::OnLimitReached(int editId) {
    // The full field is reported (and cleared); the user's text comes back selected.
    const std::string kept = GetItemText(editId);
    // The text had to be read before this call, which empties the edit it refuses.
    StoreFields();
    SetItemText(editId, kept);
    SelectAllItemText(editId);
}

bool DlgSiteInformation::OnCommand(int id, int code) {
    // This does not end the command: the id is still compared with the buttons and then goes to
    // the base class.
    if (code == ui::kEnMaxText) {
        for (const SiteFieldBinding& row : SiteInfoModel::Rows())
            if (row.editId == id) OnLimitReached(id);
    }
    if (id == kOk) {
        if (StoreFields()) {
            model_.Commit();
            EndDialog(ui::kIdOk);
        }
        return true;
    }
    if (id == kCancel || id == ui::kIdCancel) {
        EndDialog(ui::kIdCancel);
        return true;
    }
    return Dialog::OnCommand(id, code);
}

}  // namespace tessaro
