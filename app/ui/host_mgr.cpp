/*
 * Shows measurement files in a tool window and passes the user's choice on as one text.
 * ConnectFileManager hooks the window to the frame; each show goes through ShowFileManager, which
 * creates the window if needed, calls Run to connect the callback and only then sets the culture.
 * ChooseSelected joins the selected paths for the callback, and HandleFileManagerFiles takes such
 * a text apart, checks the paths and starts the actions. The flags explorerMade_, started_ and
 * hiddenByClose_ tell whether the controls exist, whether Run has been reached and whether the
 * next Run only has to show the window again.
 */
#include "app/ui/host_mgr.h"

#include <algorithm>
#include <iterator>

#include "app/ui/application.h"
#include "app/ui/frame_commands.h"
#include "app/ui/main_frame.h"
#include "app/ui/program_profile.h"
#include "base/localizer.h"
#include "base/log.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr const char* kHostMgrLogTag = "filemanager";
constexpr int kMargin = 8;
constexpr int kRowHeight = 24;
constexpr int kButtonWidth = 90;
// "Folder:", "Browse...", "Open", "Compress" and the list's heads "Name", "Day folder",
// "Date", "Size" and "Site".
constexpr uint32_t kStrHostFolder = 27762, kStrHostBrowse = 27763, kStrHostOpen = 25312,
                   kStrHostCompress = 27764;
constexpr uint32_t kStrHostColumns[] = {26818, 27765, 26819, 26820, 27766};
// "These files cannot be opened:" and "Error".
constexpr uint32_t kStrHostRefused = 27772, kStrHostError = 27031;

}  // namespace

HostMgr::HostMgr(std::string extensions) : extensions_(std::move(extensions)) {}

// Destroying the window here lets OnDestroy still run as this class's override; in the base
// destructor it no longer would.
HostMgr::~HostMgr() { Destroy(); }

bool HostMgr::CreateToolWindow(ui::Window* owner) {
    if (IsWindow()) return true;
    if (!Create(owner, kInitialRect, kTitle,
                ui::kStyleCaption | ui::kStyleTool | ui::kStyleResizable)) {
        Log(LogLevel::Error, kHostMgrLogTag, "the file manager's window could not be created");
        return false;
    }
    CenterOnParent();
    return true;
}

bool HostMgr::OnCreate() {
    CreateExplorer();
    return true;
}

void HostMgr::CreateExplorer() {
    // Both OnCreate and Run call this; the flag makes the later call do nothing, so no control is
    // created twice.
    if (explorerMade_) return;
    // The controls start as 1 x 1 placeholders; OnSize below gives them their real places.
    CreateControl(ui::ControlKind::Static, kFolderLabel, {0, 0, 1, 1}, "");
    CreateControl(ui::ControlKind::Edit, kFolderEdit, {0, 0, 1, 1}, "");
    CreateControl(ui::ControlKind::Button, kBrowse, {0, 0, 1, 1}, "");
    CreateControl(ui::ControlKind::ListView, kFileList, {0, 0, 1, 1}, "",
                  ui::kStyleVisible | ui::kCtlMultiSelect);
    CreateControl(ui::ControlKind::Button, kOpen, {0, 0, 1, 1}, "");
    CreateControl(ui::ControlKind::Button, kCompress, {0, 0, 1, 1}, "");
    // In the order of the Column enum; the widths add up to 600, within the 650 of kInitialRect.
    const int widths[kColumnCount] = {170, 90, 120, 70, 150};
    for (int c = 0; c < kColumnCount; ++c) InsertColumn(kFileList, c, "", widths[c]);
    ApplyTexts();
    // Must be set before the OnSize call below, which returns at once while it is false and would
    // leave the controls at 1 x 1.
    explorerMade_ = true;
    ++explorerCount_;
    const ui::Rect r = GetClientRect();
    OnSize(r.right - r.left, r.bottom - r.top);
    // Comes last because SetFolder fills the edit field and the list, which have to exist by then.
    // A folder chosen earlier is kept.
    if (folder_.empty()) SetFolder(Application::RecordingsFolder());
}

void HostMgr::OnDestroy() {
    // Cleared before the edit field is destroyed: its report of the lost focus reaches OnCommand,
    // which then neither reads the field nor reloads the folder.
    explorerMade_ = false;
    started_ = false;
    // The layer deletes the controls after this window is gone; an edit field that
    // still had the focus would report losing it to nobody. It goes now, while the
    // window can still take the report.
    if (HasItem(kFolderEdit)) DestroyItem(kFolderEdit);
}

// Rectangles are left, top, right, bottom. For a client area of 600 x 400 the edit field spans 58
// to 494 and Browse 502 to 592; the list runs from 40 down to 360, and below it, from 368 to 392,
// Open spans 404 to 494 and Compress 502 to 592.
void HostMgr::OnSize(int width, int height) {
    if (!explorerMade_) return;
    const int labelWidth = 50;
    MoveItem(kFolderLabel, {kMargin, kMargin + 4, kMargin + labelWidth, kMargin + kRowHeight});
    MoveItem(kFolderEdit, {kMargin + labelWidth, kMargin, width - 2 * kMargin - kButtonWidth,
                           kMargin + kRowHeight});
    MoveItem(kBrowse,
             {width - kMargin - kButtonWidth, kMargin, width - kMargin, kMargin + kRowHeight});
    const int buttonsTop = height - kMargin - kRowHeight;
    MoveItem(kFileList, {kMargin, 2 * kMargin + kRowHeight, width - kMargin, buttonsTop - kMargin});
    MoveItem(kCompress,
             {width - kMargin - kButtonWidth, buttonsTop, width - kMargin, height - kMargin});
    MoveItem(kOpen, {width - 2 * (kMargin + kButtonWidth), buttonsTop,
                     width - 2 * kMargin - kButtonWidth, height - kMargin});
}

bool HostMgr::Run(FilesCallback callback, void* context) {
    if (!CheckComponents() || !IsWindow()) return false;
    // After a close the controls and the list are still there, so it is enough to show the window
    // and connect the new callback.
    if (hiddenByClose_) {
        Show(true);
        CenterOnParent();
        hiddenByClose_ = false;
        callback_ = std::move(callback);
        context_ = context;
        return true;
    }
    started_ = true;
    Show(true);
    CreateExplorer();
    callback_ = std::move(callback);
    context_ = context;
    return IsVisible();
}

bool HostMgr::SetProperty(const std::string& name, const std::string& value) {
    // Refused until Run has set started_, and again once the window is destroyed.
    if (!started_ || name != "Culture") return false;
    culture_ = value;
    // The texts come from the Localizer's current language, not from culture_, so the language
    // must be switched before this call for the new texts to appear.
    if (explorerMade_) ApplyTexts();
    return true;
}

void HostMgr::ApplyTexts() {
    const auto text = [](uint32_t id) { return Localizer::LoadStringUtf8(id); };
    SetItemText(kFolderLabel, text(kStrHostFolder));
    SetItemText(kBrowse, text(kStrHostBrowse));
    SetItemText(kOpen, text(kStrHostOpen));
    SetItemText(kCompress, text(kStrHostCompress));
    // A column added to the enum without a head text stops the build here, before the loop could
    // read past the array.
    static_assert(std::size(kStrHostColumns) == kColumnCount);
    for (int c = 0; c < kColumnCount; ++c) SetColumnTitle(kFileList, c, text(kStrHostColumns[c]));
}

// Without a callback ChooseSelected returns early, so a late click no longer reaches the receiver
// or its context.
void HostMgr::Shutdown() {
    callback_ = nullptr;
    context_ = nullptr;
}

void HostMgr::OnClose() {
    // Closing only hides the window; the next show brings the same content back.
    Show(false);
    // Sends the next Run down its short path.
    hiddenByClose_ = true;
}

void HostMgr::SetFolder(const std::string& folder) {
    // Stored before the field is filled, so that the field and folder_ agree and a later loss of
    // focus does not reload the list.
    folder_ = folder;
    if (HasItem(kFolderEdit)) SetItemText(kFolderEdit, folder_);
    Refresh();
}

void HostMgr::Refresh() {
    // The entries are read even without a window; only the list display needs the control.
    entries_ = ListMeasurementFiles(folder_, true, extensions_).entries;
    if (!HasItem(kFileList)) return;
    SetRedraw(false);
    DeleteAllRows(kFileList);
    for (size_t i = 0; i < entries_.size(); ++i) {
        const FileManagerEntry& e = entries_[i];
        // Rows go in by index, so row n shows entries_[n]. ChooseSelected relies on this, and
        // sorting the list by itself would make it pick the wrong files.
        const int row = InsertRow(kFileList, int(i), e.name);
        SetRowText(kFileList, row, kColDayFolder, e.dayFolder);
        SetRowText(kFileList, row, kColDate, FileManagerDateText(e.writeTime));
        SetRowText(kFileList, row, kColSize, FileManagerSizeText(e.size));
        SetRowText(kFileList, row, kColSite, e.siteName);
    }
    SetRedraw(true);
}

void HostMgr::Browse() {
    const std::string chosen = ui::AskFolder(this, "Select a folder", folder_);
    // An empty answer means no folder was chosen, and the present one stays.
    if (!chosen.empty()) SetFolder(chosen);
}

void HostMgr::ChooseSelected(bool compress) {
    std::vector<std::string> paths;
    // The cast to size_t turns a negative row into a huge number, so the one comparison rejects
    // both ends.
    for (int row : GetSelectedRows(kFileList))
        if (size_t(row) < entries_.size()) paths.push_back(entries_[size_t(row)].path);
    if (paths.empty() || !callback_) return;
    // A copy: the callback may hide this window or replace the callback.
    const FilesCallback callback = callback_;
    callback(JoinChosenFiles(paths, compress), context_);
}

bool HostMgr::OnCommand(int id, int code) {
    if (code == ui::kEnKillFocus && id == kFolderEdit) {
        if (!explorerMade_) return true;
        const std::string typed = GetItemText(kFolderEdit);
        // Leaving the field unchanged does not read the folder again.
        if (typed != folder_) SetFolder(typed);
        return true;
    }
    if (code != ui::kBnClicked) return false;
    switch (id) {
        case kBrowse: Browse(); return true;
        case kOpen: ChooseSelected(false); return true;
        case kCompress: ChooseSelected(true); return true;
        default: return false;
    }
}

int64_t HostMgr::OnNotify(int id, ui::Notify& notify) {
    // An item below 0 names no row. The double click opens the whole selection, not just the row
    // under the pointer.
    if (id == kFileList && notify.code == ui::kNmDblClk && notify.item >= 0) {
        ChooseSelected(false);
        return 1;
    }
    return ui::Window::OnNotify(id, notify);
}

bool HostMgr::OnKey(const ui::KeyEvent&) { return true; }

std::vector<std::string> HandleFileManagerFiles(ui::Window* owner, const std::string& text,
                                                const FileManagerActions& actions) {
    const ChosenFiles chosen = ParseChosenFiles(text);
    std::vector<std::string> taken;
    std::string refused;
    // Refused paths are gathered as lines of path and reason, so the user gets one message for
    // them all, and the accepted ones still go on.
    for (const std::string& path : chosen.paths) {
        std::string reason;
        if (CheckChosenFile(path, &reason, actions.extensions)) {
            taken.push_back(path);
        } else {
            refused += "\n" + path + " (" + reason + ")";
            Log(LogLevel::Warning, kHostMgrLogTag, "refused %s: %s", path.c_str(), reason.c_str());
        }
    }
    if (!refused.empty())
        ui::MessageBox(owner, Localizer::LoadStringUtf8(kStrHostRefused) + refused,
                       Localizer::LoadStringUtf8(kStrHostError), ui::kMbOk | ui::kMbIconWarning);
    if (taken.empty()) return taken;
    // Compress receives the whole list in one call, open gets one call per path. An action that is
    // not set is skipped, yet the accepted paths are still returned.
    if (chosen.compress) {
        if (actions.compress) actions.compress(taken);
    } else if (actions.open) {
        for (const std::string& path : taken) actions.open(path);
    }
    return taken;
}

bool ShowFileManager(CMainFrame& frame, HostMgr& host, int language) {
    if (!host.CreateToolWindow(&frame)) return false;
    // The callback keeps this pointer, so the frame must live until Shutdown or another Run
    // replaces the callback.
    CMainFrame* receiver = &frame;
    const bool shown = host.Run(
        [receiver](const std::string& files, void*) { receiver->OnFileManagerFiles(files); },
        nullptr);
    // Must follow Run: on the first show SetProperty would refuse the culture before it.
    host.SetProperty("Culture", ProfileCulture(frame.Profile(), language));
    return shown;
}

void ConnectFileManager(CMainFrame& frame, HostMgr& host, IFrameHost& app) {
    // The language is asked for at each show, not once at connection, so a change in between is
    // picked up. The hook and the services hold references to the host and the application object.
    frame.SetHook(FrameOp::kShowFileManager, [&frame, &host, &app](const std::string&, int) {
        return ShowFileManager(frame, host, app.GetLanguage()) ? 1 : 0;
    });
    FrameServices services;
    services.setFileManagerCulture = [&host](const std::string& culture) {
        host.SetProperty("Culture", culture);
    };
    services.fileManagerHasFocus = [&host] { return host.HasFocusWithin(); };
    // The command may come before the window was ever created; then there is nothing to hide, and
    // hiddenByClose_ must stay false so that the first Run takes its full path.
    services.hideFileManager = [&host] {
        if (host.IsWindow()) host.HideAsClosed();
    };
    frame.SetServices(std::move(services));
}

}  // namespace tessaro
