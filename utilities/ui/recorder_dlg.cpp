/*
 * Shows the files that RecorderTool reads from the instrument's recorder and passes the button
 * presses on to it. OnInitDialog translates the captions, fits the button row to them, puts the
 * list in place of its frame and lets the tool fetch the files; FillList then copies the tool's
 * entries and space text to the screen. The tool holds the data, and the dialog keeps no copy
 * beyond the list's rows.
 */
#include "utilities/ui/recorder_dlg.h"

#include <algorithm>

#include "base/localizer.h"
#include "base/ui/list_text_widths.h"
#include "base/ui/localizer_ui.h"
#include "platform/kernel/desktop_open.h"
#include "utilities/ui/dialog_items.h"
#include "utilities/ui/main_dlg.h"

namespace tessaro {

namespace ui = platform::ui;

// The tool takes the session, front end and status bridge from the main dialog, which therefore
// must outlive this one. The link kind and the DoNotForce choice are read once, here.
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
    // The spacing matters beyond the first look: FitButtons takes its gaps from these positions, 5
    // between the tools (92 - 87) and 16 before Close (243 - 227).
    v.push_back(UtilitiesItem(K::Frame, kListFrame, 7, 7, 286, 140));
    v.push_back(UtilitiesItem(K::Static, kSpace, 7, 152, 286, 10));
    v.push_back(UtilitiesItem(K::Button, recorder_text::kDownloadAll, 7, 179, 80, 14));
    v.push_back(UtilitiesItem(K::Button, recorder_text::kDownloadSelected, 92, 179, 80, 14));
    v.push_back(UtilitiesItem(K::Button, recorder_text::kFormat, 177, 179, 50, 14));
    v.push_back(UtilitiesItem(K::Button, kClose, 243, 179, 50, 14));
    return t;
}

int CDlgRecorder::Run() { return DoModal(&main_, Template()); }

void CDlgRecorder::FitButtons() {
    // Each button as wide as its caption needs in the language shown (never narrower than
    // the template's), the three tools from the left and Close at the right; the dialog
    // grows when the row does not fit, the list and the space line with it.
    const int row[] = {recorder_text::kDownloadAll, recorder_text::kDownloadSelected,
                       recorder_text::kFormat};
    ListTextWidths widths;
    // The '&' of a caption marks its access key and is not drawn as a character, so it is left out
    // of the measured text.
    const auto fitted = [&](int id) {
        std::string text;
        for (char c : GetItemText(id))
            if (c != '&') text += c;
        const ui::Rect r = GetItemRect(id);
        return ui::Rect{r.left, r.top, r.left + std::max(r.Width(), widths.Of(text)), r.bottom};
    };
    const ui::Rect frame = GetItemRect(kListFrame);
    const int gap = GetItemRect(recorder_text::kDownloadSelected).left -
                    GetItemRect(recorder_text::kDownloadAll).right;
    const int closeGap = GetItemRect(kClose).left - GetItemRect(recorder_text::kFormat).right;
    std::vector<ui::Rect> placed;
    int x = frame.left;
    for (int id : row) {
        ui::Rect r = fitted(id);
        r = {x, r.top, x + r.Width(), r.bottom};
        placed.push_back(r);
        x = r.right + gap;
    }
    ui::Rect close = fitted(kClose);
    // With the template's units taken as pixels and Download All needing 100 instead of 80, Format
    // ends at 247 and Close at 247 + 16 + 50 = 313. The frame ends at 293, so everything grows by
    // 20. A row that fits gives a negative difference, which max turns into 0.
    const int rowRight = placed.back().right + closeGap + close.Width();
    const int grow = std::max(0, rowRight - frame.right);
    for (size_t i = 0; i < placed.size(); ++i) MoveItem(row[i], placed[i]);
    const int closeRight = frame.right + grow;
    MoveItem(kClose, {closeRight - close.Width(), close.top, closeRight, close.bottom});
    if (grow == 0) return;
    MoveItem(kListFrame, {frame.left, frame.top, frame.right + grow, frame.bottom});
    const ui::Rect space = GetItemRect(kSpace);
    MoveItem(kSpace, {space.left, space.top, space.right + grow, space.bottom});
    const ui::Rect outer = GetWindowRect();
    Move({outer.left, outer.top, outer.right + grow, outer.bottom});
}

// The order counts: the captions are translated before FitButtons measures them, and the dialog
// has its final width before it is centred and before the list takes over the frame's rectangle.
bool CDlgRecorder::OnInitDialog() {
    for (int id : ItemIds()) LocalizerUi::TranslateControl(*this, id);
    SetText(Localizer::LoadStringUtf8(recorder_text::kCaption));
    FitButtons();
    CenterOnParent();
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
    // Rows follow the order of tool_.Files(), because the selected row numbers are what Download
    // receives.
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
            // Only a format that reports success redraws the rows and the space line; the
            // downloads leave the list as it is.
            if (tool_.Format()) FillList();
            return true;
        case kClose:
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        default: return Dialog::OnCommand(id, code);
    }
}

}  // namespace tessaro
