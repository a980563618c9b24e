#include "utilities/ui/recorder_dlg.h"

#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "platform/kernel/desktop_open.h"
#include "utilities/ui/dialog_items.h"
#include "utilities/ui/main_dlg.h"

namespace tessaro {

namespace ui = platform::ui;

CDlgRecorder::CDlgRecorder(CMainDlg& main)
    : main_(main), tool_(main.Session(), main, &main.StatusBridge(), main.DoNotForce(),
                         main.Connector().SelectedDevice().linkKind) {
    tool_.openFolder = [](const std::string& folder) { platform::OpenInDesktop(folder); };
}

ui::DialogTemplate CDlgRecorder::Template() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.captionId = recorder_text::kCaption;
    t.cx = 300;
    t.cy = 200;
    t.style = ui::kStyleCaption;
    t.fontPoints = 8;
    auto& v = t.items;
    v.push_back(UtilitiesItem(K::Frame, kListFrame, 7, 7, 286, 140));
    v.push_back(UtilitiesItem(K::Static, kSpace, 7, 152, 286, 10));
    v.push_back(UtilitiesItem(K::Button, recorder_text::kDownloadAll, 7, 179, 80, 14));
    v.push_back(UtilitiesItem(K::Button, recorder_text::kDownloadSelected, 92, 179, 80, 14));
    v.push_back(UtilitiesItem(K::Button, recorder_text::kFormat, 177, 179, 50, 14));
    v.push_back(UtilitiesItem(K::Button, kClose, 243, 179, 50, 14));
    return t;
}

int CDlgRecorder::Run() { return DoModal(&main_, Template()); }

bool CDlgRecorder::OnInitDialog() {
    CenterOnParent();
    for (int id : ItemIds()) LocalizerUi::TranslateControl(*this, id);
    SetText(Localizer::LoadStringUtf8(recorder_text::kCaption));
    // The file list covers the place holder.
    const ui::Rect r = GetItemRect(kListFrame);
    ShowItem(kListFrame, false);
    CreateControl(ui::ControlKind::ListView, kList, r, "", ui::kStyleVisible | ui::kCtlMultiSelect);
    const int half = ItemClientWidth(kList) / 2;
    InsertColumn(kList, 0, Localizer::LoadStringUtf8(recorder_text::kFileName), half);
    InsertColumn(kList, 1, Localizer::LoadStringUtf8(recorder_text::kFileSize), half);
    tool_.Fill();
    FillList();
    return true;
}

void CDlgRecorder::FillList() {
    DeleteAllRows(kList);
    int row = 0;
    for (const ZfsFileEntry& f : tool_.Files()) {
        InsertRow(kList, row, f.name);
        SetRowText(kList, row, 1, RecorderSizeText(f.size));
        ++row;
    }
    SetItemText(kSpace, tool_.SpaceText());
}

bool CDlgRecorder::OnCommand(int id, int code) {
    switch (id) {
        case recorder_text::kDownloadAll: tool_.Download(true, {}); return true;
        case recorder_text::kDownloadSelected:
            tool_.Download(false, GetSelectedRows(kList));
            return true;
        case recorder_text::kFormat:
            if (tool_.Format()) FillList();
            return true;
        case kClose:
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        default: return Dialog::OnCommand(id, code);
    }
}

}  // namespace tessaro
